// The finance area's pages, by page key, each a chunk of its own.
import type { ScreenLoader } from "../frame/lazyScreen";

export const financeScreens: Record<string, ScreenLoader> = {
  cashbox: () => import("./CashboxPage").then((module) => module.CashboxPage),
  expenses: () => import("./ExpensesPage").then((module) => module.ExpensesPage),
  dashboard: () => import("./DashboardPage").then((module) => module.DashboardPage),
  reports: () => import("./ReportsPage").then((module) => module.ReportsPage),
};
