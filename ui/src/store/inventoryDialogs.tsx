// The inventory page's two dialogs: the product form, which adds a product or edits one
// (and so restores an archived one), and the quantity dialog, which logs a restock, a
// count or damaged goods as one stock movement.
import { useState } from "react";
import { cn } from "../lib/cn";
import { failureText, invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import { FormDialog, SegmentedControl } from "../shared/components";
import { formatMoney, formatNumber } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Switch } from "../shared/ui/controls";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input } from "../shared/ui/input";
import {
  adjustRequest, emptyProduct, marginPercent, productRecord, stockChange, type ProductDraft, type StockReason,
} from "./inventoryLogic";
import { signedChange } from "./stockMovements";
import { isolated } from "./salesLogic";
import { Sentence } from "../shared/Sentence";
import type { Product } from "./types";


function SwitchRow({ label, checked, onChange }: { label: string; checked: boolean; onChange: (on: boolean) => void }) {
  return (
    <label className="flex items-center justify-between gap-3 rounded-xl border px-3 py-2.5 text-sm">
      <span>{label}</span>
      <Switch aria-label={label} checked={checked} onCheckedChange={onChange} />
    </label>
  );
}

/** `product` null: closed; without an id: a new product. */
export function ProductFormDialog({
  product, onClose, onSaved,
}: { product: ProductDraft | null; onClose: () => void; onSaved: () => void }) {
  return (
    <FormDialog open={product !== null} onClose={onClose} testId="product-dialog" className="max-w-xl">
      {product ? <ProductForm initial={product} onClose={onClose} onSaved={onSaved} /> : null}
    </FormDialog>
  );
}

function ProductForm({ initial, onClose, onSaved }: { initial: ProductDraft; onClose: () => void; onSaved: () => void }) {
  const [draft, setDraft] = useState<ProductDraft>(initial);
  const [busy, setBusy] = useState(false);
  const editing = Boolean(initial.id);
  const set = (patch: Partial<ProductDraft>) => setDraft((current) => ({ ...current, ...patch }));
  const numberInput = (id: string, key: "costPrice" | "price" | "stockQuantity" | "minStockAlert", shown = draft[key]) => (
    <Input id={id} type="number" dir="ltr" value={String(shown)} onChange={(e) => set({ [key]: Number(e.target.value) })} />
  );

  async function save() {
    setBusy(true);
    const record = productRecord(draft, Date.now());
    try {
      await invokeCommand(editing ? "update_product" : "add_product", { product: record });
      toast({ title: editing ? t("تم تعديل المنتج") : t("تم إضافة المنتج") });
      onClose();
      onSaved();
    } catch (failure) {
      toast({ title: t("تعذر الحفظ"), description: failureText(failure), variant: "destructive" });
    } finally {
      setBusy(false);
    }
  }

  const margin = marginPercent(draft.price, draft.costPrice);
  return (
    <>
      <DialogHeader>
        <DialogTitle>{editing ? t("تعديل منتج") : t("منتج جديد")}</DialogTitle>
      </DialogHeader>
      <div className="grid gap-3">
        <Field htmlFor="product-name" label={t("اسم المنتج")}>
          <Input id="product-name" autoFocus value={draft.name} onChange={(e) => set({ name: e.target.value })} />
        </Field>
        <div className="grid gap-3 sm:grid-cols-2">
          <Field htmlFor="product-category" label={t("الفئة")}>
            <Input
              id="product-category"
              placeholder={t("مكملات، مشروبات، إكسسوارات")}
              value={draft.category ?? ""}
              onChange={(e) => set({ category: e.target.value })}
            />
          </Field>
          <Field htmlFor="product-barcode" label={t("باركود")}>
            <Input id="product-barcode" asciiDigits dir="ltr" value={draft.barcode ?? ""} onChange={(e) => set({ barcode: e.target.value })} />
          </Field>
          <Field htmlFor="product-cost" label={t("سعر التكلفة (الشراء)")}>{numberInput("product-cost", "costPrice")}</Field>
          <Field htmlFor="product-price" label={t("سعر البيع")}>{numberInput("product-price", "price")}</Field>
          {editing ? null : (
            <Field htmlFor="product-stock" label={t("الكمية الافتتاحية")}>{numberInput("product-stock", "stockQuantity")}</Field>
          )}
          <Field htmlFor="product-alert" label={t("نبّه لما الكمية توصل")}>
            {numberInput("product-alert", "minStockAlert", draft.minStockAlert ?? emptyProduct.minStockAlert)}
          </Field>
        </div>
        <SwitchRow label={t("خاضع للضريبة")} checked={draft.taxApplicable === 1} onChange={(on) => set({ taxApplicable: on ? 1 : 0 })} />
        {editing ? (
          <SwitchRow label={t("متاح للبيع")} checked={(draft.active ?? 1) === 1} onChange={(on) => set({ active: on ? 1 : 0 })} />
        ) : null}
        {draft.price !== 0 ? (
          <p className="text-sm text-muted-foreground" data-testid="product-margin">
            <Sentence
              text={t("هامش الربح: {percent} ({amount} للقطعة)")}
              pieces={{
                percent: <span className={cn("num font-semibold", margin > 0 ? "text-emerald-400" : "text-red-400")}>{margin}%</span>,
                amount: <bdi className="num">{formatMoney(draft.price - (draft.costPrice ?? 0))}</bdi>,
              }}
            />
          </p>
        ) : null}
      </div>
      <Button disabled={draft.name === "" || busy} onClick={() => void save()}>
        {t("حفظ")}
      </Button>
    </>
  );
}

/** `product` null: closed. */
export function StockQuantityDialog({
  product, onClose, onSaved,
}: { product: Product | null; onClose: () => void; onSaved: () => void }) {
  return (
    <Dialog open={product !== null} onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent className="max-h-[calc(100vh-2rem)] max-w-md overflow-y-auto" data-testid="quantity-dialog" dir={textDirection()}>
        {product ? <QuantityForm product={product} onClose={onClose} onSaved={onSaved} /> : null}
      </DialogContent>
    </Dialog>
  );
}

function QuantityForm({ product, onClose, onSaved }: { product: Product; onClose: () => void; onSaved: () => void }) {
  const [reason, setReason] = useState<StockReason>("restock");
  const [quantityText, setQuantityText] = useState("");
  // Starts at the product's cost, so a restock keeps it unless the supplier's price changed.
  const [unitCostText, setUnitCostText] = useState(product.costPrice ? String(product.costPrice) : "");
  const [note, setNote] = useState("");
  const [busy, setBusy] = useState(false);
  const counting = reason === "adjust";
  const difference = stockChange("adjust", quantityText, product.stockQuantity);

  async function confirm() {
    setBusy(true);
    try {
      const stock = await invokeCommand<number>("adjust_stock", { ...adjustRequest(product, reason, quantityText, unitCostText, note) });
      toast({ title: t("تم تحديث المخزن"), description: t("{name}: المخزون بقى {n}", { name: isolated(product.name), n: formatNumber(stock) }) });
      onClose();
      onSaved();
    } catch (failure) {
      toast({ title: t("تعذر التحديث"), description: failureText(failure), variant: "destructive" });
    } finally {
      setBusy(false);
    }
  }

  return (
    <>
      <DialogHeader>
        {/* A long name is cut on its second line, clear of the close button; hovering shows it whole. */}
        <DialogTitle className="line-clamp-2" title={product.name}>
          {t("تحديث الكمية: {name}", { name: isolated(product.name) })}
        </DialogTitle>
        <p className="text-sm text-muted-foreground">
          {t("المخزون الحالي:")} <span className="num font-semibold text-foreground" data-testid="current-stock">{formatNumber(product.stockQuantity)}</span>
        </p>
      </DialogHeader>
      <SegmentedControl
        className="grid w-full grid-cols-3"
        value={reason}
        onChange={(value) => setReason(value as StockReason)}
        options={[
          { value: "restock", label: t("توريد (+)") },
          { value: "adjust", label: t("جرد فعلي (=)") },
          { value: "damage", label: t("تالف (−)") },
        ]}
      />
      <Field htmlFor="stock-quantity" label={counting ? t("الكمية الفعلية بعد الجرد") : t("الكمية")}>
        <Input
          id="stock-quantity"
          type="number"
          dir="ltr"
          autoFocus
          className="h-12 text-center text-xl font-bold md:text-xl"
          value={quantityText}
          onChange={(e) => setQuantityText(e.target.value)}
        />
      </Field>
      {counting && quantityText !== "" ? (
        <p className={cn("num text-sm font-semibold", difference < 0 ? "text-red-400" : "text-emerald-400")} data-testid="count-difference">
          {/* The sign goes with the number, so both stay together left to right in an Arabic line. */}
          {t("الفرق: {v0}{v1}", { v0: "", v1: isolated(signedChange(difference)) })}
        </p>
      ) : null}
      {reason === "restock" ? (
        <Field htmlFor="stock-unit-cost" label={t("تكلفة القطعة في التوريد ده")}>
          <Input id="stock-unit-cost" type="number" dir="ltr" value={unitCostText} onChange={(e) => setUnitCostText(e.target.value)} />
        </Field>
      ) : null}
      <Input
        aria-label={t("ملاحظة (المورد، رقم الفاتورة...)")}
        placeholder={t("ملاحظة (المورد، رقم الفاتورة...)")}
        value={note}
        onChange={(e) => setNote(e.target.value)}
      />
      <Button disabled={quantityText === "" || busy} onClick={() => void confirm()}>
        {t("تأكيد")}
      </Button>
    </>
  );
}
