// One class: booking members onto it, who is booked and who waits, attendance, and the
// way to change or delete it.
import { Pencil, Trash2, X } from "lucide-react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useMemo, useRef, useState, type ReactNode } from "react";
import type { Member } from "../members/types";
import { invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import { ConfirmDialog } from "../shared/components";
import { MemberAvatar } from "../shared/MemberAvatar";
import { formatMoney, formatShortDate, formatTime, weekdayName } from "../shared/format";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { InlineMemberChooser } from "../shared/MemberChooser";
import { alreadyBooked, bookedText, deleteClassQuestion, isFull } from "./classesLogic";
import { showFailure } from "./notify";
import type { BookClassResult, ClassBookingRow, ClassRow } from "./types";

export function ClassDetail({
  row, canEdit, canDelete, onClose, onChanged, onPromoted, onEdit,
}: {
  row: ClassRow;
  canEdit: boolean;
  canDelete: boolean;
  onClose: () => void;
  onChanged: () => Promise<void>;
  onPromoted: (member: ClassBookingRow, row: ClassRow) => void;
  /** Absent for a user who may not save classes, who is then offered no Edit. */
  onEdit?: () => void;
}) {
  const [query, setQuery] = useState("");
  const [busy, setBusy] = useState(false);
  const [askingToDelete, setAskingToDelete] = useState(false);
  const deleteQuestion = deleteClassQuestion(row);
  const booked = useMemo(() => alreadyBooked(row), [row]);
  const ids = { classId: row.id };

  // One command at a time: a second click on a row that is changing would act on stale data.
  async function run(act: () => Promise<void>) {
    if (busy) return;
    setBusy(true);
    try {
      await act();
    } catch (failure) {
      showFailure(failure);
    } finally {
      setBusy(false);
    }
  }

  const book = (member: Member) => run(async () => {
    const result = await invokeCommand<BookClassResult>("book_class", { ...ids, memberId: member.id });
    toast({ title: bookedText(result) });
    setQuery("");
    await onChanged();
  });

  const cancel = (memberId: string) => run(async () => {
    const promoted = await invokeCommand<ClassBookingRow | null>("cancel_class_booking", { ...ids, memberId });
    if (promoted) onPromoted(promoted, row);
    await onChanged();
  });

  const toggleAttended = (booking: ClassBookingRow) => run(async () => {
    await invokeCommand("mark_class_attended", { ...ids, memberId: booking.memberId, attended: booking.status !== "attended" });
    await onChanged();
  });

  const remove = () => run(async () => {
    await invokeCommand("delete_class", { id: row.id });
    onClose();
    await onChanged();
  });

  return (
    <Dialog open onOpenChange={(open) => { if (!open) onClose(); }}>
      <DialogContent className="max-h-[calc(100vh-2rem)] max-w-lg overflow-y-auto" data-testid="class-detail" dir={textDirection()}>
        <DialogHeader>
          <DialogTitle className="break-words [overflow-wrap:anywhere]"><bdi>{row.title}</bdi></DialogTitle>
          <DialogDescription asChild>
            <div className="grid gap-0.5" data-testid="class-detail-when">
              <span>
                {weekdayName(new Date(row.startTs).getDay())} {formatShortDate(row.startTs)} • <span className="num">{formatTime(row.startTs)}</span>
                {" • "}<span className="num">{row.durationMin}</span> {t("دقيقة")}
              </span>
              {row.trainerName ? <span>{t("المدرب: {trainerName}", { trainerName: row.trainerName })}</span> : null}
              {row.price > 0 ? <span><span className="num">{formatMoney(row.price)}</span></span> : null}
            </div>
          </DialogDescription>
        </DialogHeader>

        {canEdit ? (
          <InlineMemberChooser
            query={query}
            onQueryChange={setQuery}
            placeholder={isFull(row) ? t("الحصة مليانة — الحجز هيروح لقايمة الانتظار") : t("احجز لعضو — دوّر بالاسم أو الموبايل")}
            aria-label={t("احجز لعضو — دوّر بالاسم أو الموبايل")}
            inputTestId="class-member-search"
            listTestId="class-suggestions"
            leaveOut={booked}
            onPick={(member) => void book(member)}
            clearOnPick={false}
            disabled={busy}
            showPhone={false}
            avatarSize={24}
          />
        ) : null}

        <section className="grid gap-2" data-testid="class-booked">
          <h3 className="flex items-center justify-between text-sm font-semibold">
            {t("المحجوزين")}
            <span className="num">{row.booked.length}/{row.capacity}</span>
          </h3>
          {row.booked.length === 0 ? (
            <p className="text-sm text-muted-foreground">{t("لسه محدش حجز")}</p>
          ) : (
            <BookingList rows={row.booked} maxHeight="min(15rem, 26vh)" testId="class-booked-list" render={(booking) => (
              <div className="flex h-full items-center gap-2" data-testid="class-booked-row">
                <MemberAvatar memberId={booking.memberId} name={booking.name} size={28} />
                <span className="line-clamp-1 min-w-0 flex-1 break-words text-sm" title={booking.name}><bdi>{booking.name}</bdi></span>
                {canEdit ? (
                  <>
                    <Button
                      size="sm"
                      variant={booking.status === "attended" ? "success" : "outline"}
                      aria-pressed={booking.status === "attended"}
                      disabled={busy}
                      onClick={() => void toggleAttended(booking)}
                    >
                      {booking.status === "attended" ? t("حضر") : t("دخل")}
                    </Button>
                    <Button
                      size="icon-sm" variant="ghost" aria-label={t("إلغاء الحجز")} title={t("إلغاء الحجز")}
                      disabled={busy} onClick={() => void cancel(booking.memberId)}
                    >
                      <X className="text-destructive" />
                    </Button>
                  </>
                ) : null}
              </div>
            )} />
          )}
        </section>

        {row.waitlist.length > 0 ? (
          <section className="grid gap-2 rounded-xl border border-amber-500/40 bg-amber-500/5 p-3" data-testid="class-waitlist">
            <h3 className="text-sm font-semibold text-amber-500">{t("قايمة الانتظار")}</h3>
            <BookingList rows={row.waitlist} maxHeight="min(10rem, 16vh)" testId="class-waitlist-list" render={(booking, i) => (
              <div className="flex h-full items-center gap-2" data-testid="class-waitlist-row">
                <span className="num min-w-6 shrink-0 text-center text-sm font-semibold text-amber-500">{i + 1}</span>
                <span className="line-clamp-1 min-w-0 flex-1 break-words text-sm" title={booking.name}><bdi>{booking.name}</bdi></span>
                {canEdit ? (
                  <Button
                    size="icon-sm" variant="ghost" aria-label={t("شيله من الانتظار")} title={t("شيله من الانتظار")}
                    disabled={busy} onClick={() => void cancel(booking.memberId)}
                  >
                    <X className="text-destructive" />
                  </Button>
                ) : null}
              </div>
            )} />
          </section>
        ) : null}

        {onEdit || canDelete ? (
          <DialogFooter className="border-t pt-4">
            {onEdit ? (
              <Button variant="outline" onClick={onEdit}>
                <Pencil />
                {t("تعديل")}
              </Button>
            ) : null}
            {canDelete ? (
              <Button
                variant="destructive"
                disabled={busy}
                onClick={() => (deleteQuestion ? setAskingToDelete(true) : void remove())}
              >
                <Trash2 />
                {t("امسح الحصة")}
              </Button>
            ) : null}
          </DialogFooter>
        ) : null}
        {deleteQuestion ? (
          <ConfirmDialog
            open={askingToDelete}
            onOpenChange={setAskingToDelete}
            {...deleteQuestion}
            confirmText={t("امسح الحصة")}
            destructive
            onConfirm={remove}
          />
        ) : null}
      </DialogContent>
    </Dialog>
  );
}

// A class may hold hundreds of members with a long waiting list: each list scrolls in its own
// box of set rows, only those in view drawn, so the dialog's buttons stay where they are.
const bookingRowHeight = 36;

function BookingList({
  rows, maxHeight, testId, render,
}: {
  rows: readonly ClassBookingRow[];
  maxHeight: string;
  testId: string;
  render: (booking: ClassBookingRow, index: number) => ReactNode;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => bookingRowHeight,
    getItemKey: (index) => rows[index].memberId,
    overscan: 6,
  });
  return (
    <div ref={scroller} className="-mx-1 overflow-y-auto px-1" style={{ maxHeight }} data-testid={testId}>
      <div className="relative" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => (
          <div
            key={item.key}
            className="absolute inset-x-0 top-0"
            style={{ height: bookingRowHeight, transform: `translateY(${item.start}px)` }}
          >
            {render(rows[item.index], item.index)}
          </div>
        ))}
      </div>
    </div>
  );
}
