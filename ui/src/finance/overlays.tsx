// The finance dialogs any page can call up: extra income, an expense and the owner's report.
// The frame holds whether each is open; a dialog's chunk is fetched and mounted only while it is.
import { createContext, lazy, Suspense, useContext, useMemo, useRef, useState, type ReactNode } from "react";
import { useOwnerReportReminder } from "./ownerReportReminder";

const IncomeDialog = lazy(() => import("./IncomeDialog").then((module) => ({ default: module.IncomeDialog })));
const ExpenseDialog = lazy(() => import("./ExpenseDialog").then((module) => ({ default: module.ExpenseDialog })));
const OwnerReportDialog = lazy(() =>
  import("./OwnerReportDialog").then((module) => ({ default: module.OwnerReportDialog })),
);

export interface FinanceOverlays {
  /** `onDone` runs after an entry is recorded, so the page that opened the dialog can reload. */
  openIncome: (onDone?: () => void) => void;
  openExpense: (onDone?: () => void) => void;
  openOwnerReport: () => void;
}

const noOverlays: FinanceOverlays = { openIncome: () => {}, openExpense: () => {}, openOwnerReport: () => {} };
const FinanceOverlaysContext = createContext<FinanceOverlays>(noOverlays);

export function useFinanceOverlays(): FinanceOverlays {
  return useContext(FinanceOverlaysContext);
}

type OpenOverlay = "income" | "expense" | "ownerReport" | null;

export function FinanceOverlaysProvider({ children }: { children: ReactNode }) {
  const [open, setOpen] = useState<OpenOverlay>(null);
  const afterEntry = useRef<(() => void) | undefined>(undefined);
  const overlays = useMemo<FinanceOverlays>(
    () => ({
      openIncome: (onDone) => {
        afterEntry.current = onDone;
        setOpen("income");
      },
      openExpense: (onDone) => {
        afterEntry.current = onDone;
        setOpen("expense");
      },
      openOwnerReport: () => setOpen("ownerReport"),
    }),
    [],
  );
  const entryDone = () => {
    setOpen(null);
    afterEntry.current?.();
  };
  useOwnerReportReminder(overlays.openOwnerReport);
  const close = (next: boolean) => {
    if (!next) setOpen(null);
  };
  return (
    <FinanceOverlaysContext.Provider value={overlays}>
      {children}
      <Suspense fallback={null}>
        {open === "income" ? <IncomeDialog open onOpenChange={close} onDone={entryDone} /> : null}
        {open === "expense" ? <ExpenseDialog open onOpenChange={close} onDone={entryDone} /> : null}
        {open === "ownerReport" ? <OwnerReportDialog open onOpenChange={close} /> : null}
      </Suspense>
    </FinanceOverlaysContext.Provider>
  );
}
