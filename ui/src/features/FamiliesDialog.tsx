// Family groups: members who signed up together, each group with one discount that the
// renewal form applies to whichever of them renews.
import { ArrowLeft, ArrowRight, Pencil, Plus, Trash2, Users, X } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { invokeCommand } from "../lib/commands";
import { isArabic, t } from "../lib/i18n";
import { MemberDialogFrame, useCommandRun } from "../members/RenewDialog";
import { DeleteQuestion, EmptyState } from "../shared/components";
import { formatDate, formatMoney, formatNumber, formatPercent } from "../shared/format";
import { InlineMemberChooser } from "../shared/MemberChooser";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Field, Input } from "../shared/ui/input";
import {
  canSaveFamily, familyDebt, familyDeleteDescription, familyEditorFor, familySavedDescription, inGroup, newFamilyEditor,
  saveFamilyRequest, withMember, withoutMember, type FamilyEditor,
} from "./familiesLogic";
import type { FamilyGroup } from "./types";

export function FamiliesDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { reloadMembers } = useData();
  const [groups, setGroups] = useState<FamilyGroup[]>([]);
  // The editor and its search outlive a closing of the dialog; only the groups are read again.
  const [editor, setEditor] = useState<FamilyEditor | null>(null);
  const [search, setSearch] = useState("");
  const [deleting, setDeleting] = useState<FamilyGroup | null>(null);
  const [busy, run] = useCommandRun();
  const canChange = useAuth().hasPermission("members", "edit");

  async function loadGroups() {
    try {
      setGroups(await invokeCommand<FamilyGroup[]>("get_families"));
    } catch {
      setGroups([]);
    }
  }

  useEffect(() => {
    if (open) void loadGroups();
  }, [open]);

  const reloadAll = () => Promise.all([loadGroups(), reloadMembers()]);

  const remove = (group: FamilyGroup) => run(t("تعذر الحذف"), async () => {
    await invokeCommand("delete_family", { id: group.id });
    await reloadAll();
  });

  const save = (saving: FamilyEditor) => run(t("تعذر الحفظ"), async () => {
    await invokeCommand("save_family", saveFamilyRequest(saving));
    toast({ title: t("تم حفظ العيلة ✅"), description: familySavedDescription(saving) });
    setEditor(null);
    setSearch("");
    await reloadAll();
  });

  return (
    <MemberDialogFrame
      open={open}
      onOpenChange={onOpenChange}
      icon={Users}
      title={t("اشتراكات العائلات")}
      className="max-h-[92vh] max-w-2xl overflow-y-auto"
      testId="families-dialog"
    >
      <p className="-mt-2 text-sm text-muted-foreground">
        {t("جمّع أفراد العيلة أو الأصحاب بخصم ثابت — بيتطبق تلقائي لما أي حد فيهم يجدد")}
      </p>
      {editor ? (
        <GroupEditor
          editor={editor}
          onChange={setEditor}
          search={search}
          onSearch={setSearch}
          busy={busy}
          onSave={() => void save(editor)}
          onBack={() => setEditor(null)}
        />
      ) : (
        <GroupList
          groups={groups}
          actions={canChange ? {
            onNew: () => setEditor(newFamilyEditor()),
            onEdit: (group) => setEditor(familyEditorFor(group)),
            onDelete: setDeleting,
          } : null}
        />
      )}
      <DeleteQuestion
        record={deleting}
        onClose={() => setDeleting(null)}
        title={(group) => t("حذف المجموعة «{name}»؟", { name: group.name })}
        description={familyDeleteDescription}
        onConfirm={remove}
      />
    </MemberDialogFrame>
  );
}

/** What a user who may change the groups is offered; null for one who may only look. */
interface GroupActions {
  onNew: () => void;
  onEdit: (group: FamilyGroup) => void;
  onDelete: (group: FamilyGroup) => void;
}

function GroupList({ groups, actions }: { groups: FamilyGroup[]; actions: GroupActions | null }) {
  return (
    <div className="grid gap-3">
      {actions ? (
        <div>
          <Button onClick={actions.onNew}>
            <Plus />
            {t("مجموعة جديدة")}
          </Button>
        </div>
      ) : null}
      {groups.length === 0 ? (
        <EmptyState
          icon={Users}
          title={t("لسه مفيش مجموعات")}
          description={t("اعمل مجموعة لأي عيلة أو أصحاب بيشتركوا مع بعض")}
        />
      ) : (
        groups.map((group) => <GroupCard key={group.id} group={group} actions={actions} />)
      )}
    </div>
  );
}

function GroupCard({ group, actions }: { group: FamilyGroup; actions: GroupActions | null }) {
  const debt = familyDebt(group);
  return (
    <div className="rounded-xl border p-3" data-testid="family-card">
      <div className="flex flex-wrap items-center gap-2">
        <span className="min-w-0 flex-1 truncate font-semibold">{group.name}</span>
        {group.discountPct > 0 ? (
          <span className="chip-success">{t("خصم {discountPct}", { discountPct: formatPercent(group.discountPct) })}</span>
        ) : null}
        {debt > 0 ? <span className="chip-danger">{t("عليهم {debt}", { debt: formatMoney(debt) })}</span> : null}
        {actions ? (
          <>
            <Button size="sm" variant="outline" onClick={() => actions.onEdit(group)}>
              <Pencil />
              {t("تعديل")}
            </Button>
            <Button size="icon-sm" variant="ghost" aria-label={t("حذف")} onClick={() => actions.onDelete(group)}>
              <Trash2 className="text-destructive" />
            </Button>
          </>
        ) : null}
      </div>
      <div className="mt-2 flex flex-wrap gap-1.5">
        {group.members.map((member) => (
          <span key={member.id} className="rounded-full bg-muted px-2.5 py-1 text-xs">
            {t("{name} • لحد {endDate}", { name: member.name, endDate: formatDate(member.endDate) })}
          </span>
        ))}
      </div>
    </div>
  );
}

function GroupEditor({
  editor, onChange, search, onSearch, busy, onSave, onBack,
}: {
  editor: FamilyEditor; onChange: (editor: FamilyEditor) => void; search: string; onSearch: (text: string) => void;
  busy: boolean; onSave: () => void; onBack: () => void;
}) {
  const { membersById } = useData();
  const alreadyIn = useMemo(() => inGroup(editor.memberIds), [editor.memberIds]);
  const BackIcon = isArabic() ? ArrowRight : ArrowLeft;
  return (
    <div className="grid gap-3" data-testid="family-editor">
      <div className="grid gap-3 sm:grid-cols-[1fr_9rem]">
        <Field label={t("اسم المجموعة")} htmlFor="family-name">
          <Input
            id="family-name"
            autoFocus
            value={editor.name}
            onChange={(event) => onChange({ ...editor, name: event.target.value })}
          />
        </Field>
        <Field label={t("نسبة الخصم %")} htmlFor="family-discount">
          <Input
            id="family-discount"
            type="number"
            dir="ltr"
            min={0}
            max={90}
            value={editor.discountPct}
            onChange={(event) => onChange({ ...editor, discountPct: Number(event.target.value) })}
          />
        </Field>
      </div>

      <Field label={t("الأعضاء ({length})", { length: formatNumber(editor.memberIds.length) })}>
        <div className="flex min-h-9 flex-wrap gap-1.5" data-testid="family-members">
          {editor.memberIds.map((id) => (
            <span key={id} className="flex items-center gap-1 rounded-full bg-primary/10 py-1 pe-1 ps-2.5 text-xs">
              {membersById.get(id)?.fullName ?? id}
              <button
                type="button"
                className="rounded-full p-0.5 hover:bg-primary/20"
                aria-label={t("شيل")}
                onClick={() => onChange(withoutMember(editor, id))}
              >
                <X className="h-3 w-3" />
              </button>
            </span>
          ))}
        </div>
      </Field>

      <InlineMemberChooser
        searchIcon
        inputProps={{ type: "search" }}
        placeholder={t("ضيف عضو بالاسم أو الموبايل")}
        aria-label={t("ضيف عضو بالاسم أو الموبايل")}
        listTestId="family-suggestions"
        query={search}
        onQueryChange={onSearch}
        leaveOut={alreadyIn}
        showPhone={false}
        avatarSize={26}
        onPick={(member) => onChange(withMember(editor, member.id))}
      />

      <div className="flex flex-wrap gap-2">
        <Button disabled={!canSaveFamily(editor) || busy} onClick={onSave}>
          {t("حفظ")}
        </Button>
        <Button variant="outline" onClick={onBack}>
          <BackIcon />
          {t("رجوع")}
        </Button>
      </div>
    </div>
  );
}
