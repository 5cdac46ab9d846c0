// The messaging records as the back end sends them, and the shapes its screens pass around.
import type { Member } from "../members/types";

/** A message template: shipped (`isSystem`) or the club's own. */
export interface Template {
  id: string;
  category: string;
  title: string;
  body: string;
  isSystem: boolean;
  createdAt: number;
}

/** One row handed to `log_messages`: a message opened in a chat or sent through the Cloud API. */
export interface LogEntry {
  memberId?: string | null;
  memberName?: string | null;
  phone?: string | null;
  templateTitle?: string | null;
  body: string;
}

/** One row of the send log, newest first. */
export interface MessageLogRow {
  id: number;
  memberId: string | null;
  memberName: string | null;
  phone: string | null;
  templateTitle: string | null;
  body: string;
  userName: string | null;
  createdAt: number;
}

/** One of today's message groups (renewals, birthdays, …) with its members. */
export interface TodaysGroup {
  key: string;
  /** Shown as it stands: already translated, with its numbers filled in. */
  title: string;
  hint: string;
  /** Icon name of lucide-react's set, chosen by the group's key. */
  icon: string;
  /** Tailwind text colour class of the group's icon. */
  color: string;
  category: string;
  /** Arabic title of the group's template, translated where it is used; absent: the category's first. */
  templateTitle?: string;
  members: Member[];
  /** The members not messaged today. */
  pending: Member[];
}

/** Today's messages: the groups, their counts, and the set of members already messaged today. */
export interface TodaysBrief {
  groups: TodaysGroup[];
  total: number;
  done: number;
  messaged: ReadonlySet<string>;
  /**
   * Reads the messaged set (and the freezes) again; resolves with the fresh set, or null when
   * `get_messaged_today` failed (the previous set then stays).
   */
  refresh: () => Promise<ReadonlySet<string> | null>;
  /** False until `get_messaged_today` has answered for this brief at least once. */
  messagedLoaded: boolean;
}

/** What an automatic run reports back. */
export interface AutoSendResult {
  sent: number;
  failed: number;
  lastErr: string;
  /** Set when the run stopped because a sent message couldn't be logged: its error text. */
  stoppedOnLog?: string;
}
