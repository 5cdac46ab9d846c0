// The one dialog in which a member is registered or edited: personal data and photo, the
// subscription, the card and the money received, with the bill beside it as it is filled in.
import { Check, CreditCard, Gift as GiftIcon, Loader2, Receipt, RefreshCw, TriangleAlert, UserPlus, X } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type Dispatch, type ReactNode, type SetStateAction } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { FieldProblem } from "../features/FieldProblem";
import type { Gift } from "../features/types";
import { openWhatsAppChat, type ChatOptions } from "../messaging/chat";
import { cn } from "../lib/cn";
import { failureText, invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { SegmentedControl } from "../shared/components";
import { DateField } from "../shared/DateField";
import { formatMoney, goalLabels, paymentMethodLabels, todayText } from "../shared/format";
import { MemberAvatar } from "../shared/MemberAvatar";
import { InlineMemberChooser } from "../shared/MemberChooser";
import { forgetMemberPhoto, loadMemberPhoto } from "../shared/memberPhotos";
import { toast } from "../shared/toast";
import { ToastAction } from "../shared/ToastHost";
import { Button, buttonVariants } from "../shared/ui/button";
import { Switch } from "../shared/ui/controls";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field, Input, Textarea } from "../shared/ui/input";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { applyPreset, durationPresets, isPresetChosen } from "./durationPresets";
import {
  applyGift, canCheckGift, changeStartDate, choosePackage, computeBill, duplicatePhoneMember, formPaymentMethods, genderChoices, goalKeys,
  initialFormState, isOnSale, isReferralReward, memberRecord, noChoice, noFreeCodesText, offerChoiceLabel, offerChoices,
  packageCardDetail, packageCards, referralThanksText, referrerProblem, referrerRewardText, rewardEarnedTitle,
  saveProblem, savedMember, userScope, type Bill,
  type MemberFormState, type MemberPrefill, type MemberRecord,
} from "./memberFormLogic";
import { PhotoCapture } from "./PhotoCapture";
import type { Member, Package } from "./types";

export type { MemberPrefill } from "./memberFormLogic";

// A Latin code inside an Arabic sentence keeps its own order, brackets included.
const isolated = (text: string): string => `\u2066${text}\u2069`;

const genderLabels: Record<string, string> = { male: "ذكر", female: "أنثى" };

export function MemberForm({
  open, onOpenChange, member, prefill, onSaved,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  member?: Member | null;
  prefill?: MemberPrefill | null;
  onSaved?: (member: Member) => void;
}) {
  // A new edited member or a new prefill starts the form afresh, like a new opening.
  const formKey = `${member?.id ?? "new"}:${member ? "" : JSON.stringify(prefill ?? null)}`;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[92vh] max-w-5xl overflow-y-auto" data-testid="member-form">
        {open ? (
          <MemberFormBody key={formKey} member={member ?? null} prefill={prefill ?? null} onOpenChange={onOpenChange} onSaved={onSaved} />
        ) : null}
      </DialogContent>
    </Dialog>
  );
}

type PhotoRead = "loading" | "ready" | "failed";

/** An edited member's photo, read afresh on opening: a save must never erase a photo it never saw. */
function useEditedPhoto(memberId: string | undefined, setForm: Dispatch<SetStateAction<MemberFormState>>) {
  const [status, setStatus] = useState<PhotoRead>(memberId ? "loading" : "ready");
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    if (!memberId) return;
    let current = true;
    setStatus("loading");
    forgetMemberPhoto(memberId);
    loadMemberPhoto(memberId).then(
      (photo) => {
        if (!current) return;
        setForm((form) => ({ ...form, photo }));
        setStatus("ready");
      },
      () => {
        if (current) setStatus("failed");
      },
    );
    return () => {
      current = false;
    };
  }, [memberId, attempt, setForm]);
  return { status, retry: () => setAttempt((n) => n + 1) };
}

/** The free card codes a new member could get now; null until known. */
function useFreeCodes(wanted: boolean): [number | null, (count: number) => void] {
  const [freeCodes, setFreeCodes] = useState<number | null>(null);
  useEffect(() => {
    if (!wanted) return;
    let current = true;
    invokeCommand<number>("check_qr_stock").then(
      (count) => {
        if (current) setFreeCodes(count);
      },
      // Unknown stock tells nothing; saving checks it again.
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [wanted]);
  return [freeCodes, setFreeCodes];
}

/** Sends the record; a new member who wants a card is refused while no code is free. */
async function writeMember(
  record: MemberRecord, form: MemberFormState, editing: boolean, leadId: string | null,
  stock: { canCreateCodes: boolean; onCount: (count: number) => void },
): Promise<unknown> {
  if (editing) return invokeCommand("update_member", { member: record, paymentMethod: form.paymentMethod });
  if (form.cardWanted) {
    const count = await invokeCommand<number>("check_qr_stock");
    stock.onCount(count);
    if (!(count > 0)) throw new Error(noFreeCodesText(stock.canCreateCodes));
  }
  return invokeCommand("add_member", {
    member: record, paymentMethod: form.paymentMethod, referredBy: form.referrerId, leadId, giftCode: form.gift?.code ?? null,
  });
}

/** The lowest free code for a saved member; without one the member stays saved, without a card. */
async function giveCard(record: MemberRecord): Promise<{ saved: MemberRecord; cardFailure: string | null }> {
  try {
    const code = await invokeCommand<string>("generate_unique_qr_for_member", { memberId: record.id });
    return { saved: { ...record, qrCode: code }, cardFailure: null };
  } catch (failure) {
    return { saved: record, cardFailure: failureText(failure) };
  }
}

// One notification shows at a time, so the one that needs the desk's attention is the one shown.
function announceSaved(saved: MemberRecord, editing: boolean, answer: unknown, cardFailure: string | null, wa: ChatOptions) {
  if (cardFailure !== null) {
    toast({ title: t("تم الحفظ بدون كارت"), description: cardFailure, variant: "destructive" });
  } else if (!editing && isReferralReward(answer)) {
    const thanks = referralThanksText(answer, saved.fullName);
    toast({
      title: rewardEarnedTitle(answer),
      description: t("اشتراكه اتمد لحد {newEndDate}", { newEndDate: answer.newEndDate }),
      action: (
        <ToastAction
          altText={t("ابعتله شكر")}
          className={buttonVariants({ variant: "whatsapp", size: "sm" })}
          onClick={() => void openWhatsAppChat(answer.referrerPhone, thanks, wa)}
        >
          {t("ابعتله شكر")}
        </ToastAction>
      ),
    });
  } else {
    toast({
      title: editing ? t("تم تحديث بيانات العضو") : t("تم تسجيل العضو بنجاح 🎉"),
      description: saved.qrCode ? t("كود العضوية: {qrCode}", { qrCode: saved.qrCode }) : undefined,
    });
  }
}

function MemberFormBody({
  member, prefill, onOpenChange, onSaved,
}: {
  member: Member | null;
  prefill: MemberPrefill | null;
  onOpenChange: (open: boolean) => void;
  onSaved?: (member: Member) => void;
}) {
  const { user, hasPermission } = useAuth();
  const { packages, packagesById, offersById, members, membersById, qrCardFee, wa } = useData();
  const scope = userScope(user);
  const editing = member !== null;
  const [form, setForm] = useState<MemberFormState>(() =>
    initialFormState({ member, prefill, packages, scope, today: todayText() }),
  );
  const [saving, setSaving] = useState(false);
  // The referrer's problem is shown from the first save that it stopped.
  const [referrerChecked, setReferrerChecked] = useState(false);
  const [freeCodes, setFreeCodes] = useFreeCodes(!editing && form.cardWanted);
  const canCreateCodes = hasPermission("qr", "create");
  const set = <K extends keyof MemberFormState>(key: K, value: MemberFormState[K]) =>
    setForm((current) => ({ ...current, [key]: value }));
  const photoRead = useEditedPhoto(member?.id, setForm);

  // The package list may arrive after the form opened; a new member then starts on its
  // first package, unless a package was already chosen by hand.
  const packageTouched = useRef(false);
  useEffect(() => {
    if (editing || packageTouched.current) return;
    const first = packages.find(isOnSale);
    setForm((current) => (current.packageId === noChoice && first ? choosePackage(current, first) : current));
  }, [editing, packages]);

  const pkg = form.packageId === noChoice ? null : (packagesById.get(form.packageId) ?? null);
  const offer = form.offerId === noChoice ? null : (offersById.get(form.offerId) ?? null);
  const bill = computeBill(form, { pkg, offer, member, settingCardFee: qrCardFee });
  const duplicate = useMemo(() => duplicatePhoneMember(form.phone, members, member?.id), [form.phone, members, member?.id]);
  const photoMissing = editing && photoRead.status !== "ready";

  async function save() {
    if (saving || photoMissing) return;
    const problem = saveProblem(form, bill);
    if (problem) {
      toast({ title: problem, variant: "destructive" });
      return;
    }
    if (!editing && referrerProblem(form)) {
      setReferrerChecked(true);
      document.getElementById("member-referrer")?.focus();
      return;
    }
    setSaving(true);
    const record = memberRecord(form, bill, member, Date.now());
    let answer: unknown;
    try {
      answer = await writeMember(record, form, editing, prefill?.leadId || null, { canCreateCodes, onCount: setFreeCodes });
    } catch (failure) {
      toast({ title: t("تعذر الحفظ"), description: failureText(failure), variant: "destructive" });
      setSaving(false);
      return;
    }
    forgetMemberPhoto(record.id);
    const { saved, cardFailure } = form.cardWanted && !record.qrCode ? await giveCard(record) : { saved: record, cardFailure: null };
    announceSaved(saved, editing, answer, cardFailure, wa);
    setSaving(false);
    onSaved?.(savedMember(saved, member, Date.now()));
    onOpenChange(false);
  }

  return (
    // The form's own checks word every problem; the browser's would stop a typed -300 silently.
    <form
      className="grid gap-5"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      <DialogHeader>
        <DialogTitle className="flex items-center gap-2">
          <UserPlus className="h-5 w-5 text-primary" />
          {editing ? t("تعديل بيانات {fullName}", { fullName: member.fullName }) : t("تسجيل عضو جديد")}
        </DialogTitle>
      </DialogHeader>

      {!editing && form.cardWanted && freeCodes !== null && freeCodes <= 0 ? (
        <div
          role="status"
          data-testid="no-free-codes"
          className="flex flex-wrap items-center gap-3 rounded-xl border border-amber-500/40 bg-amber-500/10 p-3 text-sm"
        >
          <CreditCard className="h-4 w-4 shrink-0 text-amber-500" />
          <span className="min-w-0 flex-1">{noFreeCodesText(canCreateCodes)}</span>
          <Button type="button" size="sm" variant="outline" onClick={() => set("cardWanted", false)}>
            {t("سجّل من غير كارت")}
          </Button>
        </div>
      ) : null}

      <div className="grid gap-5 lg:grid-cols-[minmax(0,1fr)_20rem]">
        <div className="grid content-start gap-5">
          <div className="flex flex-col gap-4 sm:flex-row">
            <div className="flex flex-col items-center gap-2 sm:w-48 sm:shrink-0">
              <PhotoCapture photo={form.photo} onChange={(photo) => set("photo", photo)} disabled={photoMissing} />
              {editing && photoRead.status === "loading" ? (
                <Loader2 className="h-4 w-4 animate-spin text-muted-foreground" aria-hidden />
              ) : null}
              {editing && photoRead.status === "failed" ? (
                <div className="flex flex-col items-center gap-1 text-center" role="alert">
                  <span className="text-xs text-destructive">{t("تعذر تحميل الصورة")}</span>
                  <Button type="button" size="sm" variant="ghost" onClick={photoRead.retry}>
                    <RefreshCw />
                    {t("جرّب تاني")}
                  </Button>
                </div>
              ) : null}
            </div>
            <PersonalFields form={form} set={set} scope={scope} duplicate={duplicate} />
          </div>

          {editing ? null : (
            <GiftField
              code={form.giftCode}
              gift={form.gift}
              onCode={(code) => set("giftCode", code)}
              onChecked={(gift) => {
                const giftPackage = gift.packageId ? (packagesById.get(gift.packageId) ?? null) : null;
                if (giftPackage) packageTouched.current = true;
                setForm((current) => applyGift(current, gift, giftPackage));
              }}
              onCleared={(keepCode) => setForm((current) => ({ ...current, gift: null, giftCode: keepCode ? current.giftCode : "" }))}
            />
          )}

          {editing ? null : (
            <ReferrerField
              referrer={form.referrerId ? (membersById.get(form.referrerId) ?? null) : null}
              query={form.referrerQuery}
              onQuery={(query) => set("referrerQuery", query)}
              onChoose={(id) => setForm((current) => ({ ...current, referrerId: id, referrerQuery: "" }))}
              rewardDays={wa.referralDays}
              problem={referrerChecked ? referrerProblem(form) : null}
            />
          )}

          <SubscriptionSection
            form={form}
            setForm={setForm}
            pkg={pkg}
            member={member}
            onPackageTouched={() => {
              packageTouched.current = true;
            }}
          />
        </div>

        <BillPanel form={form} set={set} bill={bill} member={member} offerName={offer?.name ?? ""}>
          <Button type="submit" size="lg" className="w-full" disabled={saving || photoMissing} data-testid="member-form-submit">
            {saving ? <Loader2 className="animate-spin" /> : <Check />}
            {editing ? t("حفظ التعديلات") : t("تسجيل العضو")}
          </Button>
        </BillPanel>
      </div>
    </form>
  );
}

type SetField = <K extends keyof MemberFormState>(key: K, value: MemberFormState[K]) => void;


function MoneyInput({
  id, value, onChange, readOnly = false,
}: { id: string; value: string; onChange: (text: string) => void; readOnly?: boolean }) {
  return (
    <Input id={id} type="number" min={0} dir="ltr" value={value} readOnly={readOnly} onChange={(e) => onChange(e.target.value)} />
  );
}

function PersonalFields({
  form, set, scope, duplicate,
}: { form: MemberFormState; set: SetField; scope: ReturnType<typeof userScope>; duplicate: Member | null }) {
  return (
    <div className="grid flex-1 gap-3 sm:grid-cols-2">
      <Field label={t("الاسم بالكامل *")} htmlFor="member-name" className="sm:col-span-2">
        <Input id="member-name" autoFocus value={form.fullName} onChange={(e) => set("fullName", e.target.value)} />
      </Field>
      <Field label={t("رقم الموبايل (واتساب) *")} htmlFor="member-phone">
        <Input
          id="member-phone"
          dir="ltr"
          inputMode="tel"
          placeholder="01xxxxxxxxx"
          value={form.phone}
          onChange={(e) => set("phone", e.target.value)}
        />
        {duplicate ? (
          <p className="text-xs text-amber-500" data-testid="duplicate-phone">
            {t("⚠️ الرقم مسجل باسم: {fullName}", { fullName: duplicate.fullName })}
          </p>
        ) : null}
      </Field>
      <div className="grid content-end gap-1.5">
        <SegmentedControl
          className="grid w-full auto-cols-fr grid-flow-col"
          value={form.gender}
          onChange={(gender) => set("gender", gender)}
          options={genderChoices(scope).map((gender) => ({ value: gender, label: t(genderLabels[gender]) }))}
        />
      </div>
      <Field label={t("تاريخ الميلاد (لتهنئة عيد الميلاد)")} htmlFor="member-birth">
        <DateField id="member-birth" value={form.birthDate} onChange={(birthDate) => set("birthDate", birthDate)} />
      </Field>
      <Field label={t("الهدف من التمرين")}>
        <Select value={form.goal || noChoice} onValueChange={(goal) => set("goal", goal === noChoice ? "" : goal)}>
          <SelectTrigger aria-label={t("الهدف من التمرين")}>
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value={noChoice}>{t("غير محدد")}</SelectItem>
            {goalKeys.map((goal) => (
              <SelectItem key={goal} value={goal}>
                {goalLabels[goal]}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </Field>
    </div>
  );
}

function GiftField({
  code, gift, onCode, onChecked, onCleared,
}: {
  code: string;
  gift: Gift | null;
  onCode: (code: string) => void;
  onChecked: (gift: Gift) => void;
  onCleared: (keepCode: boolean) => void;
}) {
  const [checking, setChecking] = useState(false);

  async function check() {
    setChecking(true);
    try {
      const found = await invokeCommand<Gift>("check_gift", { code: code.trim() });
      onChecked(found);
      toast({
        title: t("كارت هدية صالح 🎁"),
        description: t("من {buyerName} — هيتسجل مدفوع بالكامل", { buyerName: found.buyerName }),
      });
    } catch (failure) {
      onCleared(true);
      toast({ title: failureText(failure), variant: "destructive" });
    } finally {
      setChecking(false);
    }
  }

  if (gift) {
    return (
      <div className="flex items-center gap-3 rounded-xl border border-emerald-500/30 bg-emerald-500/5 p-3 text-sm" data-testid="gift-checked">
        <span className="min-w-0 flex-1">
          {t("🎁 هدية من")} <b>{gift.buyerName}</b> — <bdi className="font-mono">{gift.code}</bdi> {t("(مدفوعة)")}
        </span>
        <Button type="button" size="sm" variant="ghost" onClick={() => onCleared(false)}>
          {t("إلغاء")}
        </Button>
      </div>
    );
  }
  return (
    <Field label={t("عنده كارت هدية؟")} htmlFor="member-gift">
      <div className="flex gap-2">
        <Input
          asciiDigits
          id="member-gift"
          dir="ltr"
          className="font-mono"
          placeholder={t("GIFT-XXXX-XXXX (اختياري)")}
          value={code}
          onChange={(e) => onCode(e.target.value.toUpperCase())}
        />
        <Button type="button" variant="outline" disabled={!canCheckGift(code) || checking} onClick={() => void check()}>
          {checking ? <Loader2 className="animate-spin" /> : <GiftIcon />}
          {t("تحقق")}
        </Button>
      </div>
    </Field>
  );
}

function ReferrerField({
  referrer, query, onQuery, onChoose, rewardDays, problem,
}: {
  referrer: Member | null;
  query: string;
  onQuery: (query: string) => void;
  onChoose: (id: string | null) => void;
  rewardDays: string;
  problem: string | null;
}) {
  if (referrer) {
    return (
      <div className="flex items-center gap-3 rounded-xl border border-primary/30 bg-primary/5 p-3" data-testid="referrer">
        <MemberAvatar memberId={referrer.id} name={referrer.fullName} size={30} />
        <div className="min-w-0 flex-1">
          <div className="truncate text-sm font-medium">{referrer.fullName}</div>
          <div className="text-xs text-muted-foreground">
            {referrerRewardText(rewardDays)}
          </div>
        </div>
        <Button type="button" size="icon-sm" variant="ghost" aria-label={t("إلغاء")} onClick={() => onChoose(null)}>
          <X />
        </Button>
      </div>
    );
  }
  return (
    <InlineMemberChooser
      label={t("مين رشّحه؟ (هات صاحبك)")}
      inputId="member-referrer"
      listTestId="referrer-matches"
      placeholder={t("اكتب اسم أو موبايل العضو اللي جابه (اختياري)")}
      query={query}
      onQueryChange={onQuery}
      onPick={(member) => onChoose(member.id)}
      floating
      avatarSize={26}
      inputProps={{
        "aria-invalid": problem ? true : undefined,
        "aria-describedby": problem ? "member-referrer-problem" : undefined,
      }}
      note={problem ? (
        // Between the field and its suggestions, so the list never covers why the save stopped.
        <div id="member-referrer-problem" className="mt-0.5">
          <FieldProblem testId="referrer-problem">{problem}</FieldProblem>
        </div>
      ) : null}
    />
  );
}

function SubscriptionSection({
  form, setForm, pkg, member, onPackageTouched,
}: {
  form: MemberFormState;
  setForm: Dispatch<SetStateAction<MemberFormState>>;
  pkg: Package | null;
  member: Member | null;
  onPackageTouched: () => void;
}) {
  const { packages, offers, qrCardFee } = useData();
  const today = todayText();
  const cards = packageCards(packages, form.packageId);
  const choose = (next: Package | null) => {
    onPackageTouched();
    setForm((current) => choosePackage(current, next));
  };
  const set: SetField = (key, value) => setForm((current) => ({ ...current, [key]: value }));

  return (
    <section className="grid gap-3 rounded-2xl border p-4">
      <h3 className="section-title">{t("الاشتراك")}</h3>
      <div className="grid grid-cols-2 gap-2 md:grid-cols-3" role="radiogroup" aria-label={t("الاشتراك")}>
        {cards.map((card) => (
          <PackageCard
            key={card.id}
            chosen={form.packageId === card.id}
            title={card.name}
            price={formatMoney(card.price)}
            detail={packageCardDetail(card)}
            onClick={() => choose(card)}
          />
        ))}
        <PackageCard
          chosen={form.packageId === noChoice}
          title={t("اشتراك مخصص")}
          detail={t("سعر ومدة يدوي")}
          onClick={() => choose(null)}
        />
      </div>

      <div className="grid gap-3 sm:grid-cols-3">
        {form.packageId === noChoice ? (
          <Field label={t("السعر")} htmlFor="member-price">
            <MoneyInput id="member-price" value={form.customPrice} onChange={(text) => set("customPrice", text)} />
          </Field>
        ) : null}
        <Field label={t("من")} htmlFor="member-start">
          <DateField
            id="member-start"
            value={form.startDate}
            onChange={(startDate) => setForm((current) => changeStartDate(current, startDate, pkg))}
          />
        </Field>
        <Field label={t("إلى")} htmlFor="member-end">
          <DateField id="member-end" value={form.endDate} onChange={(endDate) => set("endDate", endDate)} />
        </Field>
      </div>

      <div className="flex flex-wrap items-center gap-1.5">
        <span className="text-xs text-muted-foreground">{t("مدة سريعة:")}</span>
        {durationPresets.map((preset) => (
          <Button
            key={preset.days}
            type="button"
            size="sm"
            variant={isPresetChosen(preset, form.startDate, form.endDate, today) ? "soft" : "ghost"}
            aria-pressed={isPresetChosen(preset, form.startDate, form.endDate, today)}
            onClick={() => setForm((current) => ({ ...current, ...applyPreset(preset, current.startDate, today) }))}
          >
            {t(preset.label)}
          </Button>
        ))}
      </div>

      <Field label={t("العرض")}>
        <Select value={form.offerId} onValueChange={(offerId) => set("offerId", offerId)}>
          <SelectTrigger aria-label={t("العرض")}>
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            <SelectItem value={noChoice}>{t("بدون عرض")}</SelectItem>
            {offerChoices(offers, form.offerId).map((choice) => (
              <SelectItem key={choice.id} value={choice.id}>
                {offerChoiceLabel(choice, formatMoney)}
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </Field>

      <label className="flex items-center justify-between gap-3 rounded-xl border p-3">
        <span className="grid gap-0.5">
          <span className="text-sm">
            {t("كارت عضوية بكود {v0}", { v0: member?.qrCode ? isolated(`(${member.qrCode})`) : "" })}
          </span>
          <span className="text-xs text-muted-foreground">{t("رسوم الكارت: {qrCardFee}", { qrCardFee: formatMoney(qrCardFee) })}</span>
        </span>
        <Switch checked={form.cardWanted} onCheckedChange={(on) => set("cardWanted", on)} data-testid="card-switch" />
      </label>

      <Field label={t("ملاحظات (إصابات، مواعيد مفضلة...)")} htmlFor="member-notes">
        <Textarea id="member-notes" rows={2} className="min-h-0" value={form.notes} onChange={(e) => set("notes", e.target.value)} />
      </Field>
    </section>
  );
}

function PackageCard({
  chosen, title, price, detail, onClick,
}: { chosen: boolean; title: string; price?: string; detail: string; onClick: () => void }) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={chosen}
      onClick={onClick}
      className={cn(
        "flex flex-col items-start gap-0.5 rounded-xl border p-3 text-start transition-colors hover:border-primary/50",
        chosen && "border-primary bg-primary/10",
      )}
    >
      <span className="w-full truncate text-sm font-semibold">{title}</span>
      {price ? <span className="num text-sm font-bold text-primary">{price}</span> : null}
      <span className="text-xs text-muted-foreground">{detail}</span>
    </button>
  );
}

function BillLine({ label, value, strong = false }: { label: ReactNode; value: string; strong?: boolean }) {
  return (
    <div className={cn("flex items-center justify-between gap-2", strong ? "text-base font-bold" : "text-sm")}>
      <span className={strong ? undefined : "text-muted-foreground"}>{label}</span>
      <span className="num">{value}</span>
    </div>
  );
}

function BillPanel({
  form, set, bill, member, offerName, children,
}: { form: MemberFormState; set: SetField; bill: Bill; member: Member | null; offerName: string; children: ReactNode }) {
  const editing = member !== null;
  const difference = editing ? bill.paid - (member.paidAmount ?? 0) : 0;
  return (
    // Beside the sections it stays in view while they scroll, so the bill and the button that
    // saves it are never out of reach while the form is filled.
    <aside className="grid content-start gap-3 rounded-2xl border bg-muted/30 p-4 lg:sticky lg:top-0 lg:self-start" data-testid="member-bill">
      <h3 className="section-title">
        <Receipt className="h-4 w-4 text-primary" />
        {t("الحساب")}
      </h3>
      <BillLine label={t("سعر الاشتراك")} value={formatMoney(bill.price)} />
      {bill.discount > 0 ? <BillLine label={t("خصم {v0}", { v0: offerName })} value={`- ${formatMoney(bill.discount)}`} /> : null}
      {bill.cardFee > 0 ? <BillLine label={t("رسوم الكارت")} value={formatMoney(bill.cardFee)} /> : null}
      <hr />
      <BillLine label={t("الإجمالي")} value={formatMoney(bill.total)} strong />
      {form.gift ? (
        // What the gift card does not pay is what the drawer takes now: the card fee.
        <div className="grid gap-3" data-testid="member-bill-gift">
          <BillLine label={t("مدفوع بكارت الهدية")} value={`- ${formatMoney(bill.giftPaid)}`} />
          <BillLine label={t("المطلوب دلوقتي")} value={formatMoney(bill.paidNow)} strong />
        </div>
      ) : null}

      <Field label={editing ? t("إجمالي المدفوع") : t("المدفوع الآن")} htmlFor="member-paid">
        <div className="flex gap-2">
          <MoneyInput
            id="member-paid"
            value={form.gift ? String(bill.paidNow) : form.paid}
            readOnly={form.gift !== null}
            onChange={(text) => set("paid", text)}
          />
          <Button type="button" variant="outline" disabled={form.gift !== null} onClick={() => set("paid", String(bill.total))}>
            {t("كامل")}
          </Button>
        </div>
        {form.gift && bill.paidNow > 0 ? (
          <p className="text-xs text-muted-foreground">{t("كارت الهدية بيغطي الاشتراك، ورسوم الكارت بتتدفع دلوقتي")}</p>
        ) : null}
      </Field>
      {editing && difference !== 0 && Number.isFinite(difference) ? (
        <p className="text-xs text-amber-500">
          {t("الفرق ({v0}) هيتسجل في الخزنة باسمك", { v0: formatMoney(difference) })}
        </p>
      ) : null}

      <div className="grid gap-1.5">
        <span className="text-sm font-medium">{t("طريقة الدفع")}</span>
        <SegmentedControl
          className="grid w-full grid-cols-4"
          value={form.paymentMethod}
          onChange={(method) => set("paymentMethod", method)}
          options={formPaymentMethods.map((method) => ({ value: method, label: paymentMethodLabels[method] }))}
        />
      </div>

      <div
        data-testid="member-balance"
        className={cn(
          "flex items-center justify-between gap-2 rounded-xl p-3 text-sm font-semibold",
          bill.balance > 0 ? "bg-destructive/10 text-red-500" : "bg-emerald-500/10 text-emerald-500",
        )}
      >
        <span className="flex items-center gap-1.5">
          {bill.balance > 0 ? <TriangleAlert className="h-4 w-4" /> : <Check className="h-4 w-4" />}
          {bill.balance > 0 ? t("المتبقي على العضو") : t("خالص السداد")}
        </span>
        <span className="num">{formatMoney(bill.balance)}</span>
      </div>
      {children}
    </aside>
  );
}
