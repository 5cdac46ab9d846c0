import {
  forwardRef, useCallback, useLayoutEffect, useRef, useState,
  type ChangeEvent, type ForwardedRef, type InputHTMLAttributes, type KeyboardEvent, type LabelHTMLAttributes, type ReactNode,
  type TextareaHTMLAttributes,
} from "react";
import { cn } from "../../lib/cn";
import { isArabic, t } from "../../lib/i18n";
import {
  foldAtCaret, foldDigits, keepNumber, numberProblem, shownNumberText, steppedNumberText, takesFractions,
  type NumberLimits, type NumberProblem,
} from "../digits";

const inputClasses = (className?: string) =>
  cn(
    "flex h-10 w-full rounded-xl border border-input bg-background/60 px-3 py-2 text-base md:text-sm",
    "placeholder:text-muted-foreground file:border-0 file:bg-transparent file:text-sm",
    "focus-visible:outline-2 focus-visible:outline-offset-0 focus-visible:outline-ring/40 focus-visible:border-primary/60",
    "disabled:cursor-not-allowed disabled:opacity-50",
    className,
  );

export type InputProps = InputHTMLAttributes<HTMLInputElement> & {
  /** A phone or code field: digits typed on an Arabic keyboard (٠–٩, ۰–۹) are written 0–9. */
  asciiDigits?: boolean;
};

// A field that asks for a phone or number keyboard is a phone or code field.
const digitKeyboards: ReadonlySet<string> = new Set(["numeric", "decimal", "tel"]);

// The platform lays a date's parts out in the page's direction: right to left, "12/17/2026" read
// "2026/17/12", the day between the year and the month. These fields keep the one order of both
// languages, and their text sits at the start of the Arabic line (the field is a flex box, so by
// justification as well as alignment).
const orderedTypes: ReadonlySet<string> = new Set(["date", "datetime-local", "month", "week", "time"]);

/**
 * A text field of any type. A number field (`type="number"`), a phone field (`type="tel"`), one
 * asking for a digit keyboard and one marked `asciiDigits` take digits typed in Arabic-Indic or
 * Persian as 0–9, at once and with the caret where it was.
 */
export const Input = forwardRef<HTMLInputElement, InputProps>(({ className, type, asciiDigits, onChange, ...props }, ref) => {
  if (type === "number") return <NumberInput ref={ref} className={className} onChange={onChange} {...props} />;
  const folds = asciiDigits || type === "tel" || digitKeyboards.has(props.inputMode ?? "");
  const ordered = type !== undefined && orderedTypes.has(type);
  return (
    <input
      ref={ref}
      type={type}
      dir={ordered ? "ltr" : undefined}
      className={inputClasses(ordered && isArabic() ? cn("justify-end text-right", className) : className)}
      onChange={folds ? (event) => { foldDigitsInPlace(event.currentTarget); onChange?.(event); } : onChange}
      {...props}
    />
  );
});
Input.displayName = "Input";

/** Rewrites the field's text by `fold`, the caret kept where it was. A field without a caret (e-mail) is left alone. */
function foldInPlace(input: HTMLInputElement, fold: (text: string) => string): void {
  const typed = input.value;
  const caret = input.selectionStart;
  if (caret === null) return;
  const folded = foldAtCaret(typed, caret, fold);
  if (folded.text === typed) return;
  input.value = folded.text;
  input.setSelectionRange(folded.caret, folded.caret);
}

/** Rewrites a search or code field's text with its digits in ASCII, the caret kept where it was. */
export const foldDigitsInPlace = (input: HTMLInputElement): void => foldInPlace(input, foldDigits);

// Sets the text as the keyboard would, so that the screen hears it through its onChange.
function typeText(input: HTMLInputElement, text: string): void {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")?.set?.call(input, text);
  input.dispatchEvent(new Event("input", { bubbles: true }));
}

function numberProblemText(problem: NumberProblem): string {
  switch (problem?.kind) {
    case "notNumber": return t("اكتب رقم");
    case "fraction": return t("اكتب رقم صحيح من غير كسور");
    case "below": return t("لازم الرقم يكون {min} أو أكتر", { min: problem.min });
    case "above": return t("لازم الرقم يكون {max} أو أقل", { max: problem.max });
    default: return "";
  }
}

function setRef<T>(ref: ForwardedRef<T>, node: T | null): void {
  if (typeof ref === "function") ref(node);
  else if (ref) ref.current = node;
}

/**
 * A number field drawn as a text field: a browser's number input drops digits it does not read
 * (٠–٩ among them) before the page sees them, so this one reads its own text, keeps what a number
 * may hold, and does itself what the number input did: the form's range and step check (a
 * bilingual message in place of the browser's), and a step up or down with the arrow keys.
 */
const NumberInput = forwardRef<HTMLInputElement, InputHTMLAttributes<HTMLInputElement>>(
  ({ className, min, max, step, inputMode, value, onChange, onKeyDown, ...props }, ref) => {
    const own = useRef<HTMLInputElement | null>(null);
    const attach = useCallback((node: HTMLInputElement | null) => {
      own.current = node;
      setRef(ref, node);
    }, [ref]);
    // The text as last typed, which the field keeps showing while the screen holds its number.
    const [typed, setTyped] = useState<string | null>(null);
    const limits: NumberLimits = { min, max, step, inputMode };
    const shown = value === undefined ? undefined : shownNumberText(typed, value);
    const shownNumber = shown !== undefined && shown.trim() !== "" ? Number(shown) : Number.NaN;

    useLayoutEffect(() => {
      const input = own.current;
      if (input) input.setCustomValidity(numberProblemText(numberProblem(input.value, limits)));
    });

    const change = (event: ChangeEvent<HTMLInputElement>) => {
      foldInPlace(event.currentTarget, keepNumber);
      setTyped(event.currentTarget.value);
      onChange?.(event);
    };
    const stepByArrow = (event: KeyboardEvent<HTMLInputElement>) => {
      onKeyDown?.(event);
      const input = event.currentTarget;
      if (event.defaultPrevented || input.readOnly || (event.key !== "ArrowUp" && event.key !== "ArrowDown")) return;
      event.preventDefault();
      typeText(input, steppedNumberText(input.value, event.key === "ArrowUp" ? 1 : -1, limits));
    };

    return (
      <input
        type="text"
        role="spinbutton"
        autoComplete="off"
        inputMode={inputMode ?? (takesFractions(limits) ? "decimal" : "numeric")}
        aria-valuemin={min === undefined ? undefined : Number(min)}
        aria-valuemax={max === undefined ? undefined : Number(max)}
        aria-valuenow={Number.isFinite(shownNumber) ? shownNumber : undefined}
        {...props}
        ref={attach}
        className={inputClasses(className)}
        value={shown}
        onChange={change}
        onKeyDown={stepByArrow}
      />
    );
  },
);
NumberInput.displayName = "NumberInput";

export const Textarea = forwardRef<HTMLTextAreaElement, TextareaHTMLAttributes<HTMLTextAreaElement>>(
  ({ className, ...props }, ref) => (
    <textarea
      ref={ref}
      className={cn(
        "flex min-h-[80px] w-full rounded-xl border border-input bg-background/60 px-3 py-2 text-sm",
        "placeholder:text-muted-foreground focus-visible:outline-2 focus-visible:outline-ring/40",
        "disabled:cursor-not-allowed disabled:opacity-50",
        className,
      )}
      {...props}
    />
  ),
);
Textarea.displayName = "Textarea";

export function Label({ className, ...props }: LabelHTMLAttributes<HTMLLabelElement>) {
  return (
    <label
      className={cn(
        "text-sm font-medium leading-none select-none peer-disabled:cursor-not-allowed peer-disabled:opacity-70",
        className,
      )}
      {...props}
    />
  );
}

/** A form's field: its label over its control. */
export function Field({
  label, htmlFor, children, className,
}: { label: ReactNode; htmlFor?: string; children: ReactNode; className?: string }) {
  return (
    <div className={cn("grid min-w-0 gap-1.5", className)}>
      <Label htmlFor={htmlFor}>{label}</Label>
      {children}
    </div>
  );
}
