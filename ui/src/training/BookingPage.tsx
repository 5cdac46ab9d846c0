// Every appointment, earliest first, past and cancelled ones too, and booking a new one.
import { CalendarClock, CalendarPlus, Clock, Trash2 } from "lucide-react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useMemo, useRef, useState, useSyncExternalStore } from "react";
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
        <BookingGrid
          bookings={bookings}
          membersById={membersById}
          trainersById={trainersById}
          onDelete={canDelete ? setDeleting : null}
        />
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

// Every card has one height (two lines for the member's name at most), so a club's years of
// appointments are drawn a row of cards at a time, only the rows in view, and none is measured.
const cardHeight = 168;
const cardGap = 16;

// The grid's columns follow the window as the page's breakpoints do: one, two from 768 px,
// three from 1280 px.
const twoColumns = "(min-width: 768px)";
const threeColumns = "(min-width: 1280px)";

function subscribeToWidth(changed: () => void): () => void {
  const queries = [window.matchMedia(twoColumns), window.matchMedia(threeColumns)];
  for (const query of queries) query.addEventListener("change", changed);
  return () => {
    for (const query of queries) query.removeEventListener("change", changed);
  };
}

const columnCount = () => (window.matchMedia(threeColumns).matches ? 3 : window.matchMedia(twoColumns).matches ? 2 : 1);

function BookingGrid({
  bookings, membersById, trainersById, onDelete,
}: {
  bookings: readonly Booking[];
  membersById: ReadonlyMap<string, Member>;
  trainersById: ReadonlyMap<string, Trainer>;
  onDelete: ((booking: Booking) => void) | null;
}) {
  const columns = useSyncExternalStore(subscribeToWidth, columnCount);
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: Math.ceil(bookings.length / columns),
    getScrollElement: () => scroller.current,
    estimateSize: () => cardHeight + cardGap,
    overscan: 3,
  });
  return (
    <div
      ref={scroller}
      className="-mx-1 overflow-y-auto px-1"
      style={{ maxHeight: "max(22rem, calc(100vh - 12rem))" }}
      data-testid="booking-cards"
      data-card-count={bookings.length}
    >
      <div className="relative" style={{ height: virtualizer.getTotalSize() - cardGap }}>
        {virtualizer.getVirtualItems().map((item) => (
          <div
            key={item.key}
            className="absolute inset-x-0 top-0 grid gap-4"
            style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))`, height: cardHeight, transform: `translateY(${item.start}px)` }}
          >
            {bookings.slice(item.index * columns, item.index * columns + columns).map((booking) => (
              <BookingCard
                key={booking.id}
                booking={booking}
                member={membersById.get(booking.memberId)}
                trainer={booking.trainerId === null ? undefined : trainersById.get(booking.trainerId)}
                onDelete={onDelete ? () => onDelete(booking) : null}
              />
            ))}
          </div>
        ))}
      </div>
    </div>
  );
}

function BookingCard({
  booking, member, trainer, onDelete,
}: { booking: Booking; member: Member | undefined; trainer: Trainer | undefined; onDelete: (() => void) | null }) {
  const { day, times } = bookingWhen(booking, dateLocale());
  const status = bookingStatus(booking.status);
  const memberName = member ? member.fullName : t("عضو مش معروف");
  const trainerName = trainer ? trainer.fullName : t("من غير مدرب");
  return (
    <article className="surface group flex h-full min-w-0 flex-col gap-3 overflow-hidden p-4" data-testid="booking-card">
      <div className="flex min-h-11 items-start justify-between gap-2">
        <h2 className="line-clamp-2 min-w-0 font-semibold leading-snug [overflow-wrap:anywhere]" title={memberName} data-testid="booking-member">
          <bdi>{memberName}</bdi>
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
      <div className="flex min-w-0 items-center gap-x-2 whitespace-nowrap text-sm text-muted-foreground" data-testid="booking-when">
        <Clock className="h-4 w-4 shrink-0" />
        <span className="shrink-0" data-testid="booking-day">{day}</span>
        <span className="num truncate" data-testid="booking-times">{times}</span>
      </div>
      <div className="mt-auto flex items-center justify-between gap-2 border-t pt-3">
        <div className="flex min-w-0 items-center gap-2">
          <span
            className="flex h-8 w-8 shrink-0 items-center justify-center rounded-full bg-primary/10 text-xs font-bold text-primary"
            data-testid="booking-trainer-initial"
          >
            {trainerInitial(trainer)}
          </span>
          <span dir="auto" className="min-w-0 truncate text-match-parent text-sm" title={trainerName} data-testid="booking-trainer">{trainerName}</span>
        </div>
        <span className={cn("shrink-0", status.tone === "success" ? "chip-success" : "chip-muted")} data-testid="booking-status">
          {t(status.label)}
        </span>
      </div>
    </article>
  );
}
