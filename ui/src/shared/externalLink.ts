// Opening a link outside the program: WhatsApp chats, web pages, e-mail and phone links. The
// back end hands it to the computer's own handler; where that fails the browser opens it in a
// new window, and where nothing can open it the desk is told why and what to do instead.
import { CommandError, failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { toast } from "./toast";

/**
 * Whether the page runs in the desktop program's window. That window opens no outside link
 * itself, so a link the computer's handler could not open has nowhere else to go.
 */
export const inDesktopWindow = (): boolean => typeof window !== "undefined" && window.__ZARVO__ !== undefined;

/** What the desk reads when a link could not be opened, and what is put on the clipboard for it. */
export interface UnopenedNotice {
  title: string;
  /** What to do instead. */
  advice: string;
  /** The text put on the clipboard, and the sentence that says it is there. */
  copy: string;
  copied: string;
}

/** The notice for any link: the handler's own reason, and the link on the clipboard. */
export function linkNotice(link: string, reason: string): UnopenedNotice {
  return {
    title: t("الرابط ماتفتحش"),
    advice: reason,
    copy: link,
    copied: t("الرابط اتنسخ — افتحه بنفسك في البرنامج المناسب."),
  };
}

// Long enough to be read to the end and acted on; the desk may still close it at once.
const noticeDurationMs = 15_000;

/** The notice as one toast's description: the advice, then the clipboard sentence when the copy worked. */
export function noticeDescription(notice: UnopenedNotice, copied: boolean): string {
  return [notice.advice, copied ? notice.copied : ""].filter((part) => part !== "").join(" ");
}

async function putOnClipboard(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

// Opened without `noopener`, so that a window the browser blocked shows as null; the new page
// is cut off from this one while it is still the blank first document (once the link has
// loaded, another site's window would refuse the change).
function openInNewWindow(link: string): boolean {
  const opened = window.open(link, "_blank");
  if (!opened) return false;
  try {
    opened.opener = null;
  } catch {
    // A browser that has put the link in it already refuses; the page is the link's own site.
  }
  return true;
}

/**
 * Hands `link` to the computer's link handler (`open_external`); when that fails the browser
 * opens it in a new window, but not in the desktop window, which opens no outside link. Resolves
 * true when the link opened (or is on its way), false when it could not be: the desk is then
 * shown `notice` (the handler's reason and the link on the clipboard, unless the caller words
 * it by the reason and the failure's code, such as "NO_LINK_HANDLER" when nothing on the
 * computer opens this kind of link) with its text put on the clipboard.
 */
export async function openExternalLink(
  link: string,
  notice: (reason: string, code: string) => UnopenedNotice = (reason) => linkNotice(link, reason),
): Promise<boolean> {
  let reason: string;
  let code = "";
  try {
    await invokeCommand("open_external", { url: link });
    return true;
  } catch (failure) {
    reason = failureText(failure);
    if (failure instanceof CommandError) code = failure.code;
  }
  if (!inDesktopWindow() && openInNewWindow(link)) return true;
  const words = notice(reason, code);
  const copied = await putOnClipboard(words.copy);
  toast({
    title: words.title,
    description: noticeDescription(words, copied),
    variant: "destructive",
    duration: noticeDurationMs,
  });
  return false;
}
