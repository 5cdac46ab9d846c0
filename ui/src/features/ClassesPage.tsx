// The group-classes week: planning classes and managing who is booked.
import { CalendarPlus, ChevronLeft, ChevronRight, UsersRound } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { openWhatsAppChat } from "../messaging/chat";
import { EmptyState, PageHeader } from "../shared/components";
import { formatNumber, formatTime, startOfDay, shiftDays, weekdayName } from "../shared/format";
import { toast } from "../shared/toast";
import { ToastAction } from "../shared/ToastHost";
import { Button, buttonVariants } from "../shared/ui/button";
import type { Trainer } from "../training/types";
import { ClassDetail } from "./ClassDetail";
import { ClassEditor } from "./ClassEditor";
import { showFailure } from "./notify";
import {
  classesByDay, editClassForm, fillPercent, isFull, newClassForm, promotionText, weekDays, weekRange, weekRangeText,
  weekStart, type ClassForm,
} from "./classesLogic";
import type { ClassBookingRow, ClassRow } from "./types";

export function ClassesPage() {
  const { hasPermission } = useAuth();
  const { wa } = useData();
  const [start, setStart] = useState(() => weekStart(new Date()));
  const [classes, setClasses] = useState<ClassRow[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [trainers, setTrainers] = useState<Trainer[]>([]);
  const [form, setForm] = useState<ClassForm | null>(null);
  const [selectedId, setSelectedId] = useState<string | null>(null);

  // Only the answer for the week now shown may replace the list: a quick click through the
  // weeks must not leave an older week's classes under the newer week's heading.
  const latestRead = useRef(0);
  const load = useCallback(async () => {
    const read = ++latestRead.current;
    try {
      const listed = await invokeCommand<ClassRow[]>("get_classes", weekRange(start));
      if (read !== latestRead.current) return;
      setClasses(listed);
      setLoaded(true);
    } catch (failure) {
      if (read === latestRead.current) showFailure(failure);
    }
  }, [start]);

  useEffect(() => {
    void load();
  }, [load]);

  useEffect(() => {
    let open = true;
    invokeCommand<Trainer[]>("get_trainers").then(
      (listed) => {
        if (open) setTrainers(listed);
      },
      () => {},
    );
    return () => {
      open = false;
    };
  }, []);

  // No notice for a member the club cannot reach.
  function announcePromotion(member: ClassBookingRow, row: ClassRow) {
    if (!member.phone) return;
    const text = promotionText(member, row, wa.zarvoName);
    toast({
      title: t("{name} اتنقل من الانتظار للحجز ✅", { name: member.name }),
      description: t("ابعتله يعرف إن مكانه اتأكد"),
      action: (
        <ToastAction
          altText={t("ابعت")}
          className={buttonVariants({ variant: "whatsapp", size: "sm" })}
          onClick={() => void openWhatsAppChat(member.phone, text, wa)}
        >
          {t("ابعت واتساب")}
        </ToastAction>
      ),
    });
  }

  const days = weekDays(start);
  const columns = classesByDay(classes, days);
  const today = startOfDay(new Date()).getTime();
  const selected = classes.find((row) => row.id === selectedId) ?? null;
  const canEdit = hasPermission("classes", "edit") || hasPermission("classes", "create");

  return (
    <div className="mx-auto max-w-7xl">
      <PageHeader
        icon={UsersRound}
        title={t("الحصص الجماعية")}
        description={t("حصص بعدد أماكن محدود — لما الحصة تتملي الحجز بيروح لقايمة الانتظار، ولو حد لغى أول واحد مستني بياخد مكانه")}
        actions={hasPermission("classes", "create") ? (
          <Button onClick={() => setForm(newClassForm(new Date()))}>
            <CalendarPlus />
            {t("حصة جديدة")}
          </Button>
        ) : null}
      />

      <div className="surface mb-4 flex flex-wrap items-center justify-between gap-3 p-3" data-testid="classes-week-bar">
        <Button variant="outline" size="sm" onClick={() => setStart(shiftDays(start, -7))}>
          <ChevronRight className="rtl-flip" />
          {t("الأسبوع اللي فات")}
        </Button>
        <div className="flex flex-wrap items-center gap-3">
          <span className="num font-semibold" data-testid="classes-week-range">{weekRangeText(start)}</span>
          <Button variant="ghost" size="sm" onClick={() => setStart(weekStart(new Date()))}>{t("الأسبوع ده")}</Button>
        </div>
        <Button variant="outline" size="sm" onClick={() => setStart(shiftDays(start, 7))}>
          {t("الأسبوع الجاي")}
          <ChevronLeft className="rtl-flip" />
        </Button>
      </div>

      <div className="grid grid-cols-1 gap-3 md:grid-cols-2 xl:grid-cols-7" data-testid="classes-week">
        {days.map((day, i) => {
          const isToday = day.getTime() === today;
          return (
            <section
              key={day.getTime()}
              className={cn("surface flex min-w-0 flex-col gap-2 p-3", isToday && "border-primary ring-1 ring-primary")}
              data-testid="classes-day"
            >
              <h2 className={cn("text-sm font-semibold", isToday && "text-primary")}>
                {weekdayName(day.getDay())} <span className="num">{day.getDate()}</span>
              </h2>
              {columns[i].length === 0 ? (
                <p className="text-sm text-muted-foreground">—</p>
              ) : (
                columns[i].map((row) => <ClassCard key={row.id} row={row} onOpen={() => setSelectedId(row.id)} />)
              )}
            </section>
          );
        })}
      </div>

      {loaded && classes.length === 0 ? (
        <div className="surface mt-4">
          <EmptyState icon={UsersRound} title={t("مفيش حصص الأسبوع ده")} description={t("اعمل حصة وكررها كل أسبوع بضغطة واحدة")} />
        </div>
      ) : null}

      {form ? (
        <ClassEditor
          form={form}
          trainers={trainers}
          onClose={() => setForm(null)}
          onDone={() => {
            setForm(null);
            void load();
          }}
        />
      ) : null}
      {selected ? (
        <ClassDetail
          row={selected}
          canEdit={canEdit}
          canDelete={hasPermission("classes", "delete")}
          onClose={() => setSelectedId(null)}
          onChanged={load}
          onPromoted={announcePromotion}
          // Saving a class, new or changed, is the right to create classes.
          onEdit={hasPermission("classes", "create") ? () => {
            setSelectedId(null);
            setForm(editClassForm(selected));
          } : undefined}
        />
      ) : null}
    </div>
  );
}

function ClassCard({ row, onOpen }: { row: ClassRow; onOpen: () => void }) {
  const full = isFull(row);
  return (
    <button
      type="button"
      onClick={onOpen}
      className="flex w-full min-w-0 flex-col gap-1.5 rounded-xl border bg-background/40 p-2.5 text-start transition-colors hover:border-primary/60"
      data-testid="class-card"
    >
      <span dir="auto" className="w-full truncate text-sm font-semibold text-match-parent">{row.title}</span>
      <span className="flex w-full min-w-0 gap-1 text-xs text-muted-foreground">
        <span className="num shrink-0">{formatTime(row.startTs)}</span>
        {row.trainerName !== null ? (
          <>
            <span className="shrink-0">•</span>
            <span dir="auto" className="min-w-0 truncate text-match-parent">{row.trainerName}</span>
          </>
        ) : null}
      </span>
      <span className="h-1.5 w-full overflow-hidden rounded-full bg-muted">
        <span
          className={cn("block h-full rounded-full", full ? "bg-red-500" : "bg-primary")}
          style={{ width: `${fillPercent(row)}%` }}
          data-testid="class-card-bar"
        />
      </span>
      <span className="flex w-full flex-wrap items-center justify-between gap-x-2 text-xs">
        <span className="num" data-testid="class-card-count">{row.booked.length}/{row.capacity}</span>
        {row.waitlist.length > 0 ? (
          <span className="text-amber-500" data-testid="class-card-waiting">{t("{length} مستنيين", { length: formatNumber(row.waitlist.length) })}</span>
        ) : null}
      </span>
    </button>
  );
}
