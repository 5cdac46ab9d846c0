// How the stock ledger's rows read, on the inventory page and in the inventory report.
import { t } from "../lib/i18n";
import { formatNumber } from "../shared/format";

const stockReasons: Readonly<Record<string, string>> = {
  initial: "رصيد افتتاحي",
  restock: "توريد",
  sale: "بيع",
  refund: "مرتجع",
  adjust: "تعديل جرد",
  damage: "تالف/منتهي",
  return_supplier: "مرتجع للمورد",
};

/** A movement's reason as staff read it; a word the table lacks shows as it is. */
export const stockReasonLabel = (reason: string): string => (stockReasons[reason] ? t(stockReasons[reason]) : reason);

/** A signed change: "+" before an addition. */
export const signedChange = (change: number): string => (change > 0 ? `+${formatNumber(change)}` : formatNumber(change));
