// What the messages page works out from its lists, apart from the screen.
import { startOfDay } from "../shared/format";
import type { MessageLogRow, Template } from "./types";

/** The chip that shows every category. */
export const allCategories = "all";

/** The templates of the chosen chip whose title or body holds the search text exactly as typed. */
export function shownTemplates(templates: readonly Template[], category: string, search: string): Template[] {
  return templates.filter((template) =>
    (category === allCategories || template.category === category)
    && (search === "" || template.title.includes(search) || template.body.includes(search)));
}

/** Rows logged since today's local midnight. */
export function sentTodayCount(rows: readonly Pick<MessageLogRow, "createdAt">[], now = Date.now()): number {
  const midnight = startOfDay(new Date(now)).getTime();
  return rows.filter((row) => row.createdAt > midnight).length;
}
