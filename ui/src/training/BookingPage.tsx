// Every appointment, earliest first, past and cancelled ones too, and booking a new one.
import { CalendarClock, CalendarPlus, Clock, Trash2 } from "lucide-react";
import { useMemo, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import type { Member } from "../members/types";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { dateLocale, t } from "../lib/i18n";
import { ConfirmDialog, EmptyState, PageHeader } from "../shared/components";
import { Button } from "../shared/ui/button";
import { BookingDialog } from "./BookingDialog";
import { deleteThenReload, usePageLoad } from "./pageLoad";
import { bookingStatus, bookingWhen, emptyBookingForm, trainerInitial, type BookingForm } from "./bookingLogic";
import type { Booking, Trainer } from "./types";

export function BookingPage() {
  const { hasPermission } = useAuth();
  const canDelete = hasPermission("booking", "delete");
  const { members, membersById } = useData();
  const [bookings, setBookings] = useState<Booking[]>([]);
  const [trainers, setTrainers] = useState<Trainer[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [booking, setBooking] = useState(false);
  const [form, setForm] = useState<BookingForm>(emptyBookingForm);
  const [deleting, setDeleting] = useState<Booking | null>(null);
  const load = usePageLoad(async (open) => {
    try {
      const [listed, staff] = await Promise.all([
        invokeCommand<Booking[]>("get_bookings"),
        invokeCommand<Trainer[]>("get_trainers"),
      ]);
      if (!open()) return;
      setBookings(listed);
      setTrainers(staff);
      setLoaded(true);
    } catch {
      // Both lists keep what they showed.
    }
  });

  const trainersById = useMemo(() => new Map(trainers.map((trainer) => [trainer.id, trainer])), [trainers]);

  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={CalendarClock}
        title={t("المواعيد")}
        description={t("حجوزات التدريب الشخصي والحصص الجماعية")}
        actions={
          <Button onClick={() => setBooking(true)}>
            <CalendarPlus />
            {t("حجز جديد")}
          </Button>
        }
      />

      {bookings.length === 0 ? (
        loaded ? (
          <div className="surface">
            <EmptyState icon={CalendarClock} title={t("مفيش حجوزات جاية")} description={t("اضغط «حجز جديد» وسجّل أول ميعاد")} />
          </div>
        ) : <div className="py-14" />
      ) : (
        <div className="grid gap-4 md:grid-cols-2 xl:grid-cols-3" data-testid="booking-cards">
          {bookings.map((item) => (
            <BookingCard
              key={item.id}
              booking={item}
              member={membersById.get(item.memberId)}
              trainer={item.trainerId === null ? undefined : trainersById.get(item.trainerId)}
              onDelete={canDelete ? () => setDeleting(item) : null}
            />
          ))}
        </div>
      )}

      <BookingDialog
        open={booking}
        onOpenChange={setBooking}
        form={form}
        onFormChange={setForm}
        members={members}
        trainers={trainers}
        onBooked={() => {
          setBooking(false);
          setForm(emptyBookingForm);
          void load();
        }}
      />
      <ConfirmDialog
        open={deleting !== null}
        onOpenChange={(open) => {
          if (!open) setDeleting(null);
        }}
        title={t("تمسح الحجز ده؟")}
        confirmText={t("حذف")}
        destructive
        onConfirm={() => (deleting ? deleteThenReload("delete_booking", deleting.id, load) : undefined)}
      />
    </div>
  );
}

function BookingCard({
  booking, member, trainer, onDelete,
}: { booking: Booking; member: Member | undefined; trainer: Trainer | undefined; onDelete: (() => void) | null }) {
  const { weekday, times } = bookingWhen(booking, dateLocale());
  const status = bookingStatus(booking.status);
  return (
    <article className="surface group flex min-w-0 flex-col gap-3 p-4" data-testid="booking-card">
      <div className="flex items-start justify-between gap-2">
        <h2 className="min-w-0 break-words font-semibold leading-snug [overflow-wrap:anywhere]" data-testid="booking-member">
          <bdi>{member ? member.fullName : t("عضو مش معروف")}</bdi>
        </h2>
        <div className="flex shrink-0 items-center gap-1">
          {onDelete ? (
            // Shown while the pointer is over the card, and to the keyboard once it reaches it.
            <Button
              size="icon-sm"
              variant="ghost"
              aria-label={t("حذف حجز")}
              className="opacity-0 transition-opacity focus-visible:opacity-100 group-hover:opacity-100 group-focus-within:opacity-100"
              onClick={onDelete}
            >
              <Trash2 className="text-destructive" />
            </Button>
          ) : null}
          <span className="chip-info" data-testid="booking-type"><bdi>{booking.bookingType}</bdi></span>
        </div>
      </div>
      <div className="flex flex-wrap items-center gap-x-2 gap-y-1 text-sm text-muted-foreground" data-testid="booking-when">
        <Clock className="h-4 w-4 shrink-0" />
        <span>{weekday}</span>
        <span className="num" data-testid="booking-times">{times}</span>
      </div>
      <div className="flex items-center justify-between gap-2 border-t pt-3">
        <div className="flex min-w-0 items-center gap-2">
          <span
            className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-primary/10 text-xs font-bold text-primary"
            data-testid="booking-trainer-initial"
          >
            {trainerInitial(trainer)}
          </span>
          <span className="min-w-0 break-words text-sm [overflow-wrap:anywhere]" data-testid="booking-trainer"><bdi>{trainer ? trainer.fullName : t("من غير مدرب")}</bdi></span>
        </div>
        <span className={cn("shrink-0", status.tone === "success" ? "chip-success" : "chip-muted")} data-testid="booking-status">
          {t(status.label)}
        </span>
      </div>
    </article>
  );
}
