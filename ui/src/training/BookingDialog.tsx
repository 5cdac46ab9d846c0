// The new-booking dialog: a member, an optional trainer and the appointment's span.
import { useState } from "react";
import type { Member } from "../members/types";
import { invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import { DateTimeField } from "../shared/DateField";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Field } from "../shared/ui/input";
import { MemberChooser } from "../shared/MemberChooser";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { bookingFailureText, bookingRecord, noTrainer, type BookingForm } from "./bookingLogic";
import type { Trainer } from "./types";

/** The form lives with the page, so closing the dialog or a refused booking keeps what was typed. */
export function BookingDialog({
  open, onOpenChange, form, onFormChange, members, trainers, onBooked,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  form: BookingForm;
  onFormChange: (form: BookingForm) => void;
  members: readonly Member[];
  trainers: readonly Trainer[];
  onBooked: () => void;
}) {
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<BookingForm>) => onFormChange({ ...form, ...patch });

  async function confirm() {
    const now = Date.now();
    const booking = bookingRecord(form, now);
    if (!booking) return;
    setBusy(true);
    try {
      await invokeCommand("add_booking", { booking });
      toast({ title: t("تم الحجز"), description: t("الحجز اتسجل بنجاح") });
      onBooked();
    } catch (failure) {
      toast({ title: t("خطأ في الحجز"), description: bookingFailureText(failure), variant: "destructive" });
    } finally {
      setBusy(false);
    }
  }

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[calc(100vh-2rem)] max-w-lg overflow-y-auto" data-testid="booking-dialog" dir={textDirection()}>
        <DialogHeader>
          <DialogTitle>{t("تسجيل حجز جديد")}</DialogTitle>
          <DialogDescription>{t("اكتب تفاصيل الميعاد والمدرب المسؤول")}</DialogDescription>
        </DialogHeader>
        <div className="grid gap-3">
          <Field htmlFor="booking-member" label={t("اختار العضو")}>
            <MemberChooser
              id="booking-member"
              members={members}
              value={form.memberId || null}
              onChange={(chosen) => set({ memberId: chosen?.id ?? "" })}
              placeholder={t("عضو مين؟")}
            />
          </Field>
          <Field htmlFor="booking-trainer" label={t("المدرب (اختياري)")}>
            <Select value={form.trainerId} onValueChange={(trainerId) => set({ trainerId })}>
              <SelectTrigger id="booking-trainer">
                <SelectValue placeholder={t("اختار مدرب...")} />
              </SelectTrigger>
              <SelectContent>
                <SelectItem value={noTrainer}>{t("من غير مدرب")}</SelectItem>
                {trainers.map((trainer) => (
                  <SelectItem key={trainer.id} value={trainer.id}>{trainer.fullName}</SelectItem>
                ))}
              </SelectContent>
            </Select>
          </Field>
          <Field htmlFor="booking-start" label={t("وقت البداية")}>
            <DateTimeField id="booking-start" timeLabel={t("ساعة البداية")} value={form.start} onChange={(start) => set({ start })} />
          </Field>
          <Field htmlFor="booking-end" label={t("وقت النهاية")}>
            <DateTimeField id="booking-end" timeLabel={t("ساعة النهاية")} value={form.end} onChange={(end) => set({ end })} />
          </Field>
        </div>
        <Button disabled={busy || bookingRecord(form, 0) === null} onClick={() => void confirm()}>
          {t("تأكيد الحجز")}
        </Button>
      </DialogContent>
    </Dialog>
  );
}
