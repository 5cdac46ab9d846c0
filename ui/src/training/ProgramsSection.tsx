// The saved programs of the workouts page: members' programs with their progress, and the
// templates, each opening the tracker, the editor or the copy dialog (one at a time).
import { ClipboardList, Copy, Dumbbell, LayoutTemplate, Pencil, Plus, Search, Trash2, UserPlus } from "lucide-react";
import { useEffect, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { failureText, invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import type { Member } from "../members/types";
import { ConfirmDialog, EmptyState, Panel, SegmentedControl } from "../shared/components";
import { formatNumber, formatPercent, formatRelative } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Progress } from "../shared/ui/controls";
import { Input } from "../shared/ui/input";
import { CopyProgramDialog } from "./CopyProgramDialog";
import { ProgramEditor } from "./ProgramEditor";
import {
  blankProgram, currentProgramWeek, goalLabel, percentDone, programStatusChip, programStatusLabel, shownPrograms,
  toProgramEditorState, type StatusFilter,
} from "./programLogic";
import { ProgramTracker } from "./ProgramTracker";
import type { ProgramDetail, ProgramEditorState, ProgramSummary } from "./types";

export interface ProgramsSectionProps {
  members: readonly Member[];
  /** The page's chosen member, or null for all members. */
  memberId: string | null;
  /** A change reloads the list. */
  refreshKey: number;
}

type Tab = "programs" | "templates";

type OpenDialog =
  | { kind: "editor"; state: ProgramEditorState }
  | { kind: "tracker"; id: string }
  | { kind: "copy"; program: ProgramSummary }
  | null;

const showError = (failure: unknown) => toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });

export function ProgramsSection({ members, memberId, refreshKey }: ProgramsSectionProps) {
  const { hasPermission } = useAuth();
  const canCreate = hasPermission("workouts", "create");
  const canEdit = hasPermission("workouts", "edit");
  const canDelete = hasPermission("workouts", "delete");
  const [tab, setTab] = useState<Tab>("programs");
  const [filter, setFilter] = useState<StatusFilter>("open");
  const [search, setSearch] = useState("");
  // The list with what it was read for, so a tab or member just chosen never shows the previous list.
  const [read, setRead] = useState<{ key: string; programs: ProgramSummary[] } | null>(null);
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [deleting, setDeleting] = useState<ProgramSummary | null>(null);
  const [reloads, setReloads] = useState(0);
  const reload = () => setReloads((count) => count + 1);
  const templates = tab === "templates";
  const listKey = `${tab}|${memberId ?? ""}`;

  useEffect(() => {
    let current = true;
    invokeCommand<ProgramSummary[]>("get_programs", { memberId: templates ? null : memberId, templates })
      .then((listed) => {
        if (!current) return;
        setRead({ key: listKey, programs: listed });
      })
      .catch((failure) => {
        if (current) showError(failure);
      });
    return () => {
      current = false;
    };
    // listKey follows memberId and the tab.
  }, [memberId, templates, refreshKey, reloads]);

  async function edit(program: ProgramSummary) {
    try {
      const detail = await invokeCommand<ProgramDetail>("get_program", { id: program.id });
      setDialog({ kind: "editor", state: toProgramEditorState(detail) });
    } catch (failure) {
      showError(failure);
    }
  }

  async function remove(program: ProgramSummary) {
    try {
      await invokeCommand("delete_program", { id: program.id });
      toast({ title: t("تم الحذف") });
      reload();
    } catch (failure) {
      showError(failure);
    }
  }

  const loaded = read !== null && read.key === listKey;
  const listed = loaded ? shownPrograms(read.programs, templates, filter, search) : [];
  const emptyTitle = templates
    ? t("لسه مفيش قوالب")
    : memberId
      ? t("العضو ده مالوش برامج محفوظة")
      : t("مفيش برامج محفوظة");
  const emptyText = templates
    ? t("احفظ أي برنامج كقالب عشان تستخدمه لأعضاء تانيين بضغطة واحدة")
    : t("افتح مولّد البرامج الشخصية ودوس «عدّل واحفظ للعضو»");

  return (
    <Panel
      title={t("البرامج المحفوظة والمتابعة")}
      icon={ClipboardList}
      className="mb-6"
      bodyClassName="grid gap-4 p-4"
    >
      <div className="flex flex-wrap items-center gap-2" data-testid="programs-toolbar">
        <SegmentedControl
          value={tab}
          onChange={(value) => setTab(value as Tab)}
          options={[
            { value: "programs", label: t("برامج الأعضاء") },
            { value: "templates", label: t("القوالب") },
          ]}
        />
        {templates ? null : (
          <SegmentedControl
            value={filter}
            onChange={(value) => setFilter(value as StatusFilter)}
            options={[
              { value: "open", label: t("نشط") },
              { value: "completed", label: t("مكتمل") },
              { value: "archived", label: t("الأرشيف") },
              { value: "all", label: t("الكل") },
            ]}
          />
        )}
        <div className="relative min-w-[12rem] flex-1">
          <Search className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            asciiDigits
            className="ps-9"
            aria-label={t("ابحث بالاسم أو الموبايل")}
            placeholder={t("ابحث بالاسم أو الموبايل")}
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </div>
        {canCreate ? (
          <Button onClick={() => setDialog({ kind: "editor", state: { ...blankProgram(templates ? null : memberId), isTemplate: templates } })}>
            <Plus />
            {templates ? t("قالب جديد") : t("برنامج فاضي")}
          </Button>
        ) : null}
      </div>

      {listed.length === 0 ? (
        loaded ? (
          <EmptyState icon={templates ? LayoutTemplate : Dumbbell} title={emptyTitle} description={emptyText} />
        ) : (
          <div className="py-14" />
        )
      ) : (
        <div className="grid gap-3 md:grid-cols-2 xl:grid-cols-3" data-testid="program-cards">
          {listed.map((program) => (
            <ProgramCard
              key={program.id}
              program={program}
              canCreate={canCreate}
              canEdit={canEdit}
              canDelete={canDelete}
              onTrack={() => setDialog({ kind: "tracker", id: program.id })}
              onEdit={() => void edit(program)}
              onCopy={() => setDialog({ kind: "copy", program })}
              onDelete={() => setDeleting(program)}
            />
          ))}
        </div>
      )}

      {dialog?.kind === "editor" ? (
        <ProgramEditor initial={dialog.state} members={members} onClose={() => setDialog(null)} onSaved={reload} />
      ) : null}
      {dialog?.kind === "tracker" ? (
        <ProgramTracker
          programId={dialog.id}
          onClose={() => {
            setDialog(null);
            reload();
          }}
          onEdit={(state) => setDialog({ kind: "editor", state })}
          onChanged={() => undefined}
        />
      ) : null}
      {dialog?.kind === "copy" ? (
        <CopyProgramDialog
          program={dialog.program}
          members={members}
          defaultMemberId={memberId}
          onClose={() => setDialog(null)}
          onCopied={(id) => {
            setTab("programs");
            reload();
            setDialog({ kind: "tracker", id });
          }}
        />
      ) : null}
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => {
          if (!open) setDeleting(null);
        }}
        title={t("حذف البرنامج؟")}
        description={t("«{title}» وكل المتابعة بتاعته هيتمسحوا.", { title: deleting?.title ?? "" })}
        confirmText={t("حذف")}
        destructive
        onConfirm={() => (deleting ? remove(deleting) : undefined)}
      />
    </Panel>
  );
}

function ProgramCard({
  program, canCreate, canEdit, canDelete, onTrack, onEdit, onCopy, onDelete,
}: {
  program: ProgramSummary; canCreate: boolean; canEdit: boolean; canDelete: boolean;
  onTrack: () => void; onEdit: () => void; onCopy: () => void; onDelete: () => void;
}) {
  const goal = goalLabel(program.goal);
  const percent = percentDone(program.doneItems, program.totalItems);
  return (
    <article className="surface grid content-start gap-2 p-3" data-testid="program-card" dir={textDirection()}>
      <div className="flex items-start justify-between gap-2">
        <h3 className="min-w-0 break-words font-semibold"><bdi>{program.title}</bdi></h3>
        {program.isTemplate ? null : (
          <span className={`${programStatusChip(program.status)} shrink-0 text-xs`} data-testid="program-status">
            {programStatusLabel(program.status)}
          </span>
        )}
      </div>
      <p className="text-xs text-muted-foreground">
        {program.isTemplate ? t("قالب") : <bdi>{program.memberName ?? "—"}</bdi>}
        {goal ? <> • {goal}</> : null}
        {" • "}
        <span className="num">{program.weeks}</span> {t("أسابيع")}
      </p>
      {program.isTemplate ? null : (
        <div className="grid gap-1.5">
          <div className="flex items-center justify-between gap-2 text-xs">
            <span>
              {t("أسبوع {wk} • {doneItems} من {totalItems} خلصوا", {
                wk: currentProgramWeek(program.startDate, program.weeks),
                doneItems: formatNumber(program.doneItems),
                totalItems: formatNumber(program.totalItems),
              })}
            </span>
            <span className="num font-semibold">{formatPercent(percent)}</span>
          </div>
          <Progress value={percent} className="h-1.5" />
          <p className="text-xs text-muted-foreground">
            {t("آخر تمرينة:")} {program.lastDoneAt ? formatRelative(program.lastDoneAt) : t("لسه مبدأش")}
          </p>
        </div>
      )}
      <div className="mt-1 flex flex-wrap gap-1.5">
        {program.isTemplate ? null : (
          <Button size="sm" onClick={onTrack}><ClipboardList />{t("متابعة")}</Button>
        )}
        {canEdit ? <Button size="sm" variant="outline" onClick={onEdit}><Pencil />{t("تعديل")}</Button> : null}
        {canCreate ? (
          <Button size="sm" variant="outline" onClick={onCopy}>
            {program.isTemplate ? <UserPlus /> : <Copy />}
            {program.isTemplate ? t("استخدمه لعضو") : t("انسخه لعضو")}
          </Button>
        ) : null}
        {canDelete ? (
          <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={onDelete}><Trash2 className="text-destructive" /></Button>
        ) : null}
      </div>
    </article>
  );
}
