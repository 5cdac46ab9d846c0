// Money out of the cashbox against a category: the club's own list, the built-in one, or
// a category typed on the spot.
import { ArrowUpFromLine } from "lucide-react";
import { useMemo, useState } from "react";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import { Input, Label } from "../shared/ui/input";
import {
  chooseCategory, entryMemory, expenseCategories, expenseRequest, openingCategory, typeCategory, type CategoryChoice,
} from "./entryDialogs";
import { AmountField, EntryDialog, MethodChoice, useEachOpening, useEntryRecorder, useKeptMethod, type EntryDialogProps } from "./entryDialogsKit";

export function ExpenseDialog({ open, onOpenChange, onDone }: EntryDialogProps) {
  const { settings } = useData();
  const categories = useMemo(() => expenseCategories(settings), [settings]);
  const [choice, setChoice] = useState<CategoryChoice>(() => openingCategory(entryMemory.expenseCategory, categories));
  const [amountText, setAmountText] = useState("");
  const [details, setDetails] = useState("");
  const [method, chooseMethod] = useKeptMethod("expenseMethod");
  const { busy, record } = useEntryRecorder("add_expense", t("تم تسجيل المصروف"), { open, onOpenChange, onDone });

  useEachOpening(open, () => {
    setChoice(openingCategory(entryMemory.expenseCategory, categories));
    setAmountText("");
    setDetails("");
  });

  const request = expenseRequest({ category: choice.category, amountText, method, details });

  // Kept as soon as it is chosen, so the next opening starts from it whether or not this one records.
  const pick = (next: CategoryChoice) => {
    setChoice(next);
    entryMemory.expenseCategory = next.category;
  };

  return (
    <EntryDialog
      open={open}
      onOpenChange={onOpenChange}
      icon={ArrowUpFromLine}
      iconClassName="text-red-400"
      title={t("تسجيل مصروف")}
      testId="expense-dialog"
      submitLabel={t("تسجيل مصروف")}
      submitVariant="destructive"
      canSubmit={!busy && request !== null}
      onSubmit={() => record(request)}
    >
      <div className="grid gap-2">
        <Label>{t("البند")}</Label>
        <div className="flex flex-wrap gap-1.5" data-testid="expense-categories">
          {categories.map((category) => {
            const chosen = choice.typed === "" && choice.category === category;
            return (
              <button
                key={category}
                type="button"
                aria-pressed={chosen}
                onClick={() => pick(chooseCategory(category))}
                className={cn(
                  "rounded-lg border px-2.5 py-1.5 text-xs font-medium transition-colors",
                  chosen ? "border-primary bg-primary/15 text-primary" : "text-muted-foreground hover:border-primary/50 hover:text-foreground",
                )}
              >
                <bdi>{category}</bdi>
              </button>
            );
          })}
        </div>
        <Input
          aria-label={t("أو اكتب بند تاني")}
          placeholder={t("أو اكتب بند تاني")}
          value={choice.typed}
          onChange={(e) => pick(typeCategory(e.target.value, categories))}
        />
      </div>
      <AmountField id="expense-amount" value={amountText} onChange={setAmountText} />
      <MethodChoice value={method} onChange={chooseMethod} />
      <div className="grid gap-1.5">
        <Label htmlFor="expense-details">{t("التفاصيل (مثلاً فاتورة الكهرباء لشهر أكتوبر)")}</Label>
        <Input id="expense-details" value={details} onChange={(e) => setDetails(e.target.value)} />
      </div>
    </EntryDialog>
  );
}
