// The receipt of the sale just made, as the back end stored it, with its print.
import { Printer } from "lucide-react";
import { t } from "../lib/i18n";
import { formatDateTime, formatMoney, formatNumber } from "../shared/format";
import { printDocument } from "../shared/print";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { receiptLineAmount } from "./posLogic";
import { receiptDocument } from "./receiptDocument";
import type { OrderRow } from "./types";

export function PosReceipt({
  order, clubName, footer, onClose, onClosed,
}: {
  order: OrderRow | null; clubName: string; footer: string; onClose: () => void; onClosed: () => void;
}) {
  return (
    <Dialog open={order !== null} onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent
        className="pos-receipt-dialog max-w-sm"
        data-testid="pos-receipt"
        aria-describedby={undefined}
        onCloseAutoFocus={(event) => {
          // The focus goes back to the search box, not to the button that made the sale.
          event.preventDefault();
          onClosed();
        }}
      >
        <DialogHeader>
          <DialogTitle>{t("تم البيع")}</DialogTitle>
        </DialogHeader>
        {order ? <ReceiptBody order={order} clubName={clubName} footer={footer} /> : null}
        <Button
          variant="outline"
          className="no-print"
          onClick={() => {
            if (!order) return;
            const receipt = receiptDocument(order, clubName, footer);
            printDocument(receipt.title, receipt.body, receipt.css);
          }}
        >
          <Printer />
          {t("طباعة الإيصال")}
        </Button>
      </DialogContent>
    </Dialog>
  );
}

function ReceiptRow({ label, value, className, testId }: { label: string; value: string; className?: string; testId?: string }) {
  return (
    <div className={`flex items-baseline justify-between gap-3 ${className ?? ""}`} data-testid={testId}>
      <span className="min-w-0 [overflow-wrap:anywhere]">{label}</span>
      <span className="num shrink-0 whitespace-nowrap">{value}</span>
    </div>
  );
}

function ReceiptBody({ order, clubName, footer }: { order: OrderRow; clubName: string; footer: string }) {
  return (
    <div className="space-y-3 rounded-xl border bg-background/40 p-4 text-sm" data-testid="pos-receipt-body">
      <div className="text-center">
        <p className="text-base font-bold">{clubName}</p>
        <p className="num text-xs text-muted-foreground">
          {formatDateTime(order.createdAt)}
          {" • "}
          {order.id}
        </p>
      </div>
      <div className="space-y-1 border-y border-dashed py-2" data-testid="pos-receipt-items">
        {order.items.map((item, index) => (
          <ReceiptRow
            key={`${item.productId}-${index}`}
            label={`${item.productName ?? ""} × ${formatNumber(item.quantity)}`}
            value={formatMoney(receiptLineAmount(item))}
          />
        ))}
      </div>
      {/* The lines, the tax and the discount add up to the total printed under them. */}
      {order.taxAmount > 0 || order.discountAmount > 0 ? (
        <ReceiptRow label={t("الإجمالي الفرعي")} value={formatMoney(order.subtotal)} />
      ) : null}
      {order.taxAmount > 0 ? (
        <ReceiptRow label={t("الضريبة")} value={formatMoney(order.taxAmount)} testId="pos-receipt-tax" />
      ) : null}
      {order.discountAmount > 0 ? <ReceiptRow label={t("الخصم")} value={`- ${formatMoney(order.discountAmount)}`} /> : null}
      <ReceiptRow label={t("الإجمالي")} value={formatMoney(order.totalAmount)} className="text-base font-bold" />
      {order.loyaltyPointsEarned > 0 ? (
        <p className="text-center text-xs text-amber-500" data-testid="pos-receipt-points">
          {t("⭐ كسب {loyaltyPointsEarned} نقطة ولاء", { loyaltyPointsEarned: formatNumber(order.loyaltyPointsEarned) })}
        </p>
      ) : null}
      {footer.trim() !== "" ? <p className="whitespace-pre-line text-center text-xs text-muted-foreground">{footer}</p> : null}
    </div>
  );
}
