// The dialog in which staff write one WhatsApp text for one member or a list of members and
// send it: chat by chat, or through the Cloud API in cloud mode.
import type { Member } from "../members/types";

export interface MessageComposerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** At least one member while open. */
  members: Member[];
  defaultCategory?: string;
  initialText?: string;
  /** Arabic title of the template to start with. */
  defaultTemplateTitle?: string;
}

export function MessageComposer(props: MessageComposerProps) {
  void props;
  return null;
}
