// Card codes: staff make batches of codes for the print shop, look through
// them, export them as pictures for printing and delete the unused rest.
import JsBarcode from "jsbarcode";
import QRCode from "qrcode";
import {
  Barcode, Download, FileSpreadsheet, FileUp, Loader2, Plus, QrCode, RefreshCw, Search, Trash2, Upload,
} from "lucide-react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useCallback, useEffect, useMemo, useRef, useState, type DragEvent, type KeyboardEvent, type ReactNode } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { ConfirmDialog, EmptyState, PageHeader, Panel, SegmentedControl } from "../shared/components";
import { formatDateTime, formatNumber } from "../shared/format";
import { saveFile } from "../shared/saveFile";
import { xlsxMimeType } from "../shared/sheetWriter";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Input, Label } from "../shared/ui/input";
import { Checkbox } from "../shared/ui/select";
import {
  afterBatchDeleted, barcodeColumnIndex, barcodePictureSize, batchNameFromFileName, canImport, codeCounts,
  collectCodes, createButtonLabel, excelColumns, excelFileName, excelRowValues, excelSheetName, exportsBarcode,
  exportsQr, extractedText, filterCodes, generatedText, importedText, isImportFile, openBatchId, previewsBarcode, previewsQr, qrColumnIndex,
  qrPictureSize, quickCounts, readCount, singleSvgFileName, zipEntries, zipFileName, maxCount, maxImportCodes, minCount,
  type CodeType, type PictureKind, type QrBatchRow, type QrCodeRow,
} from "./codesLogic";
import { spacers } from "./attendanceLogic";
import { Sentence } from "../shared/Sentence";
import { OldExcelError, oldExcelText, readSheetFile, sheetFileTypes } from "./sheetFiles";

// ---------------------------------------------------------------- pictures

interface QrModules {
  size: number;
  dark: (row: number, col: number) => boolean;
}

function qrModules(code: string, level: "L" | "H"): QrModules | null {
  try {
    const { modules } = QRCode.create(code, { errorCorrectionLevel: level });
    return { size: modules.size, dark: (row, col) => Boolean(modules.get(row, col)) };
  } catch {
    return null;
  }
}

function qrPath(modules: QrModules, margin: number): string {
  const parts: string[] = [];
  for (let row = 0; row < modules.size; row++) {
    for (let col = 0; col < modules.size; col++) {
      if (modules.dark(row, col)) parts.push(`M${col + margin} ${row + margin}h1v1h-1z`);
    }
  }
  return parts.join("");
}

/** A QR code as a standalone SVG file, quiet zone of 2 modules, level H. */
function qrSvgText(code: string): string | null {
  const modules = qrModules(code, "H");
  if (!modules) return null;
  const side = modules.size + 4;
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${side} ${side}" shape-rendering="crispEdges">` +
    `<rect width="${side}" height="${side}" fill="#ffffff"/><path fill="#000000" d="${qrPath(modules, 2)}"/></svg>`
  );
}

// The barcode generator sizes bar height and text in pixels whatever the bar
// width; growing them with the scale keeps a wide barcode in the proportions
// of the 180 × 60 place it is printed in.
function scaledBarcodeOptions(scale: number, barHeight: number, padding: number): JsBarcode.Options {
  return {
    width: scale,
    height: barHeight * scale,
    displayValue: true,
    textAlign: "center",
    fontSize: 10 * scale,
    marginTop: padding * scale,
    marginBottom: padding * scale,
    background: "#ffffff",
  };
}

/** Draws a Code 128 barcode; false when the code cannot be one (for example non-ASCII text). */
function drawBarcode(target: SVGSVGElement | HTMLCanvasElement, code: string, options: JsBarcode.Options): boolean {
  let valid = true;
  try {
    JsBarcode(target, code, { ...options, format: "CODE128", valid: (ok: boolean) => { valid = ok; } });
  } catch {
    return false;
  }
  return valid;
}

function barcodeSvgText(code: string): string | null {
  const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  if (!drawBarcode(svg, code, scaledBarcodeOptions(5, 15, 0))) return null;
  return new XMLSerializer().serializeToString(svg);
}

const svgText = (code: string, kind: PictureKind): string | null =>
  kind === "qr" ? qrSvgText(code) : barcodeSvgText(code);

async function qrPngBase64(code: string): Promise<string | null> {
  try {
    return await QRCode.toDataURL(code, { width: 1000, margin: 2, errorCorrectionLevel: "H" });
  } catch {
    return null;
  }
}

function barcodePngBase64(code: string): string | null {
  const canvas = document.createElement("canvas");
  if (!drawBarcode(canvas, code, scaledBarcodeOptions(10, 30, 2))) return null;
  return canvas.toDataURL("image/png");
}

function QrPicture({ code, size, level }: { code: string; size: number; level: "L" | "H" }) {
  const modules = useMemo(() => qrModules(code, level), [code, level]);
  if (!modules) return <span className="text-muted-foreground">—</span>;
  const side = modules.size + 2;
  return (
    <svg width={size} height={size} viewBox={`0 0 ${side} ${side}`} shapeRendering="crispEdges" aria-hidden="true">
      <rect width={side} height={side} fill="#ffffff" />
      <path fill="#000000" d={qrPath(modules, 1)} />
    </svg>
  );
}

function BarcodePicture({ code, options }: { code: string; options: JsBarcode.Options }) {
  const ref = useRef<SVGSVGElement>(null);
  const [failed, setFailed] = useState(false);
  const optionsKey = JSON.stringify(options);
  useEffect(() => {
    if (ref.current) setFailed(!drawBarcode(ref.current, code, JSON.parse(optionsKey) as JsBarcode.Options));
  }, [code, optionsKey]);
  return (
    <>
      <svg ref={ref} aria-hidden="true" className={cn("max-w-full", failed && "hidden")} />
      {failed ? <span className="text-muted-foreground">—</span> : null}
    </>
  );
}

const thumbBarcode: JsBarcode.Options = { width: 1, height: 28, margin: 0, displayValue: false, background: "#ffffff" };
const previewBarcode: JsBarcode.Options = { width: 2, height: 110, background: "#ffffff", displayValue: true };

// ---------------------------------------------------------------- workbook

async function writePrintingWorkbook(codes: readonly QrCodeRow[]): Promise<ArrayBuffer> {
  const { default: ExcelJS } = await import("exceljs");
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet(excelSheetName);
  sheet.columns = excelColumns.map((column) => ({ header: column.header, width: column.width }));
  const header = sheet.getRow(1);
  header.font = { bold: true, size: 12 };
  header.height = 25;
  for (const [index, row] of codes.entries()) {
    const sheetRow = sheet.addRow(excelRowValues(row, index + 1));
    sheetRow.height = 65;
    sheetRow.alignment = { vertical: "middle", horizontal: "center" };
    const rowIndex = index + 1; // zero-based, below the header
    if (exportsQr(row.codeFormat)) {
      const png = await qrPngBase64(row.code);
      if (png) {
        const image = workbook.addImage({ base64: png, extension: "png" });
        sheet.addImage(image, { tl: { col: qrColumnIndex, row: rowIndex }, ext: qrPictureSize, editAs: "oneCell" });
      }
    }
    if (exportsBarcode(row.codeFormat)) {
      const png = barcodePngBase64(row.code);
      if (png) {
        const image = workbook.addImage({ base64: png, extension: "png" });
        sheet.addImage(image, { tl: { col: barcodeColumnIndex, row: rowIndex }, ext: barcodePictureSize, editAs: "oneCell" });
      }
    }
  }
  return (await workbook.xlsx.writeBuffer()) as ArrayBuffer;
}

// ---------------------------------------------------------------- screen

const failed = (description: string) => toast({ title: t("خطأ"), description, variant: "destructive" });

/** A command that failed: what the screen was doing, and the command's reason in the desk's words. */
const commandFailed = (title: string, failure: unknown) =>
  toast({ title, description: failureText(failure) || undefined, variant: "destructive" });

interface Preview {
  row: QrCodeRow;
  kind: PictureKind;
}

export function CodesPage() {
  const { reload } = useData();
  const { hasPermission } = useAuth();
  // Only what the user may do is offered: making codes (a batch or an import) and deleting them.
  const canCreate = hasPermission("qr", "create");
  const canDelete = hasPermission("qr", "delete");
  const [batchName, setBatchName] = useState("");
  const [countText, setCountText] = useState("50");
  const [codeType, setCodeType] = useState<CodeType>("both");
  const [batches, setBatches] = useState<QrBatchRow[]>([]);
  const [codes, setCodes] = useState<QrCodeRow[]>([]);
  const [search, setSearch] = useState("");
  const [availableOnly, setAvailableOnly] = useState(false);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [deleting, setDeleting] = useState<QrBatchRow | null>(null);
  const [generating, setGenerating] = useState(false);

  const [importOpen, setImportOpen] = useState(false);
  const [importName, setImportName] = useState("");
  const [importFile, setImportFile] = useState("");
  const [importCodes, setImportCodes] = useState<string[]>([]);
  const [dragging, setDragging] = useState(false);
  const [importing, setImporting] = useState(false);
  const fileInput = useRef<HTMLInputElement>(null);

  const shown = useMemo(() => filterCodes(codes, search, availableOnly), [codes, search, availableOnly]);
  const counts = useMemo(() => codeCounts(codes), [codes]);
  const openBatch = openBatchId(codes);

  const loadBatches = useCallback(async () => {
    try {
      setBatches(await invokeCommand<QrBatchRow[]>("get_qr_batches"));
    } catch {
      // A failed read keeps the list as it was; the screen stays usable.
    }
  }, []);

  useEffect(() => {
    void loadBatches();
  }, [loadBatches]);

  async function generate() {
    const count = readCount(countText);
    if (count === null) {
      failed(t("اختر عدد بين 1 و 2000"));
      return;
    }
    setGenerating(true);
    try {
      const name = batchName.trim();
      const made = await invokeCommand<QrCodeRow[]>("generate_qr_codes", {
        count, batchId: name === "" ? null : name, format: codeType,
      });
      setCodes(made);
      // A blank name takes the generated id, so the next "Create" adds to the same batch.
      if (name === "" && made[0]) setBatchName(made[0].batchId);
      toast({ title: t("تم"), description: generatedText(made.length, codeType) });
      void loadBatches();
      void reload();
    } catch (failure) {
      commandFailed(t("فشل توليد QR codes"), failure);
    } finally {
      setGenerating(false);
    }
  }

  async function openSaved(batch: QrBatchRow) {
    setBatchName(batch.batchId);
    try {
      setCodes(await invokeCommand<QrCodeRow[]>("get_qr_codes_by_batch", { batchId: batch.batchId }));
    } catch (failure) {
      commandFailed(t("فشل تحميل الدفعة"), failure);
    }
  }

  async function removeBatch(batch: QrBatchRow) {
    setDeleting(null);
    try {
      await invokeCommand("delete_qr_batch", { batchId: batch.batchId });
      toast({ title: t("تم الحذف"), description: t("تم حذف الحزمة بنجاح") });
      const { clearField, clearCodes } = afterBatchDeleted(batch.batchId, batchName, codes);
      if (clearField) setBatchName("");
      if (clearCodes) setCodes([]);
      void loadBatches();
    } catch (failure) {
      commandFailed(t("فشل حذف الحزمة"), failure);
    }
  }

  async function exportExcel() {
    if (codes.length === 0) return;
    toast({ title: t("تحضير الملف"), description: t("يرجى الانتظار، يتم توليد الصور للإكسيل...") });
    const batchId = codes[0].batchId;
    try {
      const buffer = await writePrintingWorkbook(codes);
      saveFile(new Blob([buffer], { type: xlsxMimeType }), excelFileName(batchId), t("تم تصدير ملف الإكسيل مع الصور"));
    } catch {
      // The workbook writer failing is not one of the screen's worded cases; it still must not pass silently.
      failed(t("فشل تصدير ملف الإكسيل"));
    }
  }

  async function exportSvgZip() {
    if (codes.length === 0) return;
    toast({ title: t("تحضير الملف"), description: t("يرجى الانتظار، يتم توليد صور SVG...") });
    try {
      // The archive writer is fetched only when somebody asks for an archive.
      const { zipSync, strToU8 } = await import("fflate");
      const entries = zipEntries(codes, svgText);
      const files = Object.fromEntries(Object.entries(entries).map(([path, text]) => [path, strToU8(text)]));
      saveFile(new Blob([zipSync(files)], { type: "application/zip" }), zipFileName(codes[0].batchId), t("تم تصدير ملف ZIP بجميع الرموز (SVG)"));
    } catch {
      failed(t("فشل تصدير ملفات SVG"));
    }
  }

  function downloadOne(current: Preview) {
    try {
      const text = svgText(current.row.code, current.kind);
      if (!text) throw new Error("no picture");
      saveFile(new Blob([text], { type: "image/svg+xml" }), singleSvgFileName(current.row.code, current.kind), t("تم تحميل ملف SVG بنجاح"));
    } catch {
      failed(t("فشل تحميل SVG"));
    }
  }

  function openImport() {
    setImportName("");
    setImportFile("");
    setImportCodes([]);
    setDragging(false);
    setImportOpen(true);
  }

  async function readFile(file: File) {
    if (!isImportFile(file.name, file.type)) {
      failed(t("يرجى اختيار ملف Excel أو CSV (.xlsx أو .csv)"));
      return;
    }
    setImportFile(file.name);
    try {
      const found = collectCodes(await readSheetFile(file));
      setImportCodes(found);
      setImportName((current) => (current === "" ? batchNameFromFileName(file.name) : current));
      toast({ title: t("تم قراءة الملف"), description: extractedText(found.length) });
    } catch (failure) {
      failed(t(failure instanceof OldExcelError ? oldExcelText : "فشل قراءة ملف Excel"));
    }
  }

  async function runImport() {
    if (importCodes.length === 0) {
      failed(t("لا يوجد رموز للاستيراد"));
      return;
    }
    if (importCodes.length > maxImportCodes) {
      failed(t("عدد الأكواد كبير: الحد الأقصى 5000 كود في الدفعة الواحدة"));
      return;
    }
    const name = importName.trim();
    if (name === "") {
      failed(t("يرجى تسمية المجموعة"));
      return;
    }
    setImporting(true);
    try {
      // The codes read are registered as they are: they are already printed on the cards.
      const made = await invokeCommand<QrCodeRow[]>("generate_qr_codes", {
        count: importCodes.length, batchId: name, format: codeType, codes: importCodes,
      });
      setCodes(made);
      setBatchName(name);
      toast({ title: t("تم الاستيراد بنجاح"), description: importedText(made.length, name) });
      void loadBatches();
      void reload();
      setImportOpen(false);
      setImportCodes([]);
      setImportFile("");
      setImportName("");
    } catch (failure) {
      commandFailed(t("فشل استيراد الرموز"), failure);
    } finally {
      setImporting(false);
    }
  }

  function onDrop(event: DragEvent<HTMLDivElement>) {
    event.preventDefault();
    setDragging(false);
    const file = event.dataTransfer.files?.[0];
    if (file) void readFile(file);
  }

  const activateOnEnter = (action: () => void) => (event: KeyboardEvent) => {
    if (event.key === "Enter") {
      event.preventDefault();
      action();
    }
  };

  const createLabel = createButtonLabel(countText);

  const typeOptions = [
    { value: "both", label: t("QR + باركود") },
    { value: "qr", label: t("QR بس") },
    { value: "barcode", label: t("باركود بس") },
  ];

  return (
    <div className="mx-auto max-w-[1500px]">
      <PageHeader
        icon={QrCode}
        title={t("الأكواد والكروت")}
        description={t("اعمل دفعة أكواد للكروت واطبعها — كل كود بيترّبط بعضو أول ما يتسجل")}
        actions={
          canCreate ? (
            <Button variant="outline" onClick={openImport}>
              <FileUp />
              {t("استيراد من Excel")}
            </Button>
          ) : null
        }
      />

      <div className="grid gap-4 2xl:grid-cols-[320px_minmax(0,1fr)]">
        <div className="flex flex-col gap-4">
          {canCreate ? (
            <Panel title={t("دفعة جديدة")} icon={Plus}>
              <div className="flex flex-col gap-4">
                <div className="flex flex-col gap-1.5">
                  <Label htmlFor="codes-batch-name">{t("اسم الدفعة (اختياري)")}</Label>
                  <Input
                    id="codes-batch-name"
                    value={batchName}
                    placeholder={t("مثلاً: كروت نوفمبر")}
                    onChange={(event) => setBatchName(event.target.value)}
                  />
                  <p className="text-[11px] text-muted-foreground">{t("لو كتبت اسم دفعة موجودة، الأكواد الجديدة هتتضاف عليها")}</p>
                </div>
                <div className="flex flex-col gap-1.5">
                  <Label htmlFor="codes-count">{t("العدد")}</Label>
                  <Input
                    id="codes-count"
                    type="number"
                    dir="ltr"
                    min={minCount}
                    max={maxCount}
                    value={countText}
                    onChange={(event) => setCountText(event.target.value)}
                  />
                  <div className="grid grid-cols-4 gap-1.5">
                    {quickCounts.map((quick) => (
                      <Button
                        key={quick}
                        size="sm"
                        variant={countText === String(quick) ? "soft" : "outline"}
                        aria-pressed={countText === String(quick)}
                        onClick={() => setCountText(String(quick))}
                      >
                        <span className="num">{quick}</span>
                      </Button>
                    ))}
                  </div>
                </div>
                <div className="flex flex-col gap-1.5">
                  <span className="field-label">{t("نوع الكود")}</span>
                  <SegmentedControl
                    className="grid w-full grid-cols-3"
                    value={codeType}
                    onChange={(value) => setCodeType(value as CodeType)}
                    options={typeOptions}
                  />
                </div>
                <Button onClick={() => void generate()} disabled={generating} data-testid="codes-create">
                  {generating ? <Loader2 className="animate-spin" /> : <Plus />}
                  <span>
                    <Sentence text={createLabel.sentence} pieces={{ count: <span className="num">{createLabel.count}</span> }} />
                  </span>
                </Button>
              </div>
            </Panel>
          ) : (
            <p className="flex items-start gap-2 rounded-xl border bg-muted/30 p-3 text-sm text-muted-foreground" data-testid="codes-create-refused">
              <Plus className="mt-0.5 h-4 w-4 shrink-0" />
              {t("عمل أكواد جديدة محتاج صلاحية إنشاء الأكواد — اطلبها من المدير")}
            </p>
          )}

          <Panel
            title={t("الدفعات المحفوظة")}
            icon={FileSpreadsheet}
            bodyClassName="p-2"
            actions={
              <Button size="icon-sm" variant="ghost" aria-label={t("تحديث")} title={t("تحديث")} onClick={() => void loadBatches()}>
                <RefreshCw />
              </Button>
            }
          >
            {batches.length === 0 ? (
              <EmptyState
                icon={QrCode}
                title={t("لسه مفيش دفعات")}
                description={canCreate ? t("اعمل أول دفعة من فوق") : t("اطلب من المدير يعمل أول دفعة")}
              />
            ) : (
              <ul className="flex max-h-[420px] flex-col gap-1 overflow-y-auto" data-testid="codes-batches">
                {batches.map((batch) => {
                  const Icon = batch.codeFormat === "barcode" ? Barcode : QrCode;
                  const open = batch.batchId === openBatch;
                  return (
                    <li
                      key={batch.batchId}
                      data-testid="codes-batch"
                      onClick={() => void openSaved(batch)}
                      className={cn(
                        "group flex cursor-pointer items-center gap-2 rounded-xl px-3 py-1.5 transition-colors hover:bg-accent",
                        open && "bg-primary/10 ring-1 ring-inset ring-primary/30",
                      )}
                    >
                      <button
                        type="button"
                        aria-current={open ? "true" : undefined}
                        className="flex min-w-0 flex-1 items-center gap-3 rounded-lg py-1 text-start"
                      >
                        <Icon className="h-4 w-4 shrink-0 text-primary" />
                        <span className="min-w-0 flex-1">
                          <span dir="auto" className="block truncate text-match-parent text-sm font-medium">{batch.batchId}</span>
                          <span className="block text-[11px] text-muted-foreground">{formatDateTime(batch.createdAt)}</span>
                        </span>
                        <span className="chip-muted num" data-testid="codes-batch-count">{formatNumber(batch.count)}</span>
                      </button>
                      {canDelete ? (
                        <Button
                          size="icon-sm"
                          variant="ghost"
                          aria-label={t("حذف دفعة {batchId}", { batchId: batch.batchId })}
                          className="opacity-0 focus-visible:opacity-100 group-hover:opacity-100 group-focus-within:opacity-100"
                          onClick={(event) => {
                            event.stopPropagation();
                            setDeleting(batch);
                          }}
                        >
                          <Trash2 className="text-destructive" />
                        </Button>
                      ) : null}
                    </li>
                  );
                })}
              </ul>
            )}
          </Panel>
        </div>

        <Panel
          title={openBatch !== null ? t("دفعة: {batchId}", { batchId: openBatch }) : t("الأكواد")}
          icon={QrCode}
          actions={
            codes.length > 0 ? (
              <>
                <Button size="sm" variant="outline" onClick={exportSvgZip}>
                  <Download />
                  {t("صور SVG")}
                </Button>
                <Button size="sm" onClick={() => void exportExcel()}>
                  <FileSpreadsheet />
                  {t("Excel للطباعة")}
                </Button>
              </>
            ) : null
          }
        >
          {codes.length === 0 ? (
            <EmptyState
              icon={QrCode}
              title={t("اختار دفعة أو اعمل دفعة جديدة")}
              description={t("الأكواد هتظهر هنا مع معاينة QR والباركود، وتقدر تصدّرها Excel بالصور جاهزة للطباعة")}
            />
          ) : (
            <div className="flex flex-col gap-3">
              <div className="flex flex-wrap items-center gap-2 text-sm" data-testid="codes-summary">
                <span className="chip-info">{t("الإجمالي")}: <span className="num">{formatNumber(counts.total)}</span></span>
                <span className="chip-warning">{t("مرتبط بأعضاء")}: <span className="num">{formatNumber(counts.linked)}</span></span>
                <span className="chip-success">{t("متاح")}: <span className="num">{formatNumber(counts.available)}</span></span>
                <label className="ms-auto flex items-center gap-2 text-xs">
                  <Checkbox checked={availableOnly} onCheckedChange={(value) => setAvailableOnly(value === true)} />
                  {t("المتاح بس")}
                </label>
                <div className="relative w-56">
                  <Search className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
                  <Input
                    asciiDigits
                    value={search}
                    placeholder={t("ابحث بالكود")}
                    aria-label={t("ابحث بالكود")}
                    className="h-9 ps-9"
                    onChange={(event) => setSearch(event.target.value)}
                  />
                </div>
              </div>
              <CodesTable rows={shown} onPreview={setPreview} />
            </div>
          )}
        </Panel>
      </div>

      <Dialog open={preview !== null} onOpenChange={(open) => { if (!open) setPreview(null); }}>
        <DialogContent className="max-w-md">
          {preview ? (
            <>
              <DialogHeader>
                <DialogTitle>{preview.kind === "qr" ? t("كود QR") : t("باركود")}</DialogTitle>
                <DialogDescription>{t("امسحه من الماسح في صفحة تسجيل الدخول للتجربة")}</DialogDescription>
              </DialogHeader>
              <div className="flex justify-center rounded-xl bg-white p-4">
                {preview.kind === "qr" ? (
                  <QrPicture code={preview.row.code} size={220} level="H" />
                ) : (
                  <BarcodePicture code={preview.row.code} options={previewBarcode} />
                )}
              </div>
              <div className="text-center">
                <div dir="ltr" className="font-mono text-2xl font-bold">{preview.row.code}</div>
                <div dir="auto" className="text-xs text-muted-foreground">{preview.row.batchId}</div>
              </div>
              <DialogFooter>
                <Button onClick={() => downloadOne(preview)}>
                  <Download />
                  {t("تحميل SVG")}
                </Button>
                <Button variant="outline" onClick={() => setPreview(null)}>{t("إغلاق")}</Button>
              </DialogFooter>
            </>
          ) : null}
        </DialogContent>
      </Dialog>

      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => { if (!open) setDeleting(null); }}
        title={t("حذف دفعة {v0}؟", { v0: deleting?.batchId ?? "" })}
        description={t("الأكواد اللي مش مرتبطة بأعضاء هتتمسح. الأعضاء اللي معاهم كروت من الدفعة دي مش هيتأثروا.")}
        confirmText={t("حذف")}
        destructive
        onConfirm={() => {
          if (deleting) void removeBatch(deleting);
        }}
      />

      <Dialog open={importOpen} onOpenChange={setImportOpen}>
        <DialogContent className="max-w-lg">
          <DialogHeader>
            <DialogTitle>{t("استيراد أكواد من Excel")}</DialogTitle>
            <DialogDescription>{t("البرنامج بيقرا العمود التاني (B) ويعمل نفس عدد الأكواد في دفعة باسم تختاره")}</DialogDescription>
          </DialogHeader>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="codes-import-name">{t("اسم الدفعة *")}</Label>
            <Input
              id="codes-import-name"
              value={importName}
              placeholder={t("مثلاً: كروت المطبعة - مارس")}
              onChange={(event) => setImportName(event.target.value)}
            />
          </div>
          <div
            role="button"
            tabIndex={0}
            data-testid="codes-drop-zone"
            onClick={() => fileInput.current?.click()}
            onKeyDown={activateOnEnter(() => fileInput.current?.click())}
            onDragOver={(event) => {
              event.preventDefault();
              setDragging(true);
            }}
            onDragLeave={() => setDragging(false)}
            onDrop={onDrop}
            className={cn(
              "flex cursor-pointer flex-col items-center gap-1.5 rounded-xl border-2 border-dashed p-6 text-center transition-colors",
              dragging ? "border-primary bg-primary/10" : "hover:border-primary/50",
            )}
          >
            <Upload className="h-6 w-6 text-primary" />
            {importFile ? (
              <>
                <div dir="auto" className="text-sm font-medium">{importFile}</div>
                <div className="text-xs text-muted-foreground">{t("اضغط لاختيار ملف تاني")}</div>
              </>
            ) : (
              <>
                <div className="text-sm">{t("اسحب ملف Excel هنا أو اضغط للاختيار")}</div>
                <div className="text-xs text-muted-foreground">{t("xlsx أو csv")}</div>
              </>
            )}
            <input
              ref={fileInput}
              type="file"
              accept={sheetFileTypes}
              className="hidden"
              data-testid="codes-file-input"
              onChange={(event) => {
                const file = event.target.files?.[0];
                event.target.value = "";
                if (file) void readFile(file);
              }}
            />
          </div>
          {importCodes.length > 0 ? (
            <div>
              <div className="mb-1.5 text-sm font-medium">
                {t("الأكواد اللي اتقرت")} <span className="num chip-muted">{formatNumber(importCodes.length)}</span>
              </div>
              <ReadCodesList codes={importCodes} />
            </div>
          ) : null}
          <DialogFooter>
            <Button onClick={() => void runImport()} disabled={!canImport(importCodes, importName, importing)}>
              {importing ? <Loader2 className="animate-spin" /> : <Upload />}
              {t("استيراد")}
              {importCodes.length > 0 ? <span className="num">({formatNumber(importCodes.length)})</span> : null}
            </Button>
            <Button variant="outline" onClick={() => setImportOpen(false)}>{t("إلغاء")}</Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </div>
  );
}

// A batch can hold thousands of codes, each row with two drawn pictures: only
// the rows in view (and a few around them) are drawn. Every row has the same
// height, so none is measured: measuring each new row while scrolling makes the
// browser lay the table out again for every one.
const tableRowHeight = 48;

const CodesTable = memo(function CodesTable({
  rows, onPreview,
}: { rows: readonly QrCodeRow[]; onPreview: (preview: Preview) => void }) {
  const scroll = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroll.current,
    estimateSize: () => tableRowHeight,
    overscan: 10,
    getItemKey: (index) => rows[index].code,
  });
  const items = virtualizer.getVirtualItems();
  const [before, after] = spacers(items, virtualizer.getTotalSize());
  return (
    <div className="max-h-[640px] overflow-auto rounded-xl border" ref={scroll}>
      <table className="w-full text-sm" data-testid="codes-table">
        <thead className="sticky top-0 z-10 bg-card">
          <tr className="border-b text-xs text-muted-foreground">
            <th className="px-3 py-2 text-start font-medium">#</th>
            <th className="px-3 py-2 text-start font-medium">{t("كود")}</th>
            <th className="px-3 py-2 text-start font-medium">QR</th>
            <th className="px-3 py-2 text-start font-medium">{t("باركود")}</th>
            <th className="px-3 py-2 text-start font-medium">{t("اتعمل")}</th>
            <th className="px-3 py-2 text-start font-medium">{t("الحالة")}</th>
          </tr>
        </thead>
        <tbody>
          {before > 0 ? <tr aria-hidden="true" style={{ height: before }} /> : null}
          {items.map((item) => (
            <CodeRow key={item.key} row={rows[item.index]} position={item.index + 1} onPreview={onPreview} />
          ))}
          {after > 0 ? <tr aria-hidden="true" style={{ height: after }} /> : null}
        </tbody>
      </table>
      {rows.length === 0 ? (
        <p className="py-10 text-center text-sm text-muted-foreground">{t("مفيش أكواد بالبحث ده")}</p>
      ) : null}
    </div>
  );
});

// A row already drawn keeps its pictures while the table scrolls past it.
const CodeRow = memo(function CodeRow({
  row, position, onPreview,
}: { row: QrCodeRow; position: number; onPreview: (preview: Preview) => void }) {
  return (
    <tr className="border-b last:border-b-0" style={{ height: tableRowHeight }} data-testid="codes-row">
      <td className="num px-3 py-1.5 text-muted-foreground">{formatNumber(position)}</td>
      <td dir="ltr" className="px-3 py-1.5 text-match-parent font-mono">{row.code}</td>
      <PreviewCell
        shown={previewsQr(row.codeFormat)}
        label={t("معاينة QR {code}", { code: row.code })}
        className="rounded bg-white p-0.5"
        onOpen={() => onPreview({ row, kind: "qr" })}
      >
        <QrPicture code={row.code} size={32} level="L" />
      </PreviewCell>
      <PreviewCell
        shown={previewsBarcode(row.codeFormat)}
        label={t("معاينة باركود {code}", { code: row.code })}
        className="flex h-9 max-w-[160px] items-center rounded bg-white p-0.5"
        onOpen={() => onPreview({ row, kind: "barcode" })}
      >
        <BarcodePicture code={row.code} options={thumbBarcode} />
      </PreviewCell>
      <td className="whitespace-nowrap px-3 py-1.5 text-xs text-muted-foreground">{formatDateTime(row.createdAt)}</td>
      <td className="px-3 py-1.5">
        {row.assignedMemberId ? (
          <span className="chip-warning">{t("مرتبط بعضو")}</span>
        ) : (
          <span className="chip-success">{t("متاح")}</span>
        )}
      </td>
    </tr>
  );
});

function PreviewCell({
  shown, label, className, onOpen, children,
}: { shown: boolean; label: string; className: string; onOpen: () => void; children: ReactNode }) {
  return (
    <td className="px-3 py-1.5">
      {shown ? (
        <button type="button" aria-label={label} className={className} onClick={onOpen}>
          {children}
        </button>
      ) : "—"}
    </td>
  );
}

const readRowHeight = 20;

function ReadCodesList({ codes }: { codes: readonly string[] }) {
  const scroll = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: codes.length,
    getScrollElement: () => scroll.current,
    estimateSize: () => readRowHeight,
    overscan: 8,
  });
  return (
    <div ref={scroll} className="h-40 overflow-y-auto rounded-xl border p-2 font-mono text-xs" dir="ltr" data-testid="codes-read">
      <ol className="relative" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => (
          <li
            key={item.key}
            className="absolute inset-x-0 flex gap-3"
            style={{ top: item.start, height: readRowHeight }}
          >
            <span className="w-10 text-muted-foreground">{item.index + 1}</span>
            <span className="truncate">{codes[item.index]}</span>
          </li>
        ))}
      </ol>
    </div>
  );
}
