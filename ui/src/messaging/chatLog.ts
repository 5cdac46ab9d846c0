// One member's chat opened by hand from the composer, and its row in the send log.
import { invokeCommand } from "../lib/commands";
import { openWhatsAppChat, type ChatOptions } from "./chat";
import { logEntryFor, type CloudRunItem } from "./cloudRun";

/**
 * Opens the member's chat and records it as sent only when it opened: a chat that never
 * appeared would otherwise count as a message today's list and the member's history show.
 * Resolves whether it opened.
 */
export async function openChatAndLog(item: CloudRunItem, options: ChatOptions): Promise<boolean> {
  const opened = await openWhatsAppChat(item.member.phoneNumber, item.text, options);
  // The chat is already open; a failed record must not hold up the next member.
  if (opened) void invokeCommand("log_messages", { entries: [logEntryFor(item)] }).catch(() => {});
  return opened;
}
