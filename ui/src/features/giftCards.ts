// Gift subscriptions: the sale form's request, the WhatsApp note to the recipient and the printed
// card. Every text a person typed is escaped before it reaches the printout.
import { t } from "../lib/i18n";
import { firstName } from "../members/checkinLogic";
import { dayFileText } from "../shared/fileNames";
import { formatDate } from "../shared/format";
import { absoluteImageUrl, brandColorCss, escapeHtml, printDocument } from "../shared/print";
import type { Gift } from "./types";

export interface GiftForm {
  packageId: string | null;
  amount: string;
  buyerName: string;
  buyerPhone: string;
  recipientName: string;
  recipientPhone: string;
  message: string;
  method: string;
}

export const emptyGiftForm = (): GiftForm => ({
  packageId: null, amount: "0", buyerName: "", buyerPhone: "", recipientName: "", recipientPhone: "", message: "",
  method: "cash",
});

/** The methods a gift is paid by. */
export const giftPaymentMethods: readonly string[] = ["cash", "wallet", "card"];

/** A card names who pays and who receives; names of blanks only name nobody. */
export const canCreateGift = (form: Pick<GiftForm, "buyerName" | "recipientName">): boolean =>
  form.buyerName.trim() !== "" && form.recipientName.trim() !== "";

const orNull = (text: string): string | null => (text.trim() === "" ? null : text);

/** What `create_gift` is sent; the back end trims the names itself. */
export function giftRequest(form: GiftForm) {
  const amount = Number(form.amount.trim());
  return {
    gift: {
      packageId: form.packageId,
      amount: Number.isFinite(amount) ? amount : 0,
      buyerName: form.buyerName,
      buyerPhone: orNull(form.buyerPhone),
      recipientName: form.recipientName,
      recipientPhone: orNull(form.recipientPhone),
      message: orNull(form.message),
    },
    method: form.method,
  };
}

/** Four lines for the recipient; asterisks are WhatsApp's bold. */
export function giftWhatsAppText(gift: Pick<Gift, "code" | "buyerName" | "recipientName" | "packageName">, clubName: string): string {
  const values = { buyer: gift.buyerName, package: gift.packageName ?? "", club: clubName };
  return [
    t("🎁 يا {first}!", { first: firstName(gift.recipientName) }),
    // A card without a package has its own sentence, with no gap where the name would be.
    gift.packageName
      ? t("{buyer} مهاديك اشتراك {package} في *{club}*.", values)
      : t("{buyer} مهاديك اشتراك في *{club}*.", values),
    t("كود الهدية: *{code}*", { code: gift.code }),
    t("تعالى قدّمه في الاستقبال وابدأ 💪"),
  ].join("\n");
}

export interface GiftCardBrand {
  clubName: string;
  logo: string;
  primary: string;
}

// The brand colour comes in as a style variable that only a plain "#rrggbb" can set.
const cardCss = [
  ".gift{max-width:640px;margin:40px auto 0;border:2px solid var(--brand,#f5b82e);border-radius:24px;overflow:hidden;}",
  ".gift-head{display:flex;align-items:center;gap:16px;background:#0b0f17;color:#fff;padding:28px;}",
  ".gift-head img{width:64px;height:64px;object-fit:contain;}",
  ".gift-club{font-size:26px;font-weight:700;}",
  ".gift-kind{opacity:.7;}",
  ".gift-body{text-align:center;padding:28px;}",
  ".gift-to{font-size:15px;color:#64748b;}",
  ".gift-name{font-size:30px;font-weight:700;margin:4px 0 8px;}",
  ".gift-note{font-size:16px;color:#334155;margin:12px 0;}",
  ".gift-code{display:inline-block;margin:16px 0;padding:12px 24px;border:2px dashed var(--brand,#f5b82e);border-radius:14px;" +
    "font-size:26px;font-weight:700;letter-spacing:2px;}",
  ".gift-foot{font-size:12px;color:#64748b;}",
].join("\n");

/** The card's HTML, apart from printing so that it can be read as it is. */
export function giftCardHtml(gift: Gift, brand: GiftCardBrand): string {
  const logo = absoluteImageUrl(brand.logo || "/logo.png");
  const from = t("من {buyer} — {package}", { buyer: gift.buyerName, package: gift.packageName ?? t("اشتراك") });
  const note = gift.message ? `<p class="gift-note">"${escapeHtml(gift.message)}"</p>` : "";
  const foot = t("قدّم الكود ده في الاستقبال • صالح لحد {date}", { date: formatDate(gift.expiresAt) });
  return (
    `<div class="gift">` +
    `<div class="gift-head">${logo ? `<img src="${escapeHtml(logo)}" alt="">` : ""}` +
    `<div><div class="gift-club">${escapeHtml(brand.clubName)}</div><div class="gift-kind">${escapeHtml(t("كارت اشتراك هدية"))}</div></div></div>` +
    `<div class="gift-body">` +
    `<div class="gift-to">${escapeHtml(t("مهداة إلى"))}</div>` +
    `<div class="gift-name">${escapeHtml(gift.recipientName)}</div>` +
    `<div>${escapeHtml(from)}</div>` +
    note +
    `<div class="gift-code" dir="ltr">${escapeHtml(gift.code)}</div>` +
    `<div class="gift-foot">${escapeHtml(foot)}</div>` +
    `</div></div>`
  );
}

/** Named by the day of sale too: a second card for the same person is another file. */
export const giftCardTitle = (gift: Pick<Gift, "recipientName" | "createdAt">): string =>
  t("هدية لـ {recipientName} {date}", { recipientName: gift.recipientName, date: dayFileText(gift.createdAt) });

export function printGiftCard(gift: Gift, brand: GiftCardBrand): void {
  printDocument(giftCardTitle(gift), giftCardHtml(gift, brand), brandColorCss(brand.primary) + "\n" + cardCss);
}
