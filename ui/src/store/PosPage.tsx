// The till: product tiles, searched or scanned by barcode, an invoice built within the stock on
// hand, a member for loyalty points or a walk-in name, and the sale completed with a receipt.
import { Minus, Plus, ScanBarcode, ShoppingCart, Trash2, UserRound, X } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useData } from "../data/DataProvider";
import { failureText, invokeCommand } from "../lib/commands";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import type { Member } from "../members/types";
import { EmptyState, PageHeader, Panel, SegmentedControl } from "../shared/components";
import { formatMoney, formatNumber, paymentMethodLabels } from "../shared/format";
import { MemberAvatar } from "../shared/MemberAvatar";
import { MemberCommand } from "../shared/MemberCommand";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "../shared/ui/controls";
import { Input, Label } from "../shared/ui/input";
import { PosReceipt } from "./PosReceipt";
import {
  addOne, allCategories, categoryChips, changeDue, checkoutRequest, onSale, pickerMembers, posPaymentMethods, posTotals,
  quantityInCart, scannedProduct, setLineQuantity, shownProducts, type CartLine, type PosTotals,
} from "./posLogic";
import type { OrderRow, Product } from "./types";

export function PosPage() {
  const { members, settings, reloadMembers } = useData();
  const general = t("عام");
  const searchBox = useRef<HTMLInputElement>(null);

  const [products, setProducts] = useState<Product[]>([]);
  const [cart, setCart] = useState<CartLine[]>([]);
  const [search, setSearch] = useState("");
  const [category, setCategory] = useState(allCategories);
  const [member, setMember] = useState<Member | null>(null);
  const [customerName, setCustomerName] = useState("");
  const [discount, setDiscount] = useState("");
  const [points, setPoints] = useState("");
  const [paid, setPaid] = useState("");
  const [method, setMethod] = useState<string>("cash");
  const [receipt, setReceipt] = useState<OrderRow | null>(null);
  const [busy, setBusy] = useState(false);

  const loadProducts = useCallback(async () => {
    try {
      const list = await invokeCommand<Product[]>("get_products");
      if (Array.isArray(list)) setProducts(onSale(list));
    } catch {
      // The tiles already shown stay usable; the next sale reads the list again.
    }
  }, []);

  useEffect(() => {
    void loadProducts();
  }, [loadProducts]);

  const chips = useMemo(() => categoryChips(products, general), [products, general]);
  const shown = useMemo(() => shownProducts(products, category, search, general), [products, category, search, general]);
  const totals = useMemo(
    () => posTotals({ lines: cart, settings, discount, points, memberPoints: member ? member.totalLoyaltyPoints : null }),
    [cart, settings, discount, points, member],
  );
  const change = changeDue(paid, totals.total);

  // The next scan must land in the search box whatever was clicked last.
  const focusSearch = () => searchBox.current?.focus();

  const add = (product: Product) => {
    const next = addOne(cart, product);
    if (next) setCart(next);
    else {
      toast({
        title: t("الكمية غير متاحة"),
        description: t("المتاح من {name}: {stockQuantity}", { name: product.name, stockQuantity: product.stockQuantity }),
        variant: "destructive",
      });
    }
    focusSearch();
  };

  const onSearchKey = (key: string) => {
    if (key !== "Enter") return;
    const product = scannedProduct(products, shown, search);
    if (!product) return;
    add(product);
    setSearch("");
  };

  const completeSale = async () => {
    setBusy(true);
    try {
      const order = await invokeCommand<OrderRow>("checkout", {
        req: checkoutRequest(cart, member, customerName, totals, method),
      });
      setReceipt(order);
      setCart([]);
      setDiscount("");
      setPoints("");
      setPaid("");
      setCustomerName("");
      if (member) void reloadMembers();
      setMember(null);
      void loadProducts();
    } catch (failure) {
      toast({ title: t("تعذر إتمام البيع"), description: failureText(failure), variant: "destructive" });
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="@container" data-testid="pos-page">
      <PageHeader icon={ShoppingCart} title={t("نقطة البيع")} description={t("بيع منتجات المتجر — يدعم أجهزة الباركود")} />
      <div className="grid items-start gap-5 @3xl:grid-cols-[minmax(0,1fr)_22rem] @5xl:grid-cols-[minmax(0,1fr)_400px]">
        <div className="@container min-w-0 space-y-4">
          <div className="relative">
            <ScanBarcode className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
            <Input
              ref={searchBox}
              autoFocus
              className="ps-9"
              data-testid="pos-search"
              placeholder={t("ابحث أو امسح باركود المنتج...")}
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              onKeyDown={(event) => onSearchKey(event.key)}
            />
          </div>
          {products.length > 0 ? (
            <SegmentedControl
              value={category}
              onChange={(chosen) => {
                setCategory(chosen);
                focusSearch();
              }}
              options={chips.map((chip) => ({ value: chip, label: chip === allCategories ? t("الكل") : chip }))}
            />
          ) : null}
          {shown.length === 0 ? (
            <Panel>
              <EmptyState icon={ShoppingCart} title={t("لا توجد منتجات")} description={t("أضف منتجات من صفحة المخزون")} />
            </Panel>
          ) : (
            <div className="grid grid-cols-2 gap-3 @xl:grid-cols-3 @3xl:grid-cols-4" data-testid="pos-tiles">
              {shown.map((product) => (
                <ProductTile
                  key={product.id}
                  product={product}
                  general={general}
                  inCart={quantityInCart(cart, product.id)}
                  onAdd={() => add(product)}
                />
              ))}
            </div>
          )}
        </div>

        {/* Kept in view beside a long list of tiles; a window too low for all of it scrolls it on its own. */}
        <div
          className="min-w-0 space-y-4 @3xl:sticky @3xl:top-0 @3xl:max-h-[calc(100dvh-7rem)] @3xl:overflow-y-auto"
          data-testid="pos-side"
        >
          <InvoicePanel
            cart={cart}
            onQuantity={(id, quantity) => setCart((lines) => setLineQuantity(lines, id, quantity))}
            onRemove={(id) => setCart((lines) => lines.filter((line) => line.id !== id))}
            onClear={() => {
              setCart([]);
              focusSearch();
            }}
          />
          <Panel bodyClassName="space-y-4 p-4">
            <MemberPicker
              members={members}
              member={member}
              onPick={(picked) => {
                setMember(picked);
                setPoints("");
              }}
            />
            {member ? (
              <div className="flex items-end gap-2">
                <div className="min-w-0 flex-1 space-y-1.5">
                  <Label htmlFor="pos-points">{t("استخدم نقاط (أقصى {maxPts})", { maxPts: formatNumber(totals.maxPoints) })}</Label>
                  <Input id="pos-points" type="number" min={0} inputMode="numeric" value={points} onChange={(event) => setPoints(event.target.value)} />
                </div>
                <Button
                  variant="outline"
                  size="icon"
                  aria-label={t("إلغاء اختيار العضو")}
                  onClick={() => {
                    setMember(null);
                    setPoints("");
                  }}
                >
                  <X />
                </Button>
              </div>
            ) : (
              <div className="space-y-1.5">
                <Label htmlFor="pos-customer">{t("اسم العميل (زائر)")}</Label>
                <Input id="pos-customer" value={customerName} onChange={(event) => setCustomerName(event.target.value)} />
              </div>
            )}
            <div className="grid grid-cols-2 gap-3">
              <div className="min-w-0 space-y-1.5">
                <Label htmlFor="pos-discount">{t("الخصم")}</Label>
                <Input id="pos-discount" type="number" min={0} inputMode="numeric" placeholder="0" value={discount} onChange={(event) => setDiscount(event.target.value)} />
              </div>
              <div className="min-w-0 space-y-1.5">
                <Label htmlFor="pos-paid">{t("المدفوع من العميل")}</Label>
                <Input id="pos-paid" type="number" min={0} inputMode="numeric" placeholder={String(totals.total)} value={paid} onChange={(event) => setPaid(event.target.value)} />
              </div>
            </div>
            <SegmentedControl
              className="w-full [&>button]:flex-1"
              value={method}
              onChange={setMethod}
              options={posPaymentMethods.map((key) => ({ value: key, label: paymentMethodLabels[key] }))}
            />
            <SaleSummary totals={totals} change={change} />
            <Button className="h-12 w-full text-base" disabled={cart.length === 0 || busy} onClick={() => void completeSale()}>
              {t("إتمام البيع")}
            </Button>
          </Panel>
        </div>
      </div>

      <PosReceipt
        order={receipt}
        clubName={settings.zarvo_name ?? ""}
        footer={settings.receipt_footer ?? ""}
        onClose={() => setReceipt(null)}
        onClosed={focusSearch}
      />
    </div>
  );
}

function ProductTile({
  product, general, inCart, onAdd,
}: { product: Product; general: string; inCart: number; onAdd: () => void }) {
  const out = product.stockQuantity <= 0;
  const low = product.stockQuantity <= product.minStockAlert;
  return (
    <button
      type="button"
      disabled={out}
      onClick={onAdd}
      data-testid="pos-tile"
      className={cn(
        "surface relative flex min-w-0 flex-col gap-1 p-3 text-start transition-colors hover:border-primary/50",
        inCart > 0 && "border-primary ring-1 ring-primary",
        out && "cursor-not-allowed opacity-45 hover:border-border",
      )}
    >
      {inCart > 0 ? (
        <span className="num absolute end-2 top-2 rounded-full bg-primary px-2 text-xs font-bold text-primary-foreground" data-testid="pos-tile-count">
          {formatNumber(inCart)}
        </span>
      ) : null}
      <span className="truncate pe-8 text-xs text-muted-foreground">{product.category || general}</span>
      <span className="line-clamp-2 min-h-10 font-semibold leading-5 [overflow-wrap:anywhere]" title={product.name}>{product.name}</span>
      <span className="num font-bold text-primary">{formatMoney(product.price)}</span>
      <span className={cn("text-xs", low ? "text-amber-500" : "text-muted-foreground")} data-testid="pos-tile-stock">
        {out ? t("نفدت الكمية") : t("{stockQuantity} متاح", { stockQuantity: formatNumber(product.stockQuantity) })}
      </span>
    </button>
  );
}

function InvoicePanel({
  cart, onQuantity, onRemove, onClear,
}: {
  cart: CartLine[]; onQuantity: (id: string, quantity: number) => void; onRemove: (id: string) => void; onClear: () => void;
}) {
  return (
    <Panel
      title={t("الفاتورة")}
      icon={ShoppingCart}
      actions={
        cart.length > 0 ? (
          <Button variant="ghost" size="sm" onClick={onClear}>
            {t("مسح")}
          </Button>
        ) : null
      }
      bodyClassName="p-0"
    >
      {cart.length === 0 ? (
        <p className="px-4 py-10 text-center text-sm text-muted-foreground">{t("اضغط على منتج لإضافته")}</p>
      ) : (
        <ul className="max-h-[300px] min-h-[120px] divide-y overflow-y-auto" data-testid="pos-cart">
          {cart.map((line) => (
            <li key={line.id} className="flex items-center gap-2 px-4 py-2.5" data-testid="pos-cart-line">
              <div className="min-w-0 flex-1">
                <p className="truncate text-sm font-medium">{line.name}</p>
                <p className="num text-xs text-muted-foreground">
                  {formatMoney(line.price)}
                  {" × "}
                  {formatNumber(line.quantity)}
                  {" = "}
                  <span className="font-semibold text-foreground">{formatMoney(line.price * line.quantity)}</span>
                </p>
              </div>
              <div className="flex shrink-0 items-center gap-1">
                <Button variant="outline" size="icon-sm" aria-label={t("قلل الكمية")} onClick={() => onQuantity(line.id, line.quantity - 1)}>
                  <Minus />
                </Button>
                <span className="num w-7 text-center text-sm font-semibold" data-testid="pos-line-quantity">{formatNumber(line.quantity)}</span>
                <Button variant="outline" size="icon-sm" aria-label={t("زوّد الكمية")} onClick={() => onQuantity(line.id, line.quantity + 1)}>
                  <Plus />
                </Button>
                <Button variant="ghost" size="icon-sm" aria-label={t("شيل من الفاتورة")} onClick={() => onRemove(line.id)}>
                  <Trash2 className="text-destructive" />
                </Button>
              </div>
            </li>
          ))}
        </ul>
      )}
    </Panel>
  );
}

function SummaryRow({ label, value, className }: { label: string; value: string; className?: string }) {
  return (
    <div className={cn("flex items-center justify-between gap-3", className)}>
      <span>{label}</span>
      <span className="num whitespace-nowrap">{value}</span>
    </div>
  );
}

function SaleSummary({ totals, change }: { totals: PosTotals; change: number | null }) {
  return (
    <div className="space-y-1.5 rounded-xl bg-muted/50 p-3 text-sm" data-testid="pos-summary">
      <SummaryRow label={t("الإجمالي الفرعي")} value={formatMoney(totals.subtotal)} />
      {totals.tax > 0 ? <SummaryRow label={t("الضريبة {taxPct}%", { taxPct: totals.taxPercent })} value={formatMoney(totals.tax)} /> : null}
      {totals.discount > 0 ? <SummaryRow label={t("الخصم")} value={`- ${formatMoney(totals.discount)}`} /> : null}
      {totals.pointsValue > 0 ? (
        <SummaryRow label={t("النقاط ({ptsUsed})", { ptsUsed: formatNumber(totals.pointsSpent) })} value={`- ${formatMoney(totals.pointsValue)}`} />
      ) : null}
      <SummaryRow label={t("الإجمالي")} value={formatMoney(totals.total)} className="border-t pt-2 text-lg font-bold" />
      {change !== null ? (
        <SummaryRow label={t("الباقي للعميل")} value={formatMoney(change)} className="font-semibold text-emerald-500" />
      ) : null}
    </div>
  );
}

function MemberPicker({
  members, member, onPick,
}: { members: readonly Member[]; member: Member | null; onPick: (member: Member) => void }) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const found = useMemo(() => (open ? pickerMembers(members, query) : []), [open, members, query]);
  const pick = useCallback((picked: Member) => {
    onPick(picked);
    setOpen(false);
  }, [onPick]);
  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (next) setQuery("");
      }}
    >
      <PopoverTrigger asChild>
        <button
          type="button"
          className="flex w-full items-center gap-3 rounded-xl border border-dashed px-3 py-2 text-start text-sm hover:border-primary/60"
          data-testid="pos-member"
        >
          {member ? (
            <>
              <MemberAvatar memberId={member.id} name={member.fullName} size={32} />
              <span className="min-w-0 flex-1 truncate font-medium">{member.fullName}</span>
              <span className="num shrink-0 rounded-full bg-primary/15 px-2 py-0.5 text-xs text-primary">
                {t("{points} نقطة", { points: formatNumber(member.totalLoyaltyPoints) })}
              </span>
            </>
          ) : (
            <>
              <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-xl bg-muted">
                <UserRound className="h-4 w-4 text-muted-foreground" />
              </span>
              <span className="min-w-0 flex-1 text-muted-foreground">{t("اختار عضو (اختياري — لنقاط الولاء)")}</span>
            </>
          )}
        </button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-[var(--radix-popover-trigger-width)] min-w-72 p-0">
        <MemberCommand
          members={found}
          query={query}
          onQueryChange={setQuery}
          placeholder={t("ابحث بالاسم أو الموبايل...")}
          onPick={pick}
          listTestId="pos-member-list"
          listClassName="max-h-72"
        />
      </PopoverContent>
    </Popover>
  );
}
