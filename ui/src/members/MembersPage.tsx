// The front desk's list of all members: audiences, search and filters over the list in
// memory, each member's subscription, commitment and balance, and every member action,
// each in its own dialog.
import {
  Ban, ChevronLeft, ChevronRight, Download, FileUp, Gift, HeartHandshake, MoreVertical, RefreshCw, Search, Trash2, UserPlus,
  Users, X,
} from "lucide-react";
import { memo, useCallback, useDeferredValue, useEffect, useMemo, useState } from "react";
import { useSearchParams } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { markFirstScreenDrawn, markFirstScreenShown } from "../data/firstScreen";
import { FamiliesDialog } from "../features/FamiliesDialog";
import { inviteAudience } from "../growth/growthLogic";
import { ReferralsDialog } from "../growth/ReferralsDialog";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { isArabic, t, translateCount } from "../lib/i18n";
import { useComposerRequest } from "../messaging/composerRequest";
import { DeleteQuestion, EmptyState, PageHeader, SegmentedControl, WhatsAppIcon } from "../shared/components";
import { exportExcel } from "../shared/exportExcel";
import { formatDate, formatMoney, formatNumber, formatRelative, todayText } from "../shared/format";
import { MemberAvatar } from "../shared/MemberAvatar";
import { forgetMemberPhoto, photoDwellMs, readAheadMemberPhotos } from "../shared/memberPhotos";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Input } from "../shared/ui/input";
import { DeferredDropdownMenu, DropdownMenuItem, DropdownMenuSeparator } from "../shared/ui/menu";
import { Checkbox, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { CollectBalanceDialog } from "./CollectBalanceDialog";
import { FreezeDialog } from "./FreezeDialog";
import { LazyComposer } from "./LazyComposer";
import { MemberForm, type MemberPrefill } from "./MemberForm";
import { MemberImportDialog } from "./MemberImportDialog";
import { MemberProfile } from "./MemberProfile";
import {
  afterAudienceChoice, audienceCategory, audienceCounts, audienceFrom, bulkWhatsApp, defaultSort, dueTodayFrom,
  exportColumns, exportFileName, exportSheetName, filterRows, genderLabel, newMemberKeys, newMemberRequest, pageCount,
  pageRange, pagingFor, pageRows, pagingKey, prepareRows, rowMenuItems, rowMessageCategory, selectedMembers,
  selectionFor, selectionScope, shownPage, sortChoices, sortRows, wholePageSelected, withoutKeys, withPage,
  type GenderFilter, type ListFilters, type MemberRow, type Paging, type Selection, type SortKey,
} from "./membersListLogic";
import { absenceDaysFrom, memberFilters, type MemberFilterKey, type TemplateCategory } from "./memberStatus";
import { RenewDialog } from "./RenewDialog";
import { Sentence } from "../shared/Sentence";
import type { Member } from "./types";

const failureMessage = (failure: unknown): string => (failure instanceof Error ? failure.message : String(failure));

/** A dialog about one member: which member stays while it closes, so its content does not vanish mid-way. */
function useMemberDialog() {
  const [state, setState] = useState<{ open: boolean; member: Member | null }>({ open: false, member: null });
  const show = useCallback((member: Member) => setState({ open: true, member }), []);
  const onOpenChange = useCallback((open: boolean) => setState((current) => ({ ...current, open })), []);
  return { ...state, show, onOpenChange };
}

interface FormState {
  open: boolean;
  member: Member | null;
  prefill: MemberPrefill | null;
}

// Radix select values may not be empty and a package id is free text, so package ids carry a prefix.
const packageValue = (filter: string): string => (filter === "all" || filter === "none" ? filter : `id:${filter}`);
const packageFilterOf = (value: string): string => (value.startsWith("id:") ? value.slice(3) : value);

export function MembersPage() {
  const { hasPermission } = useAuth();
  const { members, firstMembers, packages, packagesById, membersById, settings, loaded, reloadMembers } = useData();
  // On a page load the newest members show while the whole list is read; counts, paging and
  // the export wait for the whole list.
  const previewing = firstMembers !== null;
  const listed = firstMembers ?? members;
  useEffect(() => {
    if (previewing) markFirstScreenDrawn();
  }, [previewing]);
  // Leaving before the newest members came lets the whole list go: the next screen needs it.
  useEffect(() => markFirstScreenShown, []);
  const [params, setParams] = useSearchParams();

  const may = {
    view: hasPermission("members", "view"),
    create: hasPermission("members", "create"),
    edit: hasPermission("members", "edit"),
    delete: hasPermission("members", "delete"),
    export: hasPermission("reports", "export"),
    message: hasPermission("messages", "create"),
  };

  // ---- what the list shows
  const audience = audienceFrom(params);
  const dueToday = dueTodayFrom(params, audience);
  const [search, setSearch] = useState("");
  const typedSearch = useDeferredValue(search);
  const [packageFilter, setPackageFilter] = useState("all");
  const [gender, setGender] = useState<GenderFilter>("all");
  const [chosenSort, setChosenSort] = useState<SortKey | null>(null);
  const sort = chosenSort ?? defaultSort(audience);

  const absenceDays = absenceDaysFrom(settings.at_risk_days);
  const rows = useMemo(() => prepareRows(listed, absenceDays), [listed, absenceDays]);
  const counts = useMemo(() => audienceCounts(rows), [rows]);
  const filters: ListFilters = useMemo(
    () => ({ audience, dueToday, packageFilter, gender, search: typedSearch }),
    [audience, dueToday, packageFilter, gender, typedSearch],
  );
  const results = useMemo(() => sortRows(filterRows(rows, filters, todayText()), sort), [rows, filters, sort]);

  const key = pagingKey(filters, sort);
  const [pagingState, setPaging] = useState<Paging>({ key, page: 1 });
  const paging = pagingFor(pagingState, key);
  if (paging !== pagingState) setPaging(paging);
  const page = shownPage(paging.page, results.length);
  const pages = pageCount(results.length);
  const shown = useMemo(() => pageRows(results, page), [results, page]);
  // A press on the pager draws the next page at once, in one task of some 100 ms in the desktop
  // window: drawn in interruptible slices the window painted between them and the page came
  // half as late again. Once a page has been up a moment the next page's photos are read, so
  // that the rows and their pictures come together.
  const nextPageIds = useMemo(
    () => (page < pages ? pageRows(results, page + 1).map((row) => row.member.id) : []),
    [results, page, pages],
  );
  useEffect(() => {
    if (nextPageIds.length === 0 || !may.view) return;
    const timer = window.setTimeout(() => readAheadMemberPhotos(nextPageIds), photoDwellMs);
    return () => window.clearTimeout(timer);
  }, [nextPageIds, may.view]);
  const turnPage = (delta: number) =>
    setPaging((current) => ({ key, page: shownPage(pagingFor(current, key).page, results.length) + delta }));

  // ---- selection
  const scope = selectionScope(audience, dueToday);
  const [selectionState, setSelection] = useState<Selection>({ scope, ids: new Set() });
  const selection = selectionFor(selectionState, scope);
  if (selection !== selectionState) setSelection(selection);
  const selectedIds = selection.ids;
  const setSelectedIds = (ids: ReadonlySet<string>) => setSelection({ scope, ids });
  const selected = useMemo(
    () => selectedMembers(selectedIds, audience, results, members),
    [selectedIds, audience, results, members],
  );
  const selectedCount = selected.length;
  const bulk = useMemo(
    () => (may.message && !previewing ? bulkWhatsApp(audience, selected, results) : null),
    [may.message, previewing, audience, selected, results],
  );
  const shownIds = shown.map((row) => row.member.id);
  const toggleMember = useCallback((id: string, on: boolean) => {
    setSelection((current) => {
      const ids = new Set(selectionFor(current, scope).ids);
      if (on) ids.add(id);
      else ids.delete(id);
      return { scope, ids };
    });
  }, [scope]);

  // ---- dialogs
  const [form, setForm] = useState<FormState>({ open: false, member: null, prefill: null });
  const [profileId, setProfileId] = useState<string | null>(null);
  const renewal = useMemberDialog();
  const collection = useMemberDialog();
  const freeze = useMemberDialog();
  const [importOpen, setImportOpen] = useState(false);
  const [familiesOpen, setFamiliesOpen] = useState(false);
  const [referralsOpen, setReferralsOpen] = useState(false);
  const [deleting, setDeleting] = useState<Member | null>(null);
  const composer = useComposerRequest();
  const openComposer = composer.open;
  const messageMember = useCallback(
    (member: Member, category: TemplateCategory | undefined) => openComposer({ members: [member], defaultCategory: category }),
    [openComposer],
  );
  const messageAudience = (targets: Member[]) => openComposer({ members: targets, defaultCategory: audienceCategory(audience) });
  const inviteFriends = () => openComposer({
    members: inviteAudience(members), defaultCategory: "referral", defaultTemplateTitle: "هات صاحبك واكسب أيام ببلاش",
  });

  const openEdit = useCallback((member: Member) => setForm({ open: true, member, prefill: null }), []);
  const openProfile = useCallback((member: Member) => setProfileId(member.id), []);
  // Every change a dialog makes is counted, so an open profile reads its history again
  // (subscriptions, payments) beside the list's new figures.
  const [changes, setChanges] = useState(0);
  const reload = useCallback(() => {
    setChanges((count) => count + 1);
    void reloadMembers();
  }, [reloadMembers]);

  // Links from other screens ask for the form or a profile through the address; the request
  // is taken once and dropped from the address, so going back does not open it again.
  useEffect(() => {
    const request = newMemberRequest(params, may.create);
    if (!request) return;
    setForm({ open: true, member: null, prefill: request.prefill });
    setParams(withoutKeys(params, newMemberKeys), { replace: true });
  }, [params, may.create, setParams]);

  useEffect(() => {
    const id = params.get("member");
    // Until the first read arrives the member cannot be told from one that does not exist.
    if (!id || !loaded) return;
    if (membersById.has(id)) setProfileId(id);
    setParams(withoutKeys(params, ["member"]), { replace: true });
  }, [params, loaded, membersById, setParams]);

  function chooseAudience(choice: string) {
    const next = afterAudienceChoice(params, choice as MemberFilterKey);
    if (next) setParams(next);
  }

  async function remove(member: Member) {
    try {
      await invokeCommand("delete_member", { id: member.id });
      forgetMemberPhoto(member.id);
      toast({ title: t("تم حذف العضو") });
      setSelection((current) => {
        const ids = new Set(current.ids);
        ids.delete(member.id);
        return { ...current, ids };
      });
      await reloadMembers();
    } catch (failure) {
      toast({ title: t("تعذر الحذف"), description: failureMessage(failure), variant: "destructive" });
    }
  }

  async function exportList() {
    try {
      await exportExcel(results, exportColumns(packagesById), exportFileName(), exportSheetName());
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureMessage(failure), variant: "destructive" });
    }
  }

  const rowActions: RowActions = useMemo(() => ({
    select: toggleMember,
    profile: openProfile,
    renew: renewal.show,
    collect: collection.show,
    freeze: freeze.show,
    edit: openEdit,
    remove: setDeleting,
    message: messageMember,
  }), [toggleMember, openProfile, renewal.show, collection.show, freeze.show, openEdit, messageMember]);
  const menuRights = useMemo(
    () => ({ edit: may.edit, delete: may.delete, message: may.message }),
    [may.edit, may.delete, may.message],
  );

  const range = pageRange(page, results.length);
  const BackIcon = isArabic() ? ChevronRight : ChevronLeft;
  const ForwardIcon = isArabic() ? ChevronLeft : ChevronRight;

  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={Users}
        title={t("الأعضاء")}
        description={
          previewing
            ? t("جاري تحميل كل الأعضاء...")
            : t("{length} عضو مسجل • {v1} اشتراك نشط", { length: formatNumber(members.length), v1: formatNumber(counts.active) })
        }
        actions={
          <>
            <Button variant="outline" onClick={() => setFamiliesOpen(true)}>
              <HeartHandshake />
              {t("العائلات")}
            </Button>
            <Button variant="outline" onClick={() => setReferralsOpen(true)} data-testid="referrals-open">
              <Gift />
              {t("هات صاحبك")}
            </Button>
            {may.export ? (
              <Button variant="outline" disabled={previewing} onClick={() => void exportList()}>
                <Download />
                Excel
              </Button>
            ) : null}
            {may.create ? (
              <>
                <Button variant="outline" onClick={() => setImportOpen(true)}>
                  <FileUp />
                  {t("استيراد")}
                </Button>
                <Button onClick={() => setForm({ open: true, member: null, prefill: null })}>
                  <UserPlus />
                  {t("عضو جديد")}
                </Button>
              </>
            ) : null}
          </>
        }
      />

      <div className="mb-4 flex flex-wrap items-center gap-2" data-testid="member-audiences">
        <SegmentedControl
          value={audience}
          onChange={chooseAudience}
          options={memberFilters.map((filter) => ({
            value: filter.key,
            label: filter.label,
            count: previewing ? undefined : counts[filter.key],
          }))}
        />
        {dueToday ? (
          <Button
            size="sm"
            variant="soft"
            aria-label={t("إزالة فلتر ينتهي اليوم")}
            onClick={() => setParams(withoutKeys(params, ["due"]))}
          >
            {t("ينتهي اليوم")}
            <X />
          </Button>
        ) : null}
      </div>

      <div className="mb-4 flex flex-wrap items-center gap-2">
        <div className="relative min-w-64 flex-1">
          <Search className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            asciiDigits
            type="search"
            className="ps-9"
            placeholder={t("ابحث بالاسم أو الموبايل أو الكود...")}
            value={search}
            onChange={(event) => setSearch(event.target.value)}
          />
        </div>
        <Select value={packageValue(packageFilter)} onValueChange={(value) => setPackageFilter(packageFilterOf(value))}>
          <SelectTrigger className="w-48" aria-label={t("الباقة")}>
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="all">{t("كل الباقات")}</SelectItem>
            <SelectItem value="none">{t("اشتراك مخصص")}</SelectItem>
            {packages.map((pkg) => (
              <SelectItem key={pkg.id} value={packageValue(pkg.id)}>{pkg.name}</SelectItem>
            ))}
          </SelectContent>
        </Select>
        <Select value={gender} onValueChange={(value) => setGender(value as GenderFilter)}>
          <SelectTrigger className="w-32" aria-label={genderLabel()}>
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value="all">{t("الكل")}</SelectItem>
            <SelectItem value="male">{t("ذكور")}</SelectItem>
            <SelectItem value="female">{t("إناث")}</SelectItem>
          </SelectContent>
        </Select>
        <Select value={sort} onValueChange={(value) => setChosenSort(value as SortKey)}>
          <SelectTrigger className="w-48" aria-label={t("الترتيب")}>
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {sortChoices.map((choice) => (
              <SelectItem key={choice.key} value={choice.key}>{choice.label()}</SelectItem>
            ))}
          </SelectContent>
        </Select>
      </div>

      {selectedCount > 0 ? (
        <div className="surface mb-4 flex flex-wrap items-center gap-3 px-4 py-2.5 text-sm" data-testid="member-selection">
          <span>
            <Sentence text={t("تم تحديد {count} عضو")} pieces={{ count: <span className="num font-semibold">{formatNumber(selectedCount)}</span> }} />
          </span>
          {selectedCount < results.length && !previewing ? (
            <Button
              size="sm"
              variant="outline"
              onClick={() => setSelectedIds(withPage(selectedIds, results.map((row) => row.member.id), true))}
            >
              {t("تحديد كل النتائج ({length})", { length: formatNumber(results.length) })}
            </Button>
          ) : null}
          {bulk ? (
            <Button
              size="sm"
              variant="whatsapp"
              disabled={bulk.countsTargets && bulk.selection.length === 0}
              onClick={() => messageAudience(bulk.selection)}
            >
              <WhatsAppIcon />
              {bulk.countsTargets
                ? `${t("واتساب للمحددين")} (${formatNumber(bulk.selection.length)})`
                : t("واتساب للمحددين")}
            </Button>
          ) : null}
          <Button size="sm" variant="ghost" onClick={() => setSelectedIds(new Set())}>
            {t("إلغاء التحديد")}
          </Button>
        </div>
      ) : null}

      {bulk?.results ? (
        <ResultsWhatsAppBar
          targets={bulk.results.targets}
          invalid={bulk.results.invalid}
          onMessage={messageAudience}
        />
      ) : null}

      {results.length === 0 ? (
        previewing ? null : (
          <div className="surface">
            <EmptyState icon={Users} title={t("لا يوجد أعضاء مطابقين")} description={t("جرّب تغيير الفلتر أو البحث")} />
          </div>
        )
      ) : (
        // Narrower cells below the widest windows: with the sidebar open at the smallest window,
        // the widest chips and the row's actions only just fit; names and package names are cut
        // to boxes of their own so that they never take the room the figures need.
        <div className="surface overflow-x-auto [contain:content]">
          <table className="w-full text-sm" data-testid="members-table">
            <thead>
              <tr className="border-b text-xs text-muted-foreground">
                <th className="w-10 px-2 py-3 text-start xl:px-4">
                  <Checkbox
                    aria-label={t("تحديد أعضاء الصفحة")}
                    checked={wholePageSelected(selectedIds, shownIds)}
                    onCheckedChange={(on) => setSelectedIds(withPage(selectedIds, shownIds, on === true))}
                  />
                </th>
                <th className="px-2 py-3 text-start font-medium xl:px-4">{t("العضو")}</th>
                <th className="px-2 py-3 text-start font-medium xl:px-4">{t("الباقة")}</th>
                <th className="px-2 py-3 text-start font-medium xl:px-4">{t("الاشتراك")}</th>
                <th className="px-2 py-3 text-start font-medium xl:px-4">{t("الالتزام")}</th>
                <th className="px-2 py-3 text-start font-medium xl:px-4">{t("المالية")}</th>
                <th className="px-2 py-3 text-end font-medium xl:px-4">{t("إجراءات")}</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((row) => (
                <MemberTableRow
                  key={row.member.id}
                  row={row}
                  packageName={row.member.packageId ? packagesById.get(row.member.packageId)?.name : undefined}
                  selected={selectedIds.has(row.member.id)}
                  may={menuRights}
                  actions={rowActions}
                />
              ))}
            </tbody>
          </table>
        </div>
      )}

      {results.length > 20 && !previewing ? (
        <div className="mt-4 flex flex-wrap items-center justify-between gap-3 text-sm" data-testid="members-pager">
          <span className="text-muted-foreground">
            <Sentence
              text={t("عرض {first}–{last} من {total}")}
              pieces={{
                first: <span className="num">{formatNumber(range.first)}</span>,
                last: <span className="num">{formatNumber(range.last)}</span>,
                total: <span className="num">{formatNumber(results.length)}</span>,
              }}
            />
          </span>
          <div className="flex items-center gap-2">
            <Button size="icon-sm" variant="outline" aria-label={t("الصفحة السابقة")} disabled={page <= 1} onClick={() => turnPage(-1)}>
              <BackIcon />
            </Button>
            <span className="num" data-testid="members-page">
              {page} / {pages}
            </span>
            <Button size="icon-sm" variant="outline" aria-label={t("الصفحة التالية")} disabled={page >= pages} onClick={() => turnPage(1)}>
              <ForwardIcon />
            </Button>
          </div>
        </div>
      ) : null}

      <MemberForm
        open={form.open}
        onOpenChange={(open) => setForm((current) => (open ? { ...current, open } : { ...current, open, prefill: null }))}
        member={form.member}
        prefill={form.prefill}
        onSaved={(member) => {
          forgetMemberPhoto(member.id);
          reload();
        }}
      />
      <MemberProfile
        open={profileId !== null && membersById.has(profileId)}
        onOpenChange={(open) => {
          if (!open) setProfileId(null);
        }}
        member={profileId ? membersById.get(profileId) ?? null : null}
        changes={changes}
        onEdit={openEdit}
        onRenew={renewal.show}
        onCollect={collection.show}
        onFreeze={freeze.show}
        onWhatsApp={(member, text) => openComposer({ members: [member], initialText: text })}
      />
      <RenewDialog open={renewal.open} onOpenChange={renewal.onOpenChange} member={renewal.member} onDone={reload} />
      <CollectBalanceDialog open={collection.open} onOpenChange={collection.onOpenChange} member={collection.member} onDone={reload} />
      <FreezeDialog
        open={freeze.open}
        onOpenChange={freeze.onOpenChange}
        member={freeze.member}
        onDone={(frozen, notify) => {
          reload();
          // The reply carries the new end date and the last frozen day, which the freeze template names.
          if (frozen && notify) openComposer({ members: [frozen], defaultCategory: "freeze" });
        }}
      />
      <FamiliesDialog open={familiesOpen} onOpenChange={setFamiliesOpen} />
      <ReferralsDialog open={referralsOpen} onOpenChange={setReferralsOpen} onInvite={inviteFriends} />
      {may.create ? <MemberImportDialog open={importOpen} onOpenChange={setImportOpen} onDone={reload} /> : null}
      <LazyComposer {...composer.props} />

      <DeleteQuestion
        record={deleting}
        onClose={() => setDeleting(null)}
        title={(member) => t("حذف {v0}؟", { v0: member.fullName })}
        description={() => t("سيتم حذف العضو وسجل حضوره. المدفوعات المسجلة في الخزنة ستبقى للتقارير.")}
        confirmText={t("حذف نهائي")}
        onConfirm={remove}
      />
    </div>
  );
}

function ResultsWhatsAppBar({
  targets, invalid, onMessage,
}: { targets: Member[]; invalid: number; onMessage: (targets: Member[]) => void }) {
  return (
    <div className="surface mb-4 flex flex-wrap items-center gap-3 px-4 py-2.5 text-sm" data-testid="member-results-whatsapp">
      <Button size="sm" variant="whatsapp" onClick={() => onMessage(targets)}>
        <WhatsAppIcon />
        {`${t("واتساب للنتائج (")}${formatNumber(targets.length)})`}
      </Button>
      {invalid > 0 ? (
        <span className="text-xs text-muted-foreground">{t("أرقام غير صالحة: {v0}", { v0: formatNumber(invalid) })}</span>
      ) : null}
    </div>
  );
}

interface RowActions {
  select: (id: string, on: boolean) => void;
  profile: (member: Member) => void;
  renew: (member: Member) => void;
  collect: (member: Member) => void;
  freeze: (member: Member) => void;
  edit: (member: Member) => void;
  remove: (member: Member) => void;
  message: (member: Member, category: TemplateCategory | undefined) => void;
}

// A row draws again only when its own member, its tick or the user's rights change.
const MemberTableRow = memo(function MemberTableRow({
  row, packageName, selected, may, actions,
}: {
  row: MemberRow; packageName: string | undefined; selected: boolean;
  may: { edit: boolean; delete: boolean; message: boolean }; actions: RowActions;
}) {
  const { member, chip, commitment } = row;
  const items = rowMenuItems(row, may);
  const owes = (member.remainingAmount ?? 0) > 0;
  return (
    <tr className={cn("border-b last:border-b-0", selected && "bg-primary/5")} data-testid="member-row" data-member-id={member.id}>
      <td className="px-2 py-3 xl:px-4">
        <Checkbox
          aria-label={t("تحديد {fullName}", { fullName: member.fullName })}
          checked={selected}
          onCheckedChange={(on) => actions.select(member.id, on === true)}
        />
      </td>
      <td className="min-w-40 px-2 py-3 xl:px-4">
        <button type="button" className="flex max-w-full items-center gap-3 text-start" onClick={() => actions.profile(member)}>
          <MemberAvatar memberId={member.id} name={member.fullName} size={38} />
          <span className="min-w-0">
            <span className="flex items-center gap-1.5 font-medium hover:text-primary">
              {/* At most two lines, cut at the end of the name's own direction; the whole name is
                  its tip and the profile's title. Breaking anywhere keeps one endless word from
                  widening the table past its box. (Aligned to its own start: the browser draws a
                  two-line cut's ellipsis past the edge of a line aligned to the other side.) */}
              <span dir="auto" title={member.fullName} className="line-clamp-2 min-w-0 max-w-60 [overflow-wrap:anywhere]">
                {member.fullName}
              </span>
              {member.blocked === 1 ? <Ban className="h-3.5 w-3.5 shrink-0 text-destructive" aria-label={t("ممنوعين")} /> : null}
            </span>
            <span className="num block text-xs text-muted-foreground">
              <span dir="ltr" className="whitespace-nowrap">{member.phoneNumber}</span>
              {member.qrCode ? <> • <span dir="ltr" className="whitespace-nowrap">{member.qrCode}</span></> : null}
            </span>
          </span>
        </button>
      </td>
      <td className="min-w-20 px-2 py-3 xl:px-4">
        <div dir="auto" title={packageName} className="line-clamp-2 w-fit max-w-40 [overflow-wrap:anywhere]">{packageName ?? t("مخصص")}</div>
        <div className="num whitespace-nowrap text-xs text-muted-foreground">{formatMoney(member.subscriptionPrice)}</div>
      </td>
      <td className="px-2 py-3 xl:px-4">
        <span className={chip.className}>{chip.label}</span>
        <div className="mt-1 text-xs text-muted-foreground">
          {t("حتى {subscriptionEndDate}", { subscriptionEndDate: formatDate(member.subscriptionEndDate) })}
        </div>
      </td>
      <td className="px-2 py-3 xl:px-4">
        <span className={commitment.className}>{commitment.label}</span>
        <div className="mt-1 text-xs text-muted-foreground">
          {formatRelative(member.lastVisit)} • <span className="num">{formatNumber(member.visits30d ?? 0)}</span> {translateCount("زيارة/شهر", member.visits30d ?? 0)}
        </div>
      </td>
      <td className="px-2 py-3 xl:px-4">
        {owes ? (
          <span className="chip-danger">{t("متبقي {remainingAmount}", { remainingAmount: formatMoney(member.remainingAmount) })}</span>
        ) : (
          <span className="chip-success">{t("خالص")}</span>
        )}
      </td>
      <td className="px-2 py-3 xl:px-4">
        <div className="flex items-center justify-end gap-1">
          {/* The browser's own tips, like the name's: a page of rows with a tooltip component on
              each button took a third longer to draw. */}
          {may.message ? (
            <Button
              size="icon-sm"
              variant="ghost"
              aria-label={t("رسالة واتساب")}
              title={t("رسالة واتساب")}
              onClick={() => actions.message(member, rowMessageCategory(row))}
            >
              <WhatsAppIcon className="text-[#25D366]" />
            </Button>
          ) : null}
          {may.edit ? (
            <Button size="icon-sm" variant="ghost" aria-label={t("تجديد")} title={t("تجديد")} onClick={() => actions.renew(member)}>
              <RefreshCw className="text-primary" />
            </Button>
          ) : null}
          <DeferredDropdownMenu
            dir={isArabic() ? "rtl" : "ltr"}
            trigger={
              <Button size="icon-sm" variant="ghost" aria-label={t("إجراءات")}>
                <MoreVertical />
              </Button>
            }
          >
            {items.map((item) =>
              item === "delete" ? (
                <RowDeleteItem key={item} onSelect={() => actions.remove(member)} />
              ) : (
                <DropdownMenuItem key={item} onSelect={() => actions[item](member)}>
                  {menuLabels[item]()}
                </DropdownMenuItem>
              ),
            )}
          </DeferredDropdownMenu>
        </div>
      </td>
    </tr>
  );
});

const menuLabels: Record<"profile" | "collect" | "freeze" | "edit", () => string> = {
  profile: () => t("الملف الكامل"),
  collect: () => t("تحصيل المتبقي"),
  freeze: () => t("تجميد الاشتراك"),
  edit: () => t("تعديل البيانات"),
};

function RowDeleteItem({ onSelect }: { onSelect: () => void }) {
  return (
    <>
      <DropdownMenuSeparator />
      <DropdownMenuItem className="text-destructive data-[highlighted]:text-destructive" onSelect={onSelect}>
        <Trash2 />
        {t("حذف")}
      </DropdownMenuItem>
    </>
  );
}
