// The till: product tiles, searched or scanned by barcode, an invoice built within the stock on
// hand, a member for loyalty points or a walk-in name, and the sale completed with a receipt.
import { Minus, Plus, ScanBarcode, ShoppingCart, Trash2, UserRound, X } from "lucide-react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type CSSProperties, type ReactNode, type RefObject } from "react";
import { useData } from "../data/DataProvider";
import { failureText, invokeCommand } from "../lib/commands";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import type { Member } from "../members/types";
import { EmptyState, PageHeader, Panel, SegmentedControl } from "../shared/components";
import { formatMoney, formatNumber, paymentMethodLabels } from "../shared/format";
import { MemberAvatar } from "../shared/MemberAvatar";
import { MemberChooser } from "../shared/MemberChooser";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Input, Label } from "../shared/ui/input";
import { PosReceipt } from "./PosReceipt";
import {
  addOne, allCategories, barcodeIndex, cartQuantities, categoryChips, changeDue, checkoutRequest, gridTiles, onSale,
  posPaymentMethods, posTotals, searchEnter, setLineQuantity, shownProducts, tileColumns, type CartLine, type PosTotals,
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
  const byBarcode = useMemo(() => barcodeIndex(products), [products]);
  const shown = useMemo(
    () => shownProducts(products, category, search, general, byBarcode),
    [products, category, search, general, byBarcode],
  );
  const grid = useMemo(
    () => gridTiles(products, category, shown, search, general, byBarcode),
    [products, category, shown, search, general, byBarcode],
  );
  const quantities = useMemo(() => cartQuantities(cart), [cart]);
  const totals = useMemo(
    () => posTotals({ lines: cart, settings, discount, points, memberPoints: member ? member.totalLoyaltyPoints : null }),
    [cart, settings, discount, points, member],
  );
  const change = changeDue(paid, totals.total);

  // The next scan must land in the search box whatever was clicked last.
  const focusSearch = useCallback(() => searchBox.current?.focus(), []);

  // Read through a ref, so the tiles keep one handler and a scan redraws only the tile it changed.
  const cartNow = useRef(cart);
  cartNow.current = cart;
  const add = useCallback((product: Product) => {
    const next = addOne(cartNow.current, product);
    if (next) {
      cartNow.current = next;
      setCart(next);
    } else {
      toast({
        title: t("الكمية غير متاحة"),
        description: t("المتاح من {name}: {stockQuantity}", { name: product.name, stockQuantity: product.stockQuantity }),
        variant: "destructive",
      });
    }
    focusSearch();
  }, [focusSearch]);

  const onSearchKey = (key: string) => {
    if (key !== "Enter") return;
    const outcome = searchEnter(byBarcode, shown, search);
    if (outcome === null) return;
    if ("add" in outcome) {
      add(outcome.add);
      setSearch("");
      return;
    }
    toast({ title: t("مفيش منتج بالباركود ده {code}", { code: outcome.unknown }), variant: "destructive" });
    // Selected, so the next scan replaces the code instead of running on after it.
    searchBox.current?.select();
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

  const page = useRef<HTMLDivElement>(null);
  const height = useAreaHeight(page);
  const fill = height === null ? undefined : ({ "--pos-height": `${height}px` } as CSSProperties);

  return (
    <div className="@container" data-testid="pos-page">
      {/* Beside the bill the screen is as tall as the window: the tiles scroll in their own box and
          the bill with "Complete sale" never leaves the view, however long the list or the cart. */}
      <div
        ref={page}
        style={fill}
        className="grid gap-5 @3xl:h-[var(--pos-height,auto)] @3xl:min-h-[30rem] @3xl:grid-cols-[minmax(0,1fr)_22rem] @5xl:grid-cols-[minmax(0,1fr)_400px]"
      >
        <div className="flex min-h-0 min-w-0 flex-col gap-4">
          <div className="shrink-0 [&>div]:mb-0">
            <PageHeader icon={ShoppingCart} title={t("نقطة البيع")} description={t("بيع منتجات المتجر — يدعم أجهزة الباركود")} />
          </div>
          <div className="relative shrink-0">
            <ScanBarcode className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
            <Input
              asciiDigits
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
              className="shrink-0 self-start"
              value={category}
              onChange={(chosen) => {
                setCategory(chosen);
                focusSearch();
              }}
              options={chips.map((chip) => ({ value: chip, label: chip === allCategories ? t("الكل") : chip }))}
            />
          ) : null}
          {grid.unmatched ? (
            <p className="-mt-2 shrink-0 text-sm text-muted-foreground" data-testid="pos-unmatched">{t("مفيش منتج بالاسم أو الباركود ده")}</p>
          ) : null}
          {grid.tiles.length === 0 ? (
            <Panel>
              <EmptyState icon={ShoppingCart} title={t("لا توجد منتجات")} description={t("أضف منتجات من صفحة المخزون")} />
            </Panel>
          ) : (
            <ProductGrid products={grid.tiles} quantities={quantities} general={general} onAdd={add} />
          )}
        </div>

        <div className="flex min-h-0 min-w-0 flex-col" data-testid="pos-side">
          <InvoicePanel
            cart={cart}
            onQuantity={(id, quantity) => setCart((lines) => setLineQuantity(lines, id, quantity))}
            onRemove={(id) => setCart((lines) => lines.filter((line) => line.id !== id))}
            onClear={() => {
              setCart([]);
              focusSearch();
            }}
          >
            <LoyaltyMemberChooser
              members={members}
              member={member}
              onPick={(picked) => {
                setMember(picked);
                setPoints("");
              }}
            />
            {member ? (
              <div className="flex items-end gap-2">
                <div className="min-w-0 flex-1 space-y-1">
                  <Label htmlFor="pos-points" className="text-xs">{t("استخدم نقاط (أقصى {maxPts})", { maxPts: formatNumber(totals.maxPoints) })}</Label>
                  <Input id="pos-points" className="h-9" type="number" min={0} inputMode="numeric" value={points} onChange={(event) => setPoints(event.target.value)} />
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
              <div className="space-y-1">
                <Label htmlFor="pos-customer" className="text-xs">{t("اسم العميل (زائر)")}</Label>
                <Input id="pos-customer" className="h-9" value={customerName} onChange={(event) => setCustomerName(event.target.value)} />
              </div>
            )}
            <div className="grid grid-cols-2 gap-3">
              <div className="min-w-0 space-y-1">
                <Label htmlFor="pos-discount" className="text-xs">{t("الخصم")}</Label>
                <Input id="pos-discount" className="h-9" type="number" min={0} inputMode="numeric" placeholder="0" value={discount} onChange={(event) => setDiscount(event.target.value)} />
              </div>
              <div className="min-w-0 space-y-1">
                <Label htmlFor="pos-paid" className="text-xs">{t("المدفوع من العميل")}</Label>
                <Input id="pos-paid" className="h-9" type="number" min={0} inputMode="numeric" placeholder={String(totals.total)} value={paid} onChange={(event) => setPaid(event.target.value)} />
              </div>
            </div>
            <SegmentedControl
              className="w-full [&>button]:flex-1"
              value={method}
              onChange={setMethod}
              options={posPaymentMethods.map((key) => ({ value: key, label: paymentMethodLabels[key] }))}
            />
            <SaleSummary totals={totals} change={change} />
            <Button className="h-11 w-full text-base" disabled={cart.length === 0 || busy} onClick={() => void completeSale()}>
              {t("إتمام البيع")}
            </Button>
          </InvoicePanel>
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

/**
 * The height the frame's page area leaves for a screen that fills it, in px: the area's own
 * height less the padding around the page, followed as the window (or a banner above the top
 * bar) changes it. Null outside the frame.
 */
function useAreaHeight(ref: RefObject<HTMLElement | null>): number | null {
  const [height, setHeight] = useState<number | null>(null);
  useLayoutEffect(() => {
    const area = ref.current?.closest("main");
    const page = area?.firstElementChild;
    if (!area || !(page instanceof HTMLElement) || typeof ResizeObserver === "undefined") return;
    const measure = () => {
      const style = getComputedStyle(page);
      setHeight(Math.floor(area.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(area);
    return () => observer.disconnect();
  }, [ref]);
  return height;
}

/** A tile's height and the gap between rows of tiles, in px: every row of the grid is one height. */
const tileHeight = 134;
const tileGap = 12;

/**
 * A club's shelf runs to thousands of products: only the rows of tiles in view are drawn, each
 * row placed on its own, and the number of tiles a row holds follows the grid's width.
 */
const ProductGrid = memo(function ProductGrid({
  products, quantities, general, onAdd,
}: {
  products: readonly Product[];
  quantities: ReadonlyMap<string, number>;
  general: string;
  onAdd: (product: Product) => void;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const [columns, setColumns] = useState(2);
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const measure = () => setColumns(tileColumns(element.clientWidth));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const rowCount = Math.ceil(products.length / columns);
  const virtualizer = useVirtualizer({
    count: rowCount,
    getScrollElement: () => scroller.current,
    estimateSize: () => tileHeight + tileGap,
    overscan: 2,
  });
  const template: CSSProperties = { gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` };
  return (
    <div
      ref={scroller}
      className="max-h-[70vh] min-h-0 flex-1 overflow-y-auto overscroll-contain @3xl:max-h-none"
      data-testid="pos-tiles"
      data-count={products.length}
    >
      <div className="relative" style={{ height: virtualizer.getTotalSize() - tileGap }}>
        {virtualizer.getVirtualItems().map((item) => {
          const first = item.index * columns;
          return (
            <div
              key={item.key}
              className="absolute inset-x-0 top-0 grid gap-3"
              style={{ ...template, height: tileHeight, transform: `translateY(${item.start}px)` }}
            >
              {products.slice(first, first + columns).map((product) => (
                <ProductTile
                  key={product.id}
                  product={product}
                  general={general}
                  inCart={quantities.get(product.id) ?? 0}
                  onAdd={onAdd}
                />
              ))}
            </div>
          );
        })}
      </div>
    </div>
  );
});

// A tile already drawn is left alone while the grid scrolls or another tile's count changes.
const ProductTile = memo(function ProductTile({
  product, general, inCart, onAdd,
}: { product: Product; general: string; inCart: number; onAdd: (product: Product) => void }) {
  const out = product.stockQuantity <= 0;
  const low = product.stockQuantity <= product.minStockAlert;
  return (
    <button
      type="button"
      disabled={out}
      onClick={() => onAdd(product)}
      data-testid="pos-tile"
      className={cn(
        "surface relative flex h-full min-w-0 flex-col gap-1 p-3 text-start transition-colors hover:border-primary/50",
        inCart > 0 && "border-primary ring-1 ring-primary",
        out && "cursor-not-allowed opacity-45 hover:border-border",
      )}
    >
      {inCart > 0 ? (
        <span className="num absolute end-2 top-2 rounded-full bg-primary px-2 text-xs font-bold text-primary-foreground" data-testid="pos-tile-count">
          {formatNumber(inCart)}
        </span>
      ) : null}
      {/* Each text in its own direction, so a Latin name on an Arabic screen is cut at its end. The
          name is as wide as its text and set at the tile's start, rather than aligned to that side:
          the browser drops the ellipsis of a clamped line aligned against its own direction. */}
      <span className="pe-8 text-xs text-muted-foreground">
        <span dir="auto" className="block truncate text-match-parent" title={product.category || general}>{product.category || general}</span>
      </span>
      <span className="min-h-10">
        <span dir="auto" className="line-clamp-2 w-fit max-w-full text-start font-semibold leading-5 [overflow-wrap:anywhere]" title={product.name}>
          {product.name}
        </span>
      </span>
      <span className="num truncate font-bold text-primary">{formatMoney(product.price)}</span>
      <span className={cn("truncate text-xs", low ? "text-amber-500" : "text-muted-foreground")} data-testid="pos-tile-stock">
        {out ? t("نفدت الكمية") : t("{stockQuantity} متاح", { stockQuantity: formatNumber(product.stockQuantity) })}
      </span>
    </button>
  );
});

/**
 * The bill: its lines, then what the sale needs (`children`). The lines scroll within 120 to
 * 300 px and give way first on a low window, so the summary and "Complete sale" stay in view.
 */
function InvoicePanel({
  cart, onQuantity, onRemove, onClear, children,
}: {
  cart: CartLine[]; onQuantity: (id: string, quantity: number) => void; onRemove: (id: string) => void; onClear: () => void;
  children: ReactNode;
}) {
  return (
    <Panel
      title={t("الفاتورة")}
      icon={ShoppingCart}
      className="flex max-h-full min-h-0 flex-col"
      actions={
        cart.length > 0 ? (
          <Button variant="ghost" size="sm" className="-my-1.5" onClick={onClear}>
            {t("مسح")}
          </Button>
        ) : null
      }
      bodyClassName="flex min-h-0 flex-1 flex-col"
    >
      {cart.length === 0 ? (
        <p className="min-h-0 shrink overflow-hidden px-4 py-8 text-center text-sm text-muted-foreground">{t("اضغط على منتج لإضافته")}</p>
      ) : (
        <ul
          className="max-h-[300px] min-h-[120px] shrink divide-y overflow-y-auto overscroll-contain [@media(max-height:760px)]:min-h-[52px]"
          data-testid="pos-cart"
        >
          {cart.map((line) => (
            <li key={line.id} className="flex items-center gap-2 px-4 py-2" data-testid="pos-cart-line">
              <div className="min-w-0 flex-1">
                <p dir="auto" className="truncate text-sm font-medium text-match-parent" title={line.name}>{line.name}</p>
                <p className="num truncate text-xs text-muted-foreground">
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
      <div
        className="shrink-0 space-y-3 border-t p-3 [@media(max-height:760px)]:space-y-2 [@media(max-height:760px)]:p-2.5"
        data-testid="pos-checkout"
      >
        {children}
      </div>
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
    <div className="space-y-1.5 rounded-xl bg-muted/50 px-3 py-2 text-sm" data-testid="pos-summary">
      {/* On a low window the smaller figures go two to a line (one alone takes the whole line), so
          the bill keeps room for its lines. */}
      <div className="grid gap-y-1 [@media(max-height:760px)]:grid-cols-[repeat(auto-fit,minmax(9rem,1fr))] [@media(max-height:760px)]:gap-x-4 [@media(max-height:760px)]:text-xs">
        <SummaryRow label={t("الإجمالي الفرعي")} value={formatMoney(totals.subtotal)} />
        {totals.tax > 0 ? <SummaryRow label={t("الضريبة {taxPct}%", { taxPct: totals.taxPercent })} value={formatMoney(totals.tax)} /> : null}
        {totals.discount > 0 ? <SummaryRow label={t("الخصم")} value={`- ${formatMoney(totals.discount)}`} /> : null}
        {totals.pointsValue > 0 ? (
          <SummaryRow label={t("النقاط ({ptsUsed})", { ptsUsed: formatNumber(totals.pointsSpent) })} value={`- ${formatMoney(totals.pointsValue)}`} />
        ) : null}
      </div>
      <SummaryRow label={t("الإجمالي")} value={formatMoney(totals.total)} className="border-t pt-1.5 text-lg font-bold" />
      {change !== null ? (
        <SummaryRow label={t("الباقي للعميل")} value={formatMoney(change)} className="font-semibold text-emerald-500" />
      ) : null}
    </div>
  );
}

/** The member who earns and spends loyalty points on the sale. */
function LoyaltyMemberChooser({
  members, member, onPick,
}: { members: readonly Member[]; member: Member | null; onPick: (member: Member) => void }) {
  return (
    <MemberChooser
      members={members}
      value={member?.id ?? null}
      onChange={(picked) => picked && onPick(picked)}
      placeholder={t("اختار عضو (اختياري — لنقاط الولاء)")}
      // A combobox takes no name from what it shows: named by the label it shows while nobody is chosen.
      aria-label={t("اختار عضو (اختياري — لنقاط الولاء)")}
      data-testid="pos-member"
      className="flex w-full items-center gap-3 rounded-xl border border-dashed px-3 py-2 text-start text-sm hover:border-primary/60 [@media(max-height:760px)]:py-1.5"
    >
      {member ? (
        <>
          <MemberAvatar memberId={member.id} name={member.fullName} size={32} />
          <span dir="auto" className="min-w-0 flex-1 truncate font-medium text-match-parent" title={member.fullName}>{member.fullName}</span>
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
    </MemberChooser>
  );
}
