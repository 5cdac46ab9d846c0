// The dialog in which staff write one WhatsApp text for one member or a list of members and
// send it: chat by chat, or through the Cloud API in cloud mode.
import {
  ArrowLeft, ArrowRight, Bot, Check, ChevronLeft, ChevronRight, Copy, LoaderCircle, MessageSquareText, Save, Search, SkipForward,
} from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { failureText, invokeCommand } from "../lib/commands";
import { cn } from "../lib/cn";
import { isArabic, t, textDirection } from "../lib/i18n";
import { Sentence } from "../shared/Sentence";
import type { Member } from "../members/types";
import { WhatsAppIcon } from "../shared/components";
import { MemberAvatar } from "../shared/MemberAvatar";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Progress, Tabs, TabsContent, TabsList, TabsTrigger } from "../shared/ui/controls";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Input, Label, Textarea } from "../shared/ui/input";
import { runExclusive, useAutoRunBusy } from "./autoRun";
import { categoryEmoji } from "./categories";
import { openChatAndLog } from "./chatLog";
import { runCloudSend, showLogStopToast, type CloudRunItem } from "./cloudRun";
import {
  bodyPreview, cursorForMember, doneCount, donePercent, handleCurrent, initialStatuses, openingTemplate, sentCount,
  usedCategories, validPositions, visibleTemplates, type SendingState, type SendStatus,
} from "./composerLogic";
import { PlanGeneratorTab, planWeightRefusal, readPlanWeight, startingPlanForm, type PlanForm } from "./PlanGeneratorTab";
import { buildPlanMessage, isPlanGoal } from "./planMessage";
import { fillTemplate, placeholderValues, templatePlaceholders } from "./placeholders";
import type { Template } from "./types";

export interface MessageComposerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** At least one member while open. */
  members: Member[];
  defaultCategory?: string;
  initialText?: string;
  /** Arabic title of the template to start with. */
  defaultTemplateTitle?: string;
}

export function MessageComposer(props: MessageComposerProps) {
  const shown = props.open && props.members.length > 0;
  return (
    <Dialog open={shown} onOpenChange={props.onOpenChange}>
      <DialogContent
        className="max-h-[calc(100vh-2rem)] w-[calc(100vw-2rem)] max-w-5xl overflow-y-auto"
        data-testid="composer"
        dir={textDirection()}
        aria-describedby={undefined}
      >
        {/* Mounted afresh at each opening, so every opening starts from the request's own state. */}
        {shown ? <ComposerBody {...props} /> : null}
      </DialogContent>
    </Dialog>
  );
}

interface CloudProgress {
  done: number;
  failed: number;
  total: number;
  running: boolean;
}

const statusMarkers: Partial<Record<SendStatus, { label: string; className: string }>> = {
  sent: { label: "تم", className: "bg-emerald-500/15 text-emerald-600" },
  skipped: { label: "تخطي", className: "bg-muted text-muted-foreground" },
  invalid: { label: "رقم خطأ", className: "bg-destructive/15 text-destructive" },
};

function ComposerBody({ onOpenChange, members, defaultCategory, initialText, defaultTemplateTitle }: MessageComposerProps) {
  const { hasPermission } = useAuth();
  const { packagesById, settings, wa } = useData();
  const otherRunBusy = useAutoRunBusy();
  const [templates, setTemplates] = useState<Template[]>([]);
  const [category, setCategory] = useState(defaultCategory || "renewal");
  const [search, setSearch] = useState("");
  const [text, setText] = useState(initialText || "");
  const [chosenTitle, setChosenTitle] = useState<string | null>(null);
  const [previewIndex, setPreviewIndex] = useState(0);
  const [sendingView, setSendingView] = useState(false);
  const [sending, setSending] = useState<SendingState>(() => ({ statuses: initialStatuses(members), cursor: 0 }));
  const [progress, setProgress] = useState<CloudProgress | null>(null);
  const [opening, setOpening] = useState(false);
  const [plan, setPlan] = useState<PlanForm>(() => {
    const firstGoal = members[0]?.goal;
    return startingPlanForm(isPlanGoal(firstGoal) ? firstGoal : undefined);
  });
  // Once staff have typed or picked, a template list arriving late leaves their text alone.
  const textTouched = useRef(false);

  const bulk = members.length > 1;
  const cloud = settings.wa_api_mode === "cloud";
  const { statuses, cursor } = sending;
  const valid = useMemo(() => validPositions(statuses), [statuses]);
  const invalidCount = members.length - valid.length;
  const running = progress?.running ?? false;
  const trimmedEmpty = text.trim() === "";

  const personalise = (member: Member): string =>
    fillTemplate(text, placeholderValues(member, member.packageId ? packagesById.get(member.packageId) : null, wa));

  async function readTemplates(): Promise<Template[]> {
    try {
      const list = await invokeCommand<Template[]>("get_templates");
      setTemplates(list);
      return list;
    } catch {
      setTemplates([]);
      return [];
    }
  }

  useEffect(() => {
    let live = true;
    void readTemplates().then((list) => {
      if (!live || initialText || textTouched.current) return;
      const pick = openingTemplate(list, defaultTemplateTitle ? t(defaultTemplateTitle) : undefined, defaultCategory || "renewal");
      if (!pick) return;
      setText(pick.body);
      setChosenTitle(pick.title);
    });
    return () => {
      live = false;
    };
    // The request is read once per opening; the body is mounted afresh for the next one.
  }, []);

  const editText = (next: string) => {
    textTouched.current = true;
    setText(next);
  };
  const chooseTemplate = (template: Template) => {
    textTouched.current = true;
    setText(template.body);
    setChosenTitle(template.title);
  };

  const openChat = (member: Member): Promise<boolean> =>
    openChatAndLog({ member, text: personalise(member), templateTitle: chosenTitle }, wa);

  // A chat that did not open leaves the member pending and the dialog as it is: the opener has
  // told the desk why, with the message on the clipboard.
  async function openSingle() {
    const member = members[0];
    setOpening(true);
    let opened: boolean;
    try {
      opened = await openChat(member);
    } finally {
      setOpening(false);
    }
    if (!opened) return;
    setSending((current) => ({ ...current, statuses: current.statuses.map((status, i) => (i === 0 ? "sent" : status)) }));
    toast({ title: t("تم فتح واتساب"), description: t("اضغط إرسال داخل واتساب") });
    onOpenChange(false);
  }

  function moveOn(outcome: "sent" | "skipped") {
    const next = handleCurrent(sending, outcome);
    setSending({ statuses: next.statuses, cursor: next.cursor });
    if (next.finished) {
      toast({ title: t("انتهى الإرسال 🎉"), description: t("تم فتح {v0} محادثة", { v0: sentCount(next.statuses) }) });
    }
  }

  async function openNext() {
    const position = valid[cursor];
    if (position === undefined) return;
    setOpening(true);
    let opened: boolean;
    try {
      opened = await openChat(members[position]);
    } finally {
      setOpening(false);
    }
    if (opened) moveOn("sent");
  }

  async function sendAutomatically() {
    const targets = valid.filter((position) => statuses[position] !== "sent");
    const items: CloudRunItem[] = targets.map((position) => ({
      member: members[position], text: personalise(members[position]), templateTitle: chosenTitle,
    }));
    const result = await runExclusive(() => {
      setProgress({ done: 0, failed: 0, total: items.length, running: true });
      return runCloudSend(items, {
        countryCode: wa.countryCode,
        onProgress: (counts) => setProgress({ ...counts, running: true }),
        onSent: (item) => {
          const position = targets[items.indexOf(item)];
          setSending((current) => ({
            ...current,
            statuses: current.statuses.map((status, i) => (i === position ? "sent" : status)),
          }));
        },
      });
    });
    if (result === null) return;
    setProgress((current) => (current ? { ...current, running: false } : current));
    if (result.stoppedOnLog !== undefined) {
      showLogStopToast(result.stoppedOnLog);
      return;
    }
    toast({
      title: t("اتبعت تلقائي لـ {done} عضو ✅", { done: result.sent }),
      description: result.failed > 0 ? t("{failed} فشلوا — {lastErr}", { failed: result.failed, lastErr: result.lastErr }) : undefined,
      variant: result.failed > 0 && result.sent === 0 ? "destructive" : "default",
    });
  }

  async function saveAsTemplate() {
    const answer = window.prompt(t("اسم القالب الجديد"), chosenTitle ?? t("قالب جديد"));
    if (!answer || answer.trim() === "") return;
    try {
      await invokeCommand("save_template", {
        template: { id: "", category: "custom", title: answer, body: text, isSystem: false, createdAt: 0 },
      });
    } catch (failure) {
      toast({ title: t("تعذر الحفظ"), description: failureText(failure), variant: "destructive" });
      return;
    }
    toast({ title: t("تم حفظ القالب") });
    await readTemplates();
  }

  async function copyPreview(body: string) {
    try {
      await navigator.clipboard.writeText(body);
    } catch {
      return;
    }
    toast({ title: t("تم نسخ الرسالة") });
  }

  function generatePlan() {
    if (planWeightRefusal(plan.weight) !== null) return;
    textTouched.current = true;
    setText(
      buildPlanMessage({
        goal: plan.goal, level: plan.level, days: plan.days, weightKg: readPlanWeight(plan.weight),
        includeWorkout: plan.includeWorkout, includeNutrition: plan.includeNutrition, includeTips: plan.includeTips,
      }),
    );
    setChosenTitle(t("برنامج مخصص"));
  }

  const title = bulk
    ? t("رسالة واتساب جماعية — {length} عضو", { length: members.length })
    : t("رسالة واتساب إلى {v0}", { v0: members[0].fullName });

  return (
    <>
      <DialogHeader>
        <DialogTitle className="flex items-center gap-2" data-testid="composer-title">
          <WhatsAppIcon className="h-5 w-5 text-[#25D366]" />
          {title}
        </DialogTitle>
      </DialogHeader>
      {sendingView ? (
        <SendingView
          members={members}
          sending={sending}
          valid={valid}
          opening={opening}
          personalise={personalise}
          onOpenNext={() => void openNext()}
          onSkip={() => moveOn("skipped")}
          onChoose={(position) => {
            const chosen = cursorForMember(statuses, position);
            if (chosen !== null) setSending((current) => ({ ...current, cursor: chosen }));
          }}
          onBack={() => setSendingView(false)}
          onClose={() => onOpenChange(false)}
        />
      ) : (
        <div className="grid gap-5 md:grid-cols-[minmax(0,1fr)_minmax(0,1.25fr)]">
          <TemplatesColumn
            templates={templates}
            category={category}
            search={search}
            text={text}
            chosenTitle={chosenTitle}
            plan={plan}
            onCategory={(key) => {
              setCategory(key);
              setSearch("");
            }}
            onSearch={setSearch}
            onChoose={chooseTemplate}
            onPlan={setPlan}
            onGenerate={generatePlan}
          />
          <div className="grid content-start gap-4">
            <div className="grid gap-1.5">
              <div className="flex items-center justify-between gap-2">
                <Label htmlFor="composer-text">{t("نص الرسالة")}</Label>
                <span className="num text-[11px] text-muted-foreground" data-testid="composer-char-count">
                  {t("{length} حرف", { length: text.length })}
                </span>
              </div>
              <Textarea
                id="composer-text"
                rows={8}
                value={text}
                placeholder={t("اكتب رسالتك هنا أو اختر قالب...")}
                onChange={(event) => editText(event.target.value)}
                data-testid="composer-text"
              />
            </div>
            <div className="grid gap-1.5">
              <div className="text-xs text-muted-foreground">{t("إدراج بيانات تلقائية (تتغير لكل عضو):")}</div>
              <div className="flex flex-wrap gap-1.5">
                {templatePlaceholders.map((field) => (
                  <button
                    key={field.key}
                    type="button"
                    className="rounded-lg border bg-muted/40 px-2 py-1 text-[11px] hover:bg-accent"
                    onClick={() => editText(`${text}{${field.key}}`)}
                    data-testid={`composer-placeholder-${field.key}`}
                  >
                    {t(field.label)}
                  </button>
                ))}
              </div>
            </div>
            {hasPermission("messages", "edit") ? (
              <Button
                variant="outline"
                size="sm"
                className="justify-self-start"
                disabled={trimmedEmpty}
                onClick={() => void saveAsTemplate()}
                data-testid="composer-save-template"
              >
                <Save />
                {t("حفظ كقالب")}
              </Button>
            ) : null}
            <Preview
              members={members}
              index={previewIndex}
              onIndex={setPreviewIndex}
              personalise={personalise}
              empty={text === ""}
            />
            {bulk ? (
              <div className="flex flex-wrap items-center gap-2 text-xs">
                <span className="num rounded-lg bg-emerald-500/10 px-2 py-1 text-emerald-600" data-testid="composer-valid-count">
                  {t("{length} رقم صالح", { length: valid.length })}
                </span>
                {invalidCount > 0 ? (
                  <span className="num rounded-lg bg-destructive/10 px-2 py-1 text-destructive" data-testid="composer-invalid-count">
                    {t("{v0} رقم غير صالح", { v0: invalidCount })}
                  </span>
                ) : null}
              </div>
            ) : null}
            <div className="flex flex-wrap gap-2">
              {cloud ? (
                <Button
                  variant="whatsapp"
                  disabled={trimmedEmpty || valid.length === 0 || running || otherRunBusy}
                  onClick={() => void sendAutomatically()}
                  data-testid="composer-send"
                >
                  {running ? <LoaderCircle className="animate-spin" /> : <Bot />}
                  {running && progress
                    ? t("بيبعت… {v0}/{total}", { v0: progress.done + progress.failed, total: progress.total })
                    : otherRunBusy
                      ? t("بيبعت تلقائي…")
                      : t("ابعت تلقائي لـ {length}", { length: valid.length })}
                </Button>
              ) : bulk ? (
                <Button
                  variant="whatsapp"
                  disabled={trimmedEmpty || valid.length === 0}
                  onClick={() => {
                    setSending((current) => ({ ...current, cursor: 0 }));
                    setSendingView(true);
                  }}
                  data-testid="composer-start"
                >
                  <WhatsAppIcon />
                  <span>
                    <Sentence text={t("ابدأ الإرسال لـ {count} عضو")} pieces={{ count: <span className="num">{valid.length}</span> }} />
                  </span>
                </Button>
              ) : (
                <Button
                  variant="whatsapp"
                  disabled={trimmedEmpty || statuses[0] === "invalid" || opening}
                  onClick={() => void openSingle()}
                  data-testid="composer-open"
                >
                  <WhatsAppIcon />
                  {t("فتح واتساب وإرسال")}
                </Button>
              )}
              <Button
                variant="outline"
                onClick={() => void copyPreview(personalise(members[Math.min(previewIndex, members.length - 1)]))}
                data-testid="composer-copy"
              >
                <Copy />
                {t("نسخ")}
              </Button>
            </div>
          </div>
        </div>
      )}
    </>
  );
}

function TemplatesColumn({
  templates, category, search, text, chosenTitle, plan, onCategory, onSearch, onChoose, onPlan, onGenerate,
}: {
  templates: Template[];
  category: string;
  search: string;
  text: string;
  chosenTitle: string | null;
  plan: PlanForm;
  onCategory: (key: string) => void;
  onSearch: (text: string) => void;
  onChoose: (template: Template) => void;
  onPlan: (form: PlanForm) => void;
  onGenerate: () => void;
}) {
  const chips = usedCategories(templates);
  const listed = visibleTemplates(templates, search, category);
  const searching = search.trim() !== "";
  return (
    <Tabs defaultValue="templates" dir={textDirection()} className="grid content-start gap-3">
      <TabsList className="w-full [&>button]:flex-1">
        <TabsTrigger value="templates" data-testid="composer-tab-templates">
          {t("القوالب")}
        </TabsTrigger>
        <TabsTrigger value="plan" data-testid="composer-tab-plan">
          {t("مولّد البرامج")}
        </TabsTrigger>
      </TabsList>
      <TabsContent value="templates" className="grid content-start gap-3">
        <div className="relative">
          <Search className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            className="ps-9"
            value={search}
            placeholder={t("ابحث في القوالب...")}
            onChange={(event) => onSearch(event.target.value)}
            data-testid="composer-search"
          />
        </div>
        <div className="flex flex-wrap gap-1.5">
          {chips.map((chip) => {
            const marked = chip.key === category && !searching;
            return (
              <button
                key={chip.key}
                type="button"
                aria-pressed={marked}
                onClick={() => onCategory(chip.key)}
                className={cn(
                  "rounded-full border px-2.5 py-1 text-xs transition-colors",
                  marked ? "border-primary bg-primary text-primary-foreground" : "hover:bg-accent",
                )}
                data-testid={`composer-category-${chip.key}`}
              >
                {chip.emoji} {t(chip.label)}
              </button>
            );
          })}
        </div>
        <div className="grid max-h-80 content-start gap-1.5 overflow-y-auto pe-1" data-testid="composer-templates">
          {listed.length === 0 ? (
            <div className="py-6 text-center text-sm text-muted-foreground">{t("لا توجد قوالب")}</div>
          ) : (
            listed.map((template) => {
              const marked = text === template.body && chosenTitle === template.title;
              return (
                <button
                  key={template.id}
                  type="button"
                  aria-pressed={marked}
                  onClick={() => onChoose(template)}
                  className={cn(
                    "grid gap-0.5 rounded-xl border p-2.5 text-start transition-colors",
                    marked ? "border-primary bg-primary/10" : "hover:bg-accent",
                  )}
                  data-testid="composer-template"
                  data-title={template.title}
                >
                  <span className="text-sm font-semibold">
                    {categoryEmoji(template.category)} {template.title}
                  </span>
                  <span className="line-clamp-2 whitespace-pre-line text-[11px] text-muted-foreground">{bodyPreview(template.body)}</span>
                </button>
              );
            })
          )}
        </div>
      </TabsContent>
      <TabsContent value="plan">
        <PlanGeneratorTab form={plan} onChange={onPlan} onGenerate={onGenerate} />
      </TabsContent>
    </Tabs>
  );
}

function MemberLine({ member, size = 36 }: { member: Member; size?: number }) {
  return (
    <div className="flex min-w-0 items-center gap-2.5">
      <MemberAvatar memberId={member.id} name={member.fullName} size={size} />
      <div className="min-w-0">
        <div className="truncate text-sm font-semibold">{member.fullName}</div>
        <div className="num truncate text-[11px] text-muted-foreground" dir="ltr">
          {member.phoneNumber}
        </div>
      </div>
    </div>
  );
}

function Bubble({ text, testId }: { text: string; testId: string }) {
  return (
    <div
      className="whitespace-pre-wrap break-words rounded-2xl rounded-ss-sm bg-[#dcf8c6] p-3 text-sm text-[#0b1f14] shadow-sm dark:bg-[#1f3b2c] dark:text-[#e6f4ea]"
      data-testid={testId}
    >
      {text}
    </div>
  );
}

function Preview({
  members, index, onIndex, personalise, empty,
}: {
  members: Member[];
  index: number;
  onIndex: (index: number) => void;
  personalise: (member: Member) => string;
  empty: boolean;
}) {
  const shownIndex = Math.min(index, members.length - 1);
  const member = members[shownIndex];
  // The arrows point the way the list runs in the interface's direction.
  const Back = isArabic() ? ChevronRight : ChevronLeft;
  const Forward = isArabic() ? ChevronLeft : ChevronRight;
  return (
    <div className="grid gap-2 rounded-2xl border bg-muted/30 p-3" data-testid="composer-preview">
      <div className="flex items-center justify-between gap-2">
        <div className="flex items-center gap-1.5 text-xs font-semibold text-muted-foreground">
          <MessageSquareText className="h-3.5 w-3.5" />
          {t("معاينة")}
        </div>
        {members.length > 1 ? (
          <div className="flex items-center gap-1">
            <Button
              variant="ghost"
              size="icon-sm"
              aria-label={t("السابق")}
              disabled={shownIndex <= 0}
              onClick={() => onIndex(shownIndex - 1)}
              data-testid="composer-preview-prev"
            >
              <Back />
            </Button>
            <span className="num text-xs" data-testid="composer-preview-position" dir="ltr">
              {`${shownIndex + 1} / ${members.length}`}
            </span>
            <Button
              variant="ghost"
              size="icon-sm"
              aria-label={t("التالي")}
              disabled={shownIndex >= members.length - 1}
              onClick={() => onIndex(shownIndex + 1)}
              data-testid="composer-preview-next"
            >
              <Forward />
            </Button>
          </div>
        ) : null}
      </div>
      <MemberLine member={member} size={32} />
      <Bubble text={empty ? "..." : personalise(member)} testId="composer-preview-text" />
    </div>
  );
}

function SendingView({
  members, sending, valid, opening, personalise, onOpenNext, onSkip, onChoose, onBack, onClose,
}: {
  members: Member[];
  sending: SendingState;
  valid: number[];
  opening: boolean;
  personalise: (member: Member) => string;
  onOpenNext: () => void;
  onSkip: () => void;
  onChoose: (position: number) => void;
  onBack: () => void;
  onClose: () => void;
}) {
  const { statuses, cursor } = sending;
  const done = doneCount(statuses);
  const currentPosition = valid[cursor];
  const current = currentPosition === undefined ? null : members[currentPosition];
  const BackIcon = isArabic() ? ArrowRight : ArrowLeft;
  return (
    <div className="grid gap-5 md:grid-cols-[minmax(0,1.3fr)_minmax(0,1fr)]" data-testid="composer-sending">
      <div className="grid content-start gap-4">
        <div className="grid gap-1.5">
          <div className="flex items-center justify-between text-sm">
            <span data-testid="composer-progress">{t("تم {doneCount} من {length}", { doneCount: done, length: valid.length })}</span>
            <span className="num text-muted-foreground">{donePercent(done, valid.length)}%</span>
          </div>
          <Progress value={donePercent(done, valid.length)} className="h-2" />
        </div>
        {current ? (
          <div className="grid gap-3 rounded-2xl border p-4" data-testid="composer-current">
            <MemberLine member={current} />
            <Bubble text={personalise(current)} testId="composer-current-text" />
            <div className="flex flex-wrap gap-2">
              <Button variant="whatsapp" disabled={opening} onClick={onOpenNext} data-testid="composer-open-next">
                <WhatsAppIcon />
                {t("افتح المحادثة ← التالي")}
              </Button>
              <Button variant="outline" disabled={opening} onClick={onSkip} data-testid="composer-skip">
                <SkipForward />
                {t("تخطي")}
              </Button>
            </div>
            <p className="text-[11px] text-muted-foreground">
              {t("بعد ما تتفتح المحادثة اضغط إرسال في واتساب، ثم ارجع هنا للعضو التالي.")}
            </p>
          </div>
        ) : (
          <div className="grid justify-items-center gap-2 rounded-2xl border p-6 text-center" data-testid="composer-finished">
            <div className="text-lg font-bold">{t("تم الانتهاء من القائمة 🎉")}</div>
            <div className="text-sm text-muted-foreground" data-testid="composer-finished-count">
              {t("تم فتح {sentCount} محادثة", { sentCount: sentCount(statuses) })}
            </div>
            <Button onClick={onClose} data-testid="composer-close">
              {t("إغلاق")}
            </Button>
          </div>
        )}
        <Button variant="ghost" className="justify-self-start" onClick={onBack} data-testid="composer-back">
          <BackIcon />
          {t("رجوع لتعديل الرسالة")}
        </Button>
      </div>
      <div className="grid max-h-[60vh] content-start gap-1 overflow-y-auto pe-1" data-testid="composer-member-list">
        {members.map((member, position) => {
          const status = statuses[position];
          const isCurrent = position === currentPosition && status === "pending";
          const marker = isCurrent ? { label: "الحالي", className: "bg-primary/15 text-primary" } : statusMarkers[status];
          return (
            <button
              key={`${member.id}-${position}`}
              type="button"
              disabled={status === "invalid"}
              onClick={() => onChoose(position)}
              className={cn(
                "flex items-center justify-between gap-2 rounded-xl border p-2 text-start transition-colors",
                isCurrent ? "border-primary bg-primary/5" : "hover:bg-accent",
                status === "invalid" && "cursor-not-allowed opacity-60",
              )}
              data-testid="composer-member"
              data-status={isCurrent ? "current" : status}
            >
              <MemberLine member={member} size={28} />
              {marker ? (
                <span className={cn("inline-flex shrink-0 items-center gap-1 rounded-md px-1.5 py-0.5 text-[11px]", marker.className)}>
                  {status === "sent" ? <Check className="h-3 w-3" /> : null}
                  {t(marker.label)}
                </span>
              ) : null}
            </button>
          );
        })}
      </div>
    </div>
  );
}
