// The one date field of the screens: it shows and takes a date in the interface's language and
// order (Arabic-Indic digits typed from an Arabic keyboard included) and hands the form
// "YYYY-MM-DD". The platform's own date input writes the computer's locale whatever the
// interface's language, so an Arabic screen showed and wanted month/day/year.
import { CalendarDays } from "lucide-react";
import { useEffect, useRef, useState, type InputHTMLAttributes } from "react";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { datePlaceholder, readTypedDate, shownDateText } from "./typedDates";
import { Input } from "./ui/input";

type FieldAttributes = Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "defaultValue" | "onChange" | "type">;

export interface DateFieldProps extends FieldAttributes {
  /** "YYYY-MM-DD", or empty for no date. */
  value: string;
  /** Called with a whole day only, or "" once the field is emptied. */
  onChange: (value: string) => void;
}

/**
 * A text field for one day. While the typed text is no whole day the form keeps its last date
 * and the field is marked invalid; leaving the field puts that date's text back, so what the
 * field shows is always what the form holds.
 */
export function DateField({ value, onChange, className, onBlur, placeholder, disabled, ...attributes }: DateFieldProps) {
  const [text, setText] = useState(() => shownDateText(value));
  // The last date this field handed out: a value that differs came from the form (a preset, a
  // computed end date) and replaces what is typed.
  const handedOut = useRef(value);
  const picker = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (value === handedOut.current) return;
    handedOut.current = value;
    setText(shownDateText(value));
  }, [value]);

  const take = (typed: string) => {
    setText(typed);
    const read = readTypedDate(typed);
    if (read === null || read === value) return;
    handedOut.current = read;
    onChange(read);
  };

  const unreadable = readTypedDate(text) === null;
  return (
    <div className={cn("relative min-w-0", className)}>
      <Input
        {...attributes}
        type="text"
        inputMode="numeric"
        autoComplete="off"
        disabled={disabled}
        value={text}
        placeholder={placeholder ?? datePlaceholder()}
        aria-invalid={unreadable || undefined}
        className={cn("w-full pe-9 tabular-nums", unreadable && "border-destructive focus-visible:border-destructive")}
        onChange={(event) => take(event.target.value)}
        onBlur={(event) => {
          setText(shownDateText(value));
          onBlur?.(event);
        }}
      />
      {/* The platform's calendar, for picking with the mouse: its own field stays out of sight
          and out of the tab order, and only hands its day over. */}
      <input
        ref={picker}
        type="date"
        tabIndex={-1}
        aria-hidden
        disabled={disabled}
        value={value}
        onChange={(event) => take(shownDateText(event.target.value))}
        className="pointer-events-none absolute bottom-0 end-1 h-px w-8 opacity-0"
      />
      <button
        type="button"
        tabIndex={-1}
        disabled={disabled}
        aria-label={t("اختار من النتيجة")}
        title={t("اختار من النتيجة")}
        className="absolute inset-y-0 end-0 flex w-9 items-center justify-center text-muted-foreground hover:text-foreground disabled:opacity-50"
        onClick={() => {
          try {
            picker.current?.showPicker();
          } catch {
            // A web view without the platform's picker still has the typed field.
          }
        }}
      >
        <CalendarDays className="h-4 w-4" />
      </button>
    </div>
  );
}

/** A day and a time of day, handed on together as "YYYY-MM-DDTHH:MM" once both are given. */
export function DateTimeField({
  id, value, onChange, timeLabel,
}: {
  id: string;
  /** "YYYY-MM-DDTHH:MM", or empty. */
  value: string;
  onChange: (value: string) => void;
  /** What a screen reader names the time field. */
  timeLabel: string;
}) {
  const [parts, setParts] = useState(() => splitDateTime(value));
  const handedOut = useRef(value);

  useEffect(() => {
    if (value === handedOut.current) return;
    handedOut.current = value;
    setParts(splitDateTime(value));
  }, [value]);

  const change = (patch: Partial<DateTimeParts>) => {
    const next = { ...parts, ...patch };
    setParts(next);
    const joined = next.date && next.time ? `${next.date}T${next.time}` : "";
    if (joined === value) return;
    handedOut.current = joined;
    onChange(joined);
  };

  return (
    <div className="grid grid-cols-[minmax(0,1fr)_minmax(0,8.5rem)] gap-2">
      <DateField id={id} value={parts.date} onChange={(date) => change({ date })} />
      <Input
        id={`${id}-time`}
        type="time"
        dir="ltr"
        aria-label={timeLabel}
        className="min-w-0"
        value={parts.time}
        onChange={(event) => change({ time: event.target.value })}
      />
    </div>
  );
}

interface DateTimeParts {
  date: string;
  time: string;
}

function splitDateTime(value: string): DateTimeParts {
  const [date = "", time = ""] = value.split("T");
  return { date, time: time.slice(0, 5) };
}
