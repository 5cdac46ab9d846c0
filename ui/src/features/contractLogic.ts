// The member contract: the club's terms filled for one member, and the printed contract with
// the member's details, the terms and the drawn signature.
import { t } from "../lib/i18n";
import type { Member } from "../members/types";
import { dayFileText } from "../shared/fileNames";
import { formatDate, formatMoney, formatTime } from "../shared/format";
import { brandColorCss, documentHeadHtml, escapeHtml, printDocument } from "../shared/print";

/** A member's current contract, as `get_member_contract` returns it. */
export interface ContractRow {
  id: string;
  memberId: string;
  /** The drawn signature as an image data URL. */
  signature: string;
  /** The terms exactly as the member read them. */
  terms: string;
  signedAt: number;
  userName: string | null;
}

export interface TermsValues {
  name: string;
  clubName: string;
  /** Empty when the member has no package. */
  packageName: string;
  endDate: string;
}

/**
 * The club's terms with the member's values in place of every occurrence of each field.
 * The fields go in a fixed order, each as plain text: a value that itself holds a later
 * field's name is filled in turn, as the club's settings page describes them.
 */
export function fillContractTerms(terms: string, values: TermsValues): string {
  const fields: [string, string][] = [
    ["{name}", values.name],
    ["{zarvo_name}", values.clubName],
    ["{package}", values.packageName],
    ["{end_date}", values.endDate],
  ];
  return fields.reduce((text, [field, value]) => text.split(field).join(value), terms);
}

/** When a contract was signed, with its year: a paper contract is kept for years. */
export const signedAtText = (signedAt: number): string => `${formatDate(signedAt)} • ${formatTime(signedAt)}`;

export interface PrintedContract {
  member: Pick<Member, "fullName" | "phoneNumber" | "subscriptionPrice" | "subscriptionStartDate" | "subscriptionEndDate" | "qrCode">;
  /** Null for a custom subscription. */
  packageName: string | null;
  terms: string;
  signature: string;
  signedAt: number;
  clubName: string;
  /** The branding logo, else the built-in one. */
  logo: string;
  primary: string;
}

const contractCss = [
  ".signed-at{margin-top:6px;}",
  ".details td:first-child{width:32%;color:#64748b;}",
  ".terms{white-space:pre-line;border:1px solid #e2e8f0;border-radius:10px;padding:10px 12px;}",
  ".sign-box{margin-top:10px;width:260px;border-bottom:1px solid #0f172a;}",
  ".sign-box img{display:block;height:110px;max-width:100%;}",
  ".sign-name{margin-top:4px;font-weight:600;}",
].join("\n");

// A signature as the pad draws it: a picture in base64, which holds nothing that HTML could read
// as anything but the address. A stored value of any other form prints no signature.
const drawnSignature = /^data:image\/[a-z0-9.+-]+;base64,[a-z0-9+/]*={0,2}$/i;

const signatureSource = (signature: string): string =>
  drawnSignature.test(signature) ? ` src="${escapeHtml(signature)}"` : "";

/** The printed contract's title, body and style. */
export function contractDocument(contract: PrintedContract): { title: string; body: string; css: string } {
  const { member } = contract;
  const detail = (label: string, value: string, ltr = false) =>
    `<tr><td>${escapeHtml(t(label))}</td><td>${ltr ? `<span dir="ltr" class="num">${escapeHtml(value)}</span>` : escapeHtml(value)}</td></tr>`;
  const body = [
    documentHeadHtml(contract.logo, `${t("عقد الاشتراك")} — ${contract.clubName}`),
    `<div class="signed-at muted">${escapeHtml(signedAtText(contract.signedAt))}</div>`,
    `<h2>${escapeHtml(t("بيانات العضو"))}</h2>`,
    `<table class="details"><tbody>`,
    detail("الاسم", member.fullName),
    detail("الموبايل", member.phoneNumber, true),
    detail("الباقة", contract.packageName ?? t("اشتراك مخصص")),
    detail("السعر", formatMoney(member.subscriptionPrice)),
    detail("من", formatDate(member.subscriptionStartDate)),
    detail("إلى", formatDate(member.subscriptionEndDate)),
    detail("كود العضوية", member.qrCode || "—", true),
    `</tbody></table>`,
    `<h2>${escapeHtml(t("الشروط والأحكام"))}</h2>`,
    `<div class="terms" dir="auto">${escapeHtml(contract.terms)}</div>`,
    `<h2>${escapeHtml(t("التوقيع"))}</h2>`,
    `<p>${escapeHtml(t("أقر أنا الموقع أدناه بأنني قرأت الشروط وأوافق عليها."))}</p>`,
    `<div class="sign-box"><img class="signature"${signatureSource(contract.signature)} alt=""></div>`,
    `<div class="sign-name">${escapeHtml(member.fullName)}</div>`,
  ].join("");
  return {
    // Named by the day it was signed: a member who signs again has two contracts, not one file.
    title: t("عقد {fullName} {date}", { fullName: member.fullName, date: dayFileText(contract.signedAt) }),
    body,
    css: brandColorCss(contract.primary) + "\n" + contractCss,
  };
}

/** Prints the contract; the program, or the browser, prints it once its pictures are in. */
export function printContract(contract: PrintedContract): void {
  const { title, body, css } = contractDocument(contract);
  printDocument(title, body, css);
}
