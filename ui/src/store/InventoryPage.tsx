// The store's stock: the product list with its figures, quantity changes, the product form,
// archiving and deleting, and every stock movement of the last 60 days.
import { AlertTriangle, Boxes, History, PackageX, Pencil, Plus, Trash2, Warehouse } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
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

const headCell = "px-3 py-3 text-start font-medium";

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

  const figures = inventoryFigures(products);
  const listed = listedProducts(products, filter, search);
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
              <div className="overflow-x-auto">
                <table className="w-full text-sm" data-testid="products-table">
                  <thead>
                    <tr className="border-b text-xs text-muted-foreground">
                      <th className="px-4 py-3 text-start font-medium">{t("المنتج")}</th>
                      <th className={headCell}>{t("التكلفة")}</th>
                      <th className={headCell}>{t("سعر البيع")}</th>
                      <th className={headCell}>{t("الهامش")}</th>
                      <th className={headCell}>{t("المخزون")}</th>
                      <th className={headCell}>{t("اتباع (30 يوم)")}</th>
                      {canEdit || canDelete ? <th className={headCell}>{t("إجراءات")}</th> : null}
                    </tr>
                  </thead>
                  <tbody>
                    {listed.map((product) => (
                      <ProductRow
                        key={product.id}
                        product={product}
                        canEdit={canEdit}
                        canDelete={canDelete}
                        onQuantity={() => setCounting(product)}
                        onEdit={() => setEditing({ ...product })}
                        onDelete={() => setDeleting(product)}
                      />
                    ))}
                  </tbody>
                </table>
              </div>
            )}
          </Panel>
        </TabsContent>

        <TabsContent value="movements">
          <Panel bodyClassName="p-0">
            {movements.length === 0 ? (
              <EmptyState icon={History} title={t("مفيش حركات")} />
            ) : (
              <div className="overflow-x-auto">
                <table className="w-full text-sm" data-testid="movements-table">
                  <thead>
                    <tr className="border-b text-xs text-muted-foreground">
                      <th className="px-4 py-3 text-start font-medium">{t("الوقت")}</th>
                      <th className={headCell}>{t("المنتج")}</th>
                      <th className={headCell}>{t("الحركة")}</th>
                      <th className={headCell}>{t("الكمية")}</th>
                      <th className={headCell}>{t("التكلفة")}</th>
                      <th className={headCell}>{t("بواسطة")}</th>
                      <th className={headCell}>{t("ملاحظة")}</th>
                    </tr>
                  </thead>
                  <tbody>
                    {movements.map((movement) => (
                      <tr key={movement.id} className="border-b last:border-b-0" data-testid="movement-row">
                        <td className="num whitespace-nowrap px-4 py-3 text-xs text-muted-foreground">{formatDateTime(movement.createdAt)}</td>
                        <td className="px-3 py-3 font-medium"><bdi>{movement.productName ?? ""}</bdi></td>
                        <td className="px-3 py-3">
                          <span className={cn(movementChip(movement), "whitespace-nowrap")}>{stockReasonLabel(movement.reason)}</span>
                        </td>
                        <td className={cn("num px-3 py-3 font-semibold", movement.change > 0 ? "text-emerald-400" : "text-red-400")}>
                          {signedChange(movement.change)}
                        </td>
                        <td className="num whitespace-nowrap px-3 py-3">{movement.unitCost !== 0 ? formatMoney(movement.unitCost) : "—"}</td>
                        <td className="whitespace-nowrap px-3 py-3"><bdi>{movement.userName ?? "—"}</bdi></td>
                        <td className="max-w-[11rem] break-all px-3 py-3 text-xs text-muted-foreground"><bdi>{movement.note ?? movement.refId ?? ""}</bdi></td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </div>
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

function ProductRow({
  product, canEdit, canDelete, onQuantity, onEdit, onDelete,
}: {
  product: Product; canEdit: boolean; canDelete: boolean;
  onQuantity: () => void; onEdit: () => void; onDelete: () => void;
}) {
  const margin = marginCell(product);
  const days = lastsDays(product);
  return (
    <tr className="border-b last:border-b-0" data-testid="product-row">
      <td className="min-w-[12rem] px-4 py-3">
        <div className="font-medium"><bdi>{product.name}</bdi></div>
        <div className="mt-0.5 text-xs text-muted-foreground">
          <bdi>{product.category || t("عام")}</bdi>
          {product.barcode ? <> • <bdi dir="ltr" className="num">{product.barcode}</bdi></> : null}
        </div>
      </td>
      <td className="num whitespace-nowrap px-3 py-3">{formatMoney(product.costPrice ?? 0)}</td>
      <td className="num whitespace-nowrap px-3 py-3">{formatMoney(product.price)}</td>
      <td className={cn("num whitespace-nowrap px-3 py-3 font-semibold", textOf[margin.tone])} data-testid="product-margin-cell">{margin.text}</td>
      <td className="px-3 py-3">
        <span className={cn(chipOf[stockTone(product)], "num")} data-testid="product-stock">{formatNumber(product.stockQuantity)}</span>
        {days !== null ? (
          <div className="mt-1 whitespace-nowrap text-[11px] text-amber-400">{t("يكفي ~{days} يوم", { days })}</div>
        ) : null}
      </td>
      <td className="num px-3 py-3">{formatNumber(product.sold30d ?? 0)}</td>
      {canEdit || canDelete ? (
        <td className="px-3 py-2">
          <div className="flex items-center gap-1">
            {canEdit ? (
              <>
                <Button size="sm" variant="soft" onClick={onQuantity}>{t("الكمية")}</Button>
                <Button size="icon-sm" variant="ghost" aria-label={t("تعديل")} onClick={onEdit}><Pencil /></Button>
              </>
            ) : null}
            {canDelete && isActive(product) ? (
              <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={onDelete}>
                <Trash2 className="text-destructive" />
              </Button>
            ) : null}
          </div>
        </td>
      ) : null}
    </tr>
  );
}
