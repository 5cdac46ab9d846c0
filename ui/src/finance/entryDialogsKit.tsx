// What the income and expense dialogs share on screen: the dialog with its form and record
// button, the amount field and the choice of payment method.
import type { LucideIcon } from "lucide-react";
import { useState, type ReactNode } from "react";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { MemberDialogFrame, methodOptions, useCommandRun } from "../members/RenewDialog";
import { SegmentedControl } from "../shared/components";
import { toast } from "../shared/toast";
import { Button, type ButtonProps } from "../shared/ui/button";
import { Input, Label } from "../shared/ui/input";
import { entryMemory, entryMethods } from "./entryDialogs";

export interface EntryDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** Called after a successful save, before the dialog asks to close. */
  onDone: () => void;
}

/** Runs `fill` when the dialog goes from closed to open, during that render. */
export function useEachOpening(open: boolean, fill: () => void): void {
  const [wasOpen, setWasOpen] = useState(false);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) fill();
  }
}

/** The payment method, kept for the next opening of the same kind of dialog. */
export function useKeptMethod(key: "incomeMethod" | "expenseMethod"): [string, (method: string) => void] {
  const [method, setMethod] = useState(entryMemory[key]);
  const choose = (next: string) => {
    setMethod(next);
    entryMemory[key] = next;
  };
  return [method, choose];
}

/**
 * Sends one entry at a time: busy from the click until the answer, so a double click records
 * once. A success raises `recordedTitle`, calls the caller's refresh and closes; a failure
 * leaves the dialog open with its entries for a fix.
 */
export function useEntryRecorder(command: string, recordedTitle: string, { onDone, onOpenChange }: EntryDialogProps) {
  const [busy, run] = useCommandRun();
  const record = (request: Record<string, unknown> | null) => {
    if (busy || !request) return;
    void run(t("تعذر التسجيل"), async () => {
      await invokeCommand(command, request);
      toast({ title: recordedTitle });
      onDone();
      onOpenChange(false);
    });
  };
  return { busy, record };
}

export function EntryDialog({
  open, onOpenChange, icon, iconClassName, title, testId, submitLabel, submitVariant, canSubmit, onSubmit, children,
}: {
  open: boolean; onOpenChange: (open: boolean) => void; icon: LucideIcon; iconClassName: string; title: string;
  testId: string; submitLabel: string; submitVariant: ButtonProps["variant"]; canSubmit: boolean; onSubmit: () => void;
  children: ReactNode;
}) {
  return (
    <MemberDialogFrame
      open={open}
      onOpenChange={onOpenChange}
      icon={icon}
      iconClassName={iconClassName}
      title={title}
      // Scrolls inside the window when the window is short.
      className="max-h-[calc(100vh-2rem)] max-w-md overflow-y-auto"
      testId={testId}
    >
      <form
        className="grid gap-4"
        onSubmit={(event) => {
          event.preventDefault();
          onSubmit();
        }}
      >
        {children}
        <Button type="submit" size="lg" variant={submitVariant} className="w-full" disabled={!canSubmit}>
          {submitLabel}
        </Button>
      </form>
    </MemberDialogFrame>
  );
}

export function AmountField({ id, value, onChange }: { id: string; value: string; onChange: (text: string) => void }) {
  return (
    <div className="grid gap-1.5">
      <Label htmlFor={id}>{t("المبلغ")}</Label>
      <Input
        id={id}
        type="number"
        dir="ltr"
        autoFocus
        placeholder="0"
        className="h-12 text-lg font-semibold md:text-lg"
        value={value}
        onChange={(e) => onChange(e.target.value)}
      />
    </div>
  );
}

export function MethodChoice({ value, onChange }: { value: string; onChange: (method: string) => void }) {
  return (
    <div className="grid gap-1.5">
      <Label>{t("طريقة الدفع")}</Label>
      <SegmentedControl className="grid w-full grid-cols-4" value={value} onChange={onChange} options={methodOptions(entryMethods)} />
    </div>
  );
}
