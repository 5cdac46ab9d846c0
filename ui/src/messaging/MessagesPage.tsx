// The WhatsApp messages page: today's messages, quick campaigns, templates and the send log.
import { Dumbbell, FileText, Megaphone, MessageCircle, Pencil, Plus, Search, Send, Trash2 } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { failureText, invokeCommand } from "../lib/commands";
import { cn } from "../lib/cn";
import { t, textDirection } from "../lib/i18n";
import { LazyComposer } from "../members/LazyComposer";
import { Sentence } from "../shared/Sentence";
import { ConfirmDialog, EmptyState, PageHeader } from "../shared/components";
import { formatDateTime } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../shared/ui/controls";
import { Input } from "../shared/ui/input";
import { VirtualTable, type VirtualColumn } from "../shared/VirtualTable";
import { campaignHint, quickCampaigns } from "./campaigns";
import { categoryEmoji, categoryLabel, templateCategories } from "./categories";
import { useComposerRequest, type ComposerRequest } from "./composerRequest";
import { allCategories, sentTodayCount, shownTemplates } from "./messagesPageLogic";
import { TemplateEditorDialog, newTemplateDraft, type TemplateDraft } from "./TemplateEditorDialog";
import { TodaysMessagesPanel } from "./TodaysMessagesPanel";
import { pendingCount, useTodaysMessages } from "./todaysMessages";
import type { MessageLogRow, Template } from "./types";

const logLimit = 500;

function useMessagesData() {
  const [templates, setTemplates] = useState<Template[]>([]);
  const [logs, setLogs] = useState<MessageLogRow[]>([]);
  const reload = useCallback(async () => {
    const [templatesRead, logsRead] = await Promise.allSettled([
      invokeCommand<Template[]>("get_templates"),
      invokeCommand<MessageLogRow[]>("get_message_logs", { limit: logLimit }),
    ]);
    // A list that can't be read shows empty, without a message.
    setTemplates(templatesRead.status === "fulfilled" && Array.isArray(templatesRead.value) ? templatesRead.value : []);
    setLogs(logsRead.status === "fulfilled" && Array.isArray(logsRead.value) ? logsRead.value : []);
  }, []);
  useEffect(() => {
    void reload();
  }, [reload]);
  return { templates, logs, reload };
}

function CampaignsTab({ onStart }: { onStart: (request: ComposerRequest) => void }) {
  const { members, settings } = useData();
  const { hasPermission } = useAuth();
  const canSend = hasPermission("messages", "create");
  const campaigns = useMemo(() => quickCampaigns(members, settings.at_risk_days), [members, settings.at_risk_days]);
  return (
    <div className="space-y-4">
      <div className="grid gap-3 sm:grid-cols-2 xl:grid-cols-3">
        {campaigns.map(({ filter, members: audience }) => {
          const hint = campaignHint(filter.key);
          return (
            <section key={filter.key} className="surface flex flex-col gap-2 p-4" data-testid={`campaign-${filter.key}`}>
              <div className="flex items-center justify-between gap-2">
                <h3 className="truncate text-sm font-semibold">{filter.label}</h3>
                <span className="chip-muted num shrink-0" data-testid="campaign-count">{audience.length}</span>
              </div>
              {hint ? <p className="text-xs text-muted-foreground">{hint}</p> : null}
              <Button
                size="sm"
                className="mt-auto"
                disabled={audience.length === 0 || !canSend}
                onClick={() => onStart({ members: audience, defaultCategory: filter.category })}
              >
                <Megaphone />
                {t("ابدأ الحملة")}
              </Button>
            </section>
          );
        })}
      </div>
      <section className="surface flex items-start gap-3 p-4">
        <span className="flex h-10 w-10 shrink-0 items-center justify-center rounded-xl bg-primary/10">
          <Dumbbell className="h-5 w-5 text-primary" />
        </span>
        <div>
          <h3 className="text-sm font-semibold">{t("مولّد برامج التمارين والتغذية")}</h3>
          <p className="text-xs text-muted-foreground">
            {t("مولّد البرامج تاب جوه نافذة رسالة الواتساب: افتحها من زرار الواتساب بتاع أي عضو في صفحة الأعضاء.")}
          </p>
        </div>
      </section>
    </div>
  );
}

function TemplatesTab({ templates, onEdit, onDelete }: {
  templates: Template[]; onEdit: (draft: TemplateDraft) => void; onDelete: (template: Template) => void;
}) {
  const { hasPermission } = useAuth();
  const canEdit = hasPermission("messages", "edit");
  const canDelete = hasPermission("messages", "delete");
  const [category, setCategory] = useState(allCategories);
  const [search, setSearch] = useState("");
  const shown = shownTemplates(templates, category, search);
  const chips = [{ key: allCategories, text: t("الكل") }, ...templateCategories.map((entry) => ({
    key: entry.key, text: `${categoryEmoji(entry.key)} ${categoryLabel(entry.key)}`,
  }))];
  return (
    <div className="space-y-3">
      <div className="flex flex-wrap items-center gap-2">
        <div className="relative min-w-[14rem] flex-1">
          <Search className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            value={search}
            onChange={(event) => setSearch(event.target.value)}
            placeholder={t("ابحث في القوالب...")}
            aria-label={t("ابحث في القوالب...")}
            className="ps-9"
          />
        </div>
        {canEdit ? (
          <Button onClick={() => onEdit(newTemplateDraft())}>
            <Plus />
            {t("قالب جديد")}
          </Button>
        ) : null}
      </div>
      <div className="flex flex-wrap gap-1.5" data-testid="template-chips">
        {chips.map((chip) => (
          <button
            key={chip.key}
            type="button"
            aria-pressed={category === chip.key}
            onClick={() => setCategory(chip.key)}
            className={cn(
              "rounded-full border px-3 py-1 text-xs transition-colors",
              category === chip.key ? "border-primary bg-primary/10 text-primary" : "text-muted-foreground hover:text-foreground",
            )}
          >
            {chip.text}
          </button>
        ))}
      </div>
      {shown.length === 0 ? (
        <div className="surface">
          <EmptyState icon={FileText} title={t("لا توجد قوالب")} />
        </div>
      ) : (
        <div className="grid gap-3 md:grid-cols-2 xl:grid-cols-3">
          {shown.map((template) => (
            <article key={template.id} className="surface flex flex-col gap-2 p-4" data-testid="template-card">
              <div className="flex items-start gap-2">
                <div className="min-w-0 flex-1">
                  <h3 className="truncate text-sm font-semibold">
                    {categoryEmoji(template.category)} <bdi>{template.title}</bdi>
                  </h3>
                  <p className="text-xs text-muted-foreground">
                    {categoryLabel(template.category)}
                    {template.isSystem ? t(" • جاهز") : t(" • خاص")}
                  </p>
                </div>
                {canEdit ? (
                  <Button variant="ghost" size="icon" className="h-8 w-8" aria-label={t("تعديل")}
                    onClick={() => onEdit({ id: template.id, category: template.category, title: template.title, body: template.body })}>
                    <Pencil />
                  </Button>
                ) : null}
                {canDelete ? (
                  <Button variant="ghost" size="icon" className="h-8 w-8 text-red-400" aria-label={t("حذف")} onClick={() => onDelete(template)}>
                    <Trash2 />
                  </Button>
                ) : null}
              </div>
              <p dir="auto" className="line-clamp-6 whitespace-pre-line text-start text-xs text-muted-foreground">{template.body}</p>
            </article>
          ))}
        </div>
      )}
    </div>
  );
}

// The log is the newest messages only, but a club sends hundreds a day: only the rows in view
// are drawn. Names wrap before they are cut, so one in the other script never loses its start;
// the message takes its own direction, so a line in the other script is cut at its end.
const logColumns = (): VirtualColumn<MessageLogRow>[] => [
  {
    width: "9.5rem",
    header: t("الوقت"),
    numeric: true,
    className: "text-muted-foreground",
    cell: (row) => formatDateTime(row.createdAt),
  },
  {
    width: "minmax(8rem,10rem)",
    header: t("العضو"),
    plain: true,
    title: (row) => [row.memberName, row.phone].filter(Boolean).join("\n") || undefined,
    cell: (row) => (
      <>
        <div className="line-clamp-1 break-words"><bdi>{row.memberName ?? "—"}</bdi></div>
        <div dir="ltr" className="num truncate text-match-parent text-xs text-muted-foreground">{row.phone ?? ""}</div>
      </>
    ),
  },
  {
    width: "minmax(6rem,9rem)",
    header: t("القالب"),
    className: "line-clamp-1",
    title: (row) => row.templateTitle ?? undefined,
    cell: (row) => <bdi>{row.templateTitle ?? t("مخصصة")}</bdi>,
  },
  {
    width: "minmax(10rem,1fr)",
    header: t("الرسالة"),
    dir: "auto",
    className: "line-clamp-1 text-muted-foreground",
    title: (row) => row.body,
    cell: (row) => row.body,
  },
  {
    width: "minmax(5rem,7rem)",
    header: t("بواسطة"),
    className: "line-clamp-1",
    title: (row) => row.userName ?? undefined,
    cell: (row) => <bdi>{row.userName ?? "—"}</bdi>,
  },
];

function SendLogTab({ rows }: { rows: MessageLogRow[] }) {
  const columns = useMemo(logColumns, []);
  if (rows.length === 0) {
    return (
      <div className="surface">
        <EmptyState icon={Send} title={t("لم يتم إرسال رسائل بعد")} />
      </div>
    );
  }
  return (
    <div className="surface overflow-hidden">
      <VirtualTable
        rows={rows}
        columns={columns}
        rowKey={(row) => row.id}
        rowHeight={56}
        maxHeight="max(18rem, calc(100vh - 17rem))"
        testId="send-log-table"
        rowTestId="send-log-row"
        rowClassName={() => "hover:bg-muted/30"}
      />
    </div>
  );
}

export function MessagesPage() {
  const brief = useTodaysMessages();
  const { templates, logs, reload } = useMessagesData();
  const { refresh } = brief;
  // A campaign may have reached members of today's groups too.
  const composer = useComposerRequest(useCallback(() => {
    void reload();
    void refresh();
  }, [reload, refresh]));
  const [editing, setEditing] = useState<TemplateDraft | null>(null);
  const [deleting, setDeleting] = useState<Template | null>(null);

  async function confirmDelete(template: Template) {
    setDeleting(null);
    try {
      await invokeCommand("delete_template", { id: template.id });
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    }
    await reload();
  }

  return (
    <div data-testid="messages-page">
      <PageHeader
        title={t("رسائل واتساب")}
        description={t("حملات ذكية للأعضاء بضغطة — اتبعت النهارده {sentToday} رسالة", { sentToday: sentTodayCount(logs) })}
        icon={MessageCircle}
      />
      <Tabs defaultValue="today" dir={textDirection()}>
        <TabsList className="mb-4 flex-wrap">
          <TabsTrigger value="today">
            <Sentence text={t("رسائل النهارده ({count})")} pieces={{ count: <span className="num">{pendingCount(brief)}</span> }} />
          </TabsTrigger>
          <TabsTrigger value="campaigns">{t("حملات سريعة")}</TabsTrigger>
          <TabsTrigger value="templates">
            <Sentence text={t("القوالب ({count})")} pieces={{ count: <span className="num">{templates.length}</span> }} />
          </TabsTrigger>
          <TabsTrigger value="log">{t("سجل الإرسال")}</TabsTrigger>
        </TabsList>
        <TabsContent value="today">
          <TodaysMessagesPanel brief={brief} onComposerClosed={reload} />
        </TabsContent>
        <TabsContent value="campaigns">
          <CampaignsTab onStart={composer.open} />
        </TabsContent>
        <TabsContent value="templates">
          <TemplatesTab templates={templates} onEdit={setEditing} onDelete={setDeleting} />
        </TabsContent>
        <TabsContent value="log">
          <SendLogTab rows={logs} />
        </TabsContent>
      </Tabs>
      <LazyComposer {...composer.props} />
      <TemplateEditorDialog draft={editing} onClose={() => setEditing(null)} onSaved={() => void reload()} />
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => (open ? undefined : setDeleting(null))}
        title={t('حذف قالب "{title}"؟', { title: deleting?.title ?? "" })}
        confirmText={t("حذف")}
        destructive
        onConfirm={() => (deleting ? confirmDelete(deleting) : undefined)}
      />
    </div>
  );
}
