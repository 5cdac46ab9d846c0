// The store's stock: the product list with its figures, quantity changes, the product form,
// archiving and deleting, and every stock movement of the last 60 days.
import { AlertTriangle, Boxes, History, PackageX, Pencil, Plus, Trash2, Warehouse } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { cn } from "../lib/cn";
import { failureText, invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import { ConfirmDialog, EmptyState, PageHeader, Panel, SegmentedControl, StatCard } from "../shared/components";
import { formatDateTime, formatMoney, formatNumber } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../shared/ui/controls";
import { Input } from "../shared/ui/input";
import { VirtualTable, type VirtualColumn } from "../shared/VirtualTable";
import { CutText } from "./CutText";
import { ProductFormDialog, StockQuantityDialog } from "./inventoryDialogs";
// The report tab reads the same ledger and names its reasons the same way.
import { signedChange, stockReasonLabel } from "./stockMovements";
import type { StockMovementRow } from "./types";
import {
  emptyProduct, inventoryFigures, isActive, lastsDays, listedProducts, marginCell, movementsWindow, stockTone,
  type ProductDraft, type ProductFilter, type Tone,
} from "./inventoryLogic";
import { isolated } from "./salesLogic";
import type { Product } from "./types";

const chipOf: Record<Tone, string> = {
  success: "chip-success",
  warning: "chip-warning",
  danger: "chip-danger",
  muted: "chip-muted",
};

const textOf: Record<Tone, string> = {
  success: "text-emerald-400",
  warning: "text-amber-400",
  danger: "text-red-400",
  muted: "text-muted-foreground",
};

function movementChip(movement: StockMovementRow): string {
  if (movement.reason === "sale") return "chip-info";
  if (movement.reason === "damage") return "chip-danger";
  return movement.change > 0 ? "chip-success" : "chip-muted";
}

export function InventoryPage() {
  const { hasPermission } = useAuth();
  const canCreate = hasPermission("inventory", "create");
  const canEdit = hasPermission("inventory", "edit");
  const canDelete = hasPermission("inventory", "delete");
  const [products, setProducts] = useState<Product[]>([]);
  const [movements, setMovements] = useState<StockMovementRow[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [tab, setTab] = useState("products");
  const [search, setSearch] = useState("");
  const [filter, setFilter] = useState<ProductFilter>("all");
  const [editing, setEditing] = useState<ProductDraft | null>(null);
  const [counting, setCounting] = useState<Product | null>(null);
  const [deleting, setDeleting] = useState<Product | null>(null);
  // An answer to a page that has gone away is dropped.
  const alive = useRef(true);

  const load = useCallback(async () => {
    try {
      const listed = await invokeCommand<Product[]>("get_products");
      if (!alive.current) return;
      setProducts(listed);
      setLoaded(true);
    } catch (failure) {
      if (alive.current) toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
      return;
    }
    try {
      const { from, to } = movementsWindow(Date.now());
      const listed = await invokeCommand<StockMovementRow[]>("get_stock_movements", { from, to, productId: null });
      if (alive.current) setMovements(listed);
    } catch (failure) {
      if (alive.current) toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    }
  }, []);

  useEffect(() => {
    alive.current = true;
    void load();
    return () => {
      alive.current = false;
    };
  }, [load]);

  async function remove(product: Product) {
    try {
      await invokeCommand("delete_product", { id: product.id });
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
      return;
    }
    await load();
  }

  // Worked out again only when the list or the choices change: a dialog opening leaves them be.
  const figures = useMemo(() => inventoryFigures(products), [products]);
  const listed = useMemo(() => listedProducts(products, filter, search), [products, filter, search]);
  const actions = useMemo<ProductActions>(() => ({
    canEdit,
    canDelete,
    onQuantity: setCounting,
    onEdit: (product) => setEditing({ ...product }),
    onDelete: setDeleting,
  }), [canEdit, canDelete]);
  const showShortages = () => {
    setTab("products");
    setFilter("low");
  };

  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={Warehouse}
        title={t("المخزن")}
        description={t("المنتجات والكميات والتكلفة — كل حركة مخزن بتتسجل")}
        actions={
          canCreate ? (
            <Button onClick={() => setEditing({ ...emptyProduct })}>
              <Plus />
              {t("منتج جديد")}
            </Button>
          ) : null
        }
      />

      <div className="mb-4 grid grid-cols-2 gap-4 lg:grid-cols-4" data-testid="inventory-figures">
        <StatCard label={t("المنتجات")} value={formatNumber(figures.products)} icon={Boxes} />
        <StatCard
          label={t("قيمة المخزن (حسب التكلفة)")}
          value={formatMoney(figures.costValue)}
          icon={Warehouse}
          tone="blue"
          hint={t("قيمة البيع {stockPrice} • الربح المتوقع {v1}", {
            stockPrice: isolated(formatMoney(figures.saleValue)),
            v1: isolated(formatMoney(figures.saleValue - figures.costValue)),
          })}
        />
        <StatCard label={t("قرب يخلص")} value={formatNumber(figures.runningLow)} icon={AlertTriangle} tone="amber" onClick={showShortages} />
        <StatCard label={t("خلصان")} value={formatNumber(figures.outOfStock)} icon={PackageX} tone="red" onClick={showShortages} />
      </div>

      <Tabs value={tab} onValueChange={setTab} dir={textDirection()}>
        <TabsList className="mb-4 flex-wrap">
          <TabsTrigger value="products"><Boxes className="me-1.5 inline h-4 w-4" />{t("المنتجات")}</TabsTrigger>
          <TabsTrigger value="movements"><History className="me-1.5 inline h-4 w-4" />{t("حركات المخزن (60 يوم)")}</TabsTrigger>
        </TabsList>

        <TabsContent value="products">
          <Panel bodyClassName="p-0">
            <div className="flex flex-wrap items-center gap-3 border-b p-3">
              <Input
                className="min-w-0 flex-1 basis-64"
                aria-label={t("ابحث بالاسم أو الفئة أو الباركود...")}
                placeholder={t("ابحث بالاسم أو الفئة أو الباركود...")}
                value={search}
                onChange={(e) => setSearch(e.target.value)}
              />
              <SegmentedControl
                value={filter}
                onChange={(value) => setFilter(value as ProductFilter)}
                options={[
                  { value: "all", label: t("الكل"), count: figures.products },
                  { value: "low", label: t("النواقص"), count: figures.runningLow + figures.outOfStock },
                  { value: "archived", label: t("مؤرشف") },
                ]}
              />
            </div>
            {listed.length === 0 ? (
              loaded ? <EmptyState icon={Boxes} title={t("مفيش منتجات")} /> : <div className="py-14" />
            ) : (
              <ProductsTable products={listed} actions={actions} />
            )}
          </Panel>
        </TabsContent>

        <TabsContent value="movements">
          <Panel bodyClassName="p-0">
            {movements.length === 0 ? (
              <EmptyState icon={History} title={t("مفيش حركات")} />
            ) : (
              <MovementsTable movements={movements} />
            )}
          </Panel>
        </TabsContent>
      </Tabs>

      <ProductFormDialog product={editing} onClose={() => setEditing(null)} onSaved={() => void load()} />
      <StockQuantityDialog product={counting} onClose={() => setCounting(null)} onSaved={() => void load()} />
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => {
          if (!open) setDeleting(null);
        }}
        title={t("حذف {name}؟", { name: isolated(deleting?.name ?? "") })}
        description={t("لو المنتج ليه مبيعات قديمة هيتأرشف بدل ما يتمسح، عشان التقارير.")}
        confirmText={t("حذف")}
        destructive
        onConfirm={() => (deleting ? remove(deleting) : undefined)}
      />
    </div>
  );
}

interface ProductActions {
  canEdit: boolean;
  canDelete: boolean;
  onQuantity: (product: Product) => void;
  onEdit: (product: Product) => void;
  onDelete: (product: Product) => void;
}

// The rows of both tables are drawn only where in view: a club's shelf runs to thousands of
// products, and sixty days of sales to tens of thousands of movements. Each column keeps its
// width whatever a name's length; a cut name shows whole on hover.
const tableHeight = "max(18rem, calc(100vh - 24rem))";

function ProductsTable({ products, actions }: { products: readonly Product[]; actions: ProductActions }) {
  const { canEdit, canDelete } = actions;
  const columns = useMemo<VirtualColumn<Product>[]>(() => {
    const list: VirtualColumn<Product>[] = [
      {
        width: "minmax(9rem,1fr)",
        header: t("المنتج"),
        plain: true,
        title: (product) => [product.name, product.category || t("عام"), product.barcode].filter(Boolean).join("\n"),
        cell: (product) => (
          <>
            <CutText text={product.name} className="font-medium" />
            <div className="mt-0.5 truncate text-xs text-muted-foreground">
              <bdi>{product.category || t("عام")}</bdi>
              {product.barcode ? <> • <bdi dir="ltr" className="num">{product.barcode}</bdi></> : null}
            </div>
          </>
        ),
      },
      { width: "5.5rem", header: t("التكلفة"), numeric: true, cell: (product) => formatMoney(product.costPrice ?? 0) },
      { width: "5.5rem", header: t("سعر البيع"), numeric: true, cell: (product) => formatMoney(product.price) },
      {
        width: "4rem",
        header: t("الهامش"),
        numeric: true,
        cell: (product) => {
          const margin = marginCell(product);
          return <span className={cn("font-semibold", textOf[margin.tone])} data-testid="product-margin-cell">{margin.text}</span>;
        },
      },
      {
        width: "6.5rem",
        header: t("المخزون"),
        plain: true,
        cell: (product) => {
          const days = lastsDays(product);
          return (
            <>
              <span className={cn(chipOf[stockTone(product)], "num")} data-testid="product-stock">{formatNumber(product.stockQuantity)}</span>
              {days !== null ? (
                <div className="mt-1 truncate whitespace-nowrap text-[11px] text-amber-400">{t("يكفي ~{days} يوم", { days })}</div>
              ) : null}
            </>
          );
        },
      },
      { width: "6.5rem", header: t("اتباع (30 يوم)"), numeric: true, cell: (product) => formatNumber(product.sold30d ?? 0) },
    ];
    if (canEdit || canDelete) {
      list.push({
        width: canEdit ? "10rem" : "3rem",
        header: t("إجراءات"),
        plain: true,
        cell: (product) => <ProductRowActions product={product} actions={actions} />,
      });
    }
    return list;
  }, [canEdit, canDelete, actions]);
  return (
    <VirtualTable
      rows={products}
      columns={columns}
      rowKey={(product) => product.id}
      rowHeight={60}
      maxHeight={tableHeight}
      cellClassName="max-2xl:px-2"
      testId="products-table"
      rowTestId="product-row"
    />
  );
}

function ProductRowActions({ product, actions }: { product: Product; actions: ProductActions }) {
  return (
    <div className="flex items-center gap-1">
      {actions.canEdit ? (
        <>
          <Button size="sm" variant="soft" className="px-2.5" onClick={() => actions.onQuantity(product)}>{t("الكمية")}</Button>
          <Button size="icon-sm" variant="ghost" aria-label={t("تعديل")} onClick={() => actions.onEdit(product)}><Pencil /></Button>
        </>
      ) : null}
      {actions.canDelete && isActive(product) ? (
        <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={() => actions.onDelete(product)}>
          <Trash2 className="text-destructive" />
        </Button>
      ) : null}
    </div>
  );
}

const movementColumns = (): VirtualColumn<StockMovementRow>[] => [
  {
    width: "9rem",
    header: t("الوقت"),
    numeric: true,
    className: "text-xs text-muted-foreground",
    cell: (movement) => formatDateTime(movement.createdAt),
  },
  {
    width: "minmax(8rem,1fr)",
    header: t("المنتج"),
    plain: true,
    title: (movement) => movement.productName ?? undefined,
    cell: (movement) => <CutText text={movement.productName ?? ""} lines={2} className="font-medium" />,
  },
  {
    width: "8.5rem",
    header: t("الحركة"),
    plain: true,
    cell: (movement) => (
      <span className={cn(movementChip(movement), "max-w-full truncate whitespace-nowrap")}>{stockReasonLabel(movement.reason)}</span>
    ),
  },
  {
    width: "4.5rem",
    header: t("الكمية"),
    numeric: true,
    cell: (movement) => (
      <span className={cn("font-semibold", movement.change > 0 ? "text-emerald-400" : "text-red-400")}>{signedChange(movement.change)}</span>
    ),
  },
  {
    width: "5.5rem",
    header: t("التكلفة"),
    numeric: true,
    cell: (movement) => (movement.unitCost !== 0 ? formatMoney(movement.unitCost) : "—"),
  },
  {
    width: "minmax(5rem,0.6fr)",
    header: t("بواسطة"),
    plain: true,
    title: (movement) => movement.userName ?? undefined,
    cell: (movement) => <CutText text={movement.userName ?? "—"} />,
  },
  {
    width: "minmax(6rem,0.8fr)",
    header: t("ملاحظة"),
    plain: true,
    title: (movement) => movement.note ?? movement.refId ?? undefined,
    cell: (movement) => <CutText text={movement.note ?? movement.refId ?? ""} lines={2} className="text-xs text-muted-foreground" />,
  },
];

function MovementsTable({ movements }: { movements: readonly StockMovementRow[] }) {
  const columns = useMemo(movementColumns, []);
  return (
    <VirtualTable
      rows={movements}
      columns={columns}
      rowKey={(movement) => movement.id}
      rowHeight={56}
      maxHeight={tableHeight}
      cellClassName="max-2xl:px-2"
      testId="movements-table"
      rowTestId="movement-row"
    />
  );
}
