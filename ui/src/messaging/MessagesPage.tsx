// The WhatsApp messages page: today's messages, quick campaigns, templates and the send log.
export function MessagesPage() {
  return null;
}
