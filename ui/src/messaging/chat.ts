// Opening a WhatsApp chat with a prepared text, the way the club's settings choose.
// Every screen that hands a text to WhatsApp comes through here, so a number is
// written one way and a link is opened one way everywhere.
import { t } from "../lib/i18n";
import { foldDigits } from "../shared/digits";
import { openExternalLink, type UnopenedNotice } from "../shared/externalLink";

/** How a chat is opened: the club's country code and `whatsapp_mode` ("app", "web" or "wame"). */
export interface ChatOptions {
  countryCode: string;
  mode: string;
}

/**
 * The number in international form, country code first, without "+" or "00": staff type
 * local numbers (010…), numbers with the code, blanks, dashes and Arabic-Indic digits alike.
 */
export function normalizePhone(phone?: string | null, countryCode = "20"): string {
  const digits = foldDigits(phone ?? "").replace(/[^0-9+]/g, "");
  if (digits.startsWith("+")) return digits.slice(1);
  if (digits.startsWith("00")) return digits.slice(2);
  if (digits.startsWith(countryCode)) return digits;
  if (digits.startsWith("0")) return countryCode + digits.slice(1);
  return countryCode + digits;
}

/**
 * Whether WhatsApp can reach the number at all: at least 9 ASCII digits. Arabic-Indic digits do
 * not count here, so a number typed only in them is sent nowhere until it is written out again.
 */
export function hasValidPhone(phone?: string | null): boolean {
  return (phone ?? "").replace(/[^0-9]/g, "").length >= 9;
}

// A half of an emoji left alone by an edit has no UTF-8 form, and the encoder throws on it:
// it goes as the replacement mark, the rest of the text as typed.
const loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** The link that opens a chat with `phone` holding `text`, in the way `options.mode` names. */
export function buildChatLink(phone: string, text: string, options: ChatOptions): string {
  const number = normalizePhone(phone, options.countryCode || "20");
  const message = encodeURIComponent(text.replace(loneSurrogate, "\uFFFD"));
  if (options.mode === "web") return `https://web.whatsapp.com/send?phone=${number}&text=${message}`;
  if (options.mode === "wame") return `https://wa.me/${number}?text=${message}`;
  return `whatsapp://send?phone=${number}&text=${message}`;
}

/**
 * What the desk reads when a chat could not be opened: WhatsApp's own application missing (nothing
 * on the computer takes its links, `code` "NO_LINK_HANDLER"), there and failing (with its
 * `reason`), or no browser for WhatsApp Web and the short link; the message goes on the clipboard
 * either way.
 */
export function chatNotice(link: string, text: string, reason = "", code = ""): UnopenedNotice {
  const copied = t("الرسالة اتنسخت — الصقها في الشات بنفسك.");
  if (link.startsWith("whatsapp://") && code !== "NO_LINK_HANDLER") {
    return { title: t("واتساب ماتفتحش"), advice: reason, copy: text, copied };
  }
  if (link.startsWith("whatsapp://")) {
    return {
      title: t("واتساب مش متثبت على الجهاز ده"),
      advice: t("اختار واتساب ويب في الإعدادات، أو الإرسال التلقائي (Cloud API)."),
      copy: text,
      copied,
    };
  }
  return {
    title: t("مافيش متصفح اتفتح على الجهاز ده"),
    advice: t("ثبّت متصفح، أو اختار تطبيق واتساب في الإعدادات، أو الإرسال التلقائي (Cloud API)."),
    copy: text,
    copied,
  };
}

/**
 * Opens the chat through the computer's link handler, or the browser where that fails (see
 * `openExternalLink`). Resolves whether the chat opened; when it did not the desk has been told
 * what to do and the message is on the clipboard. Whether the message is then sent is the
 * user's to decide inside WhatsApp.
 */
export function openWhatsAppChat(phone: string, text: string, options: ChatOptions): Promise<boolean> {
  const link = buildChatLink(phone, text, options);
  return openExternalLink(link, (reason, code) => chatNotice(link, text, reason, code));
}
