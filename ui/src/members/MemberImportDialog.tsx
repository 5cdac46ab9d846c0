// Importing members from a spreadsheet: the file is read here, its columns
// matched to the member's fields (the user can correct each), every row shown
// as ready, duplicate or incomplete, and only the ready rows are sent.
import { CheckCircle2, Download, FileSpreadsheet, Loader2, Upload } from "lucide-react";
import { useMemo, useRef, useState } from "react";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { isEnglish, t } from "../lib/i18n";
import { exportExcel } from "../shared/exportExcel";
import { formatNumber } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Switch } from "../shared/ui/controls";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import {
  canSend, convertRows, detectMapping, fieldLabel, importFields, notPresent, previewRows, readyRows, sheetTable, statusCounts,
  templateHeaders, templateRow, type ConvertedRow, type FieldKey, type Mapping, type SheetTable,
} from "./memberImportLogic";
import { OldExcelError, oldExcelText, readSheetFile, sheetFileTypes } from "./sheetFiles";

interface ImportResult {
  imported: number;
  skipped: Array<[string, string]>;
}

interface MemberImportDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onDone: () => void;
}

export function MemberImportDialog({ open, onOpenChange, onDone }: MemberImportDialogProps) {
  const { members } = useData();
  const [fileName, setFileName] = useState("");
  const [table, setTable] = useState<SheetTable | null>(null);
  const [mapping, setMapping] = useState<Mapping | null>(null);
  // Off whenever the members screen opens; then as the user last left it.
  const [recordPayments, setRecordPayments] = useState(false);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<ImportResult | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  const knownPhones = useMemo(() => members.map((member) => member.phoneNumber ?? ""), [members]);
  const converted = useMemo(
    () => (table && mapping ? convertRows(table.rows, mapping, knownPhones) : []),
    [table, mapping, knownPhones],
  );
  const counts = useMemo(() => statusCounts(converted), [converted]);

  function clear() {
    setFileName("");
    setTable(null);
    setMapping(null);
    setResult(null);
  }

  function changeOpen(next: boolean) {
    if (!next) clear();
    onOpenChange(next);
  }

  async function readFile(file: File) {
    let sheets;
    try {
      sheets = await readSheetFile(file);
    } catch (failure) {
      // Only the old format is worth a word; any other unreadable file leaves the dialog as it was.
      if (failure instanceof OldExcelError) toast({ title: t(oldExcelText), variant: "destructive" });
      return;
    }
    const read = sheets[0] ? sheetTable(sheets[0]) : null;
    if (!read) {
      toast({ title: t("الملف فاضي"), variant: "destructive" });
      return;
    }
    setFileName(file.name);
    setTable(read);
    setMapping(detectMapping(read.headers));
    setResult(null);
  }

  async function send() {
    if (!mapping || !canSend(converted, mapping, busy)) return;
    setBusy(true);
    try {
      const answer = await invokeCommand<ImportResult>("import_members", { rows: readyRows(converted), recordPayments });
      setResult(answer);
      toast({
        title: answer.imported === 1 ? t("تم استيراد عضو واحد ✅") : t("تم استيراد {imported} عضو ✅", { imported: answer.imported }),
      });
      onDone();
    } catch (failure) {
      toast({ title: t("تعذر الاستيراد"), description: failure instanceof Error ? failure.message : String(failure), variant: "destructive" });
    } finally {
      setBusy(false);
    }
  }

  async function downloadTemplate() {
    const english = isEnglish();
    const row = templateRow(english);
    const columns = templateHeaders.map((header, i) => ({
      header: english ? header.en : header.ar,
      value: (values: typeof row) => values[i],
    }));
    try {
      await exportExcel([row], columns, t("نموذج-استيراد-الأعضاء"), t("الأعضاء"));
    } catch {
      // The writer failing leaves nothing to download; the dialog stays as it is.
    }
  }

  return (
    <Dialog open={open} onOpenChange={changeOpen}>
      <DialogContent className="max-h-[92vh] max-w-5xl overflow-y-auto" data-testid="member-import-dialog">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <FileSpreadsheet className="h-5 w-5 text-primary" />
            {t("استيراد أعضاء من Excel")}
          </DialogTitle>
          <DialogDescription className="sr-only">{t("اختار ملف Excel أو CSV")}</DialogDescription>
        </DialogHeader>

        <input
          ref={fileInput}
          type="file"
          accept={sheetFileTypes}
          className="hidden"
          data-testid="member-import-file"
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = "";
            if (file) void readFile(file);
          }}
        />

        {result ? (
          <ResultView result={result} onClose={() => changeOpen(false)} />
        ) : table && mapping ? (
          <div className="flex flex-col gap-4">
            <div className="flex flex-wrap items-center gap-2 text-sm" data-testid="member-import-status">
              <span dir="auto" className="font-medium">{fileName}</span>
              <span className="chip-success">{t("{ok} جاهز", { ok: counts.ok })}</span>
              {counts.dup > 0 ? <span className="chip-warning">{t("{dup} مكرر (هيتخطى)", { dup: counts.dup })}</span> : null}
              {counts.bad > 0 ? <span className="chip-danger">{t("{bad} ناقص اسم/رقم", { bad: counts.bad })}</span> : null}
              {counts.refused > 0 ? (
                <span className="chip-danger" data-testid="member-import-refused">
                  {t("{refused} مش هيتقبل — صلّحه في الملف", { refused: counts.refused })}
                </span>
              ) : null}
              <Button size="sm" variant="ghost" className="ms-auto" onClick={clear}>
                <Upload />
                {t("ملف تاني")}
              </Button>
            </div>
            <MappingGrid headers={table.headers} mapping={mapping} onChange={setMapping} />
            <PreviewTable rows={converted} />
            <label className="flex items-start gap-3 rounded-xl border p-3">
              <Switch checked={recordPayments} onCheckedChange={setRecordPayments} aria-label={t("سجّل المبالغ المدفوعة في خزنة النهارده")} />
              <span className="flex flex-col gap-0.5">
                <span className="text-sm font-medium">{t("سجّل المبالغ المدفوعة في خزنة النهارده")}</span>
                <span className="text-xs text-muted-foreground">
                  {t("اقفلها لو دي بيانات قديمة اتحصّلت قبل كده (عشان الجرد ما يتلخبطش)")}
                </span>
              </span>
            </label>
            <Button onClick={() => void send()} disabled={!canSend(converted, mapping, busy)} data-testid="member-import-send">
              {busy ? <Loader2 className="animate-spin" /> : <Upload />}
              {counts.ok === 1 ? t("استيراد عضو واحد") : t("استيراد {ok} عضو", { ok: counts.ok })}
            </Button>
          </div>
        ) : (
          <div className="flex flex-col gap-3">
            <button
              type="button"
              data-testid="member-import-choose"
              onClick={() => fileInput.current?.click()}
              className="flex flex-col items-center gap-2 rounded-2xl border-2 border-dashed p-10 text-center transition-colors hover:border-primary/50 hover:bg-accent/40"
            >
              <Upload className="h-8 w-8 text-primary" />
              <span className="font-medium">{t("اختار ملف Excel أو CSV")}</span>
              <span className="text-xs text-muted-foreground">{t("أول صف لازم يكون عناوين الأعمدة — هنتعرف عليها تلقائيًا")}</span>
            </button>
            <Button variant="outline" className="self-start" onClick={() => void downloadTemplate()}>
              <Download />
              {t("تحميل نموذج جاهز")}
            </Button>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}

function MappingGrid({ headers, mapping, onChange }: { headers: readonly string[]; mapping: Mapping; onChange: (next: Mapping) => void }) {
  const choose = (key: FieldKey, value: string) => onChange({ ...mapping, [key]: value });
  return (
    <div className="grid gap-3 sm:grid-cols-3 lg:grid-cols-4" data-testid="member-import-mapping">
      {importFields.map((field) => {
        const name = fieldLabel(field, isEnglish());
        const label = field.required ? `${name} *` : name;
        const missing = field.required && mapping[field.key] === notPresent;
        return (
          <div key={field.key} className="flex flex-col gap-1">
            <span className="field-label">{label}</span>
            <Select value={mapping[field.key]} onValueChange={(value) => choose(field.key, value)}>
              <SelectTrigger aria-label={label} className={cn("h-9", missing && "border-destructive ring-1 ring-destructive")}>
                <SelectValue />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={notPresent}>{t("— غير موجود —")}</SelectItem>
                {headers.map((header, i) => (
                  <SelectItem key={i} value={String(i)}>
                    {header === "" ? t("عمود {v0}", { v0: i + 1 }) : header}
                  </SelectItem>
                ))}
              </SelectContent>
            </Select>
          </div>
        );
      })}
    </div>
  );
}

function PreviewTable({ rows }: { rows: readonly ConvertedRow[] }) {
  const amount = (value: number | undefined, absent: string) => (value === undefined ? absent : formatNumber(value));
  return (
    <div className="max-h-80 overflow-auto rounded-xl border">
      <table className="w-full text-sm" data-testid="member-import-preview">
        <thead className="sticky top-0 z-10 bg-card">
          <tr className="border-b text-xs text-muted-foreground">
            {["الحالة", "الاسم", "الموبايل", "من", "إلى", "السعر", "المدفوع", "الباقة"].map((heading) => (
              <th key={heading} className="px-3 py-2 text-start font-medium">{t(heading)}</th>
            ))}
          </tr>
        </thead>
        <tbody>
          {previewRows(rows).map(({ row, status, reason }, i) => (
            <tr key={i} className="border-b last:border-b-0" data-testid="member-import-row" data-status={status}>
              <td className="px-3 py-1.5">
                {status === "ok" ? (
                  <span className="chip-success">✓</span>
                ) : status === "dup" ? (
                  <span className="chip-warning">{t("مكرر")}</span>
                ) : status === "refused" ? (
                  <span className="chip-danger inline-block max-w-56 whitespace-normal" data-testid="member-import-reason">{reason}</span>
                ) : (
                  <span className="chip-danger">{t("ناقص")}</span>
                )}
              </td>
              <td className="px-3 py-1.5 text-start"><bdi>{row.fullName}</bdi></td>
              <td dir="ltr" className="num px-3 py-1.5 text-match-parent">{row.phone}</td>
              <td className="num whitespace-nowrap px-3 py-1.5">{row.startDate ?? t("اليوم")}</td>
              <td className="num whitespace-nowrap px-3 py-1.5">{row.endDate ?? t("حسب الباقة")}</td>
              {/* A negative amount keeps its minus in front in either direction. */}
              <td className="num px-3 py-1.5"><bdi dir="ltr">{amount(row.price, "—")}</bdi></td>
              <td className="num px-3 py-1.5"><bdi dir="ltr">{amount(row.paid, t("كامل"))}</bdi></td>
              <td className="px-3 py-1.5 text-start"><bdi>{row.packageName ?? "—"}</bdi></td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function ResultView({ result, onClose }: { result: ImportResult; onClose: () => void }) {
  return (
    <div className="flex flex-col items-center gap-4 py-4 text-center" data-testid="member-import-result">
      <div className="flex h-16 w-16 items-center justify-center rounded-full bg-[#10b981]/15">
        <CheckCircle2 className="h-9 w-9 text-emerald-400" />
      </div>
      <div className="text-lg font-semibold">{result.imported === 1 ? t("تم استيراد عضو واحد") : t("تم استيراد {imported} عضو", { imported: result.imported })}</div>
      {result.skipped.length > 0 ? (
        <ul className="max-h-60 w-full overflow-y-auto rounded-xl border p-2 text-sm" data-testid="member-import-skipped">
          {result.skipped.map(([label, reason], i) => (
            <li key={i} className="flex items-center justify-between gap-3 border-b py-1.5 last:border-b-0">
              <span dir="auto" className="text-match-parent">{label}</span>
              <span className="text-xs text-muted-foreground">{reason}</span>
            </li>
          ))}
        </ul>
      ) : null}
      <Button onClick={onClose}>{t("تم")}</Button>
    </div>
  );
}
