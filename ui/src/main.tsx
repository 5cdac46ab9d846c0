// The entry chunk: settles the language before anything is drawn, then shows
// either the one-time language picker or the main interface.
import { createRoot } from "react-dom/client";
import { applyLanguage } from "./lib/i18n";
import { startStoredSessionCheck } from "./auth/sessionCheck";
import { startEarlyDashboardRead } from "./finance/dashboardRead";
import { isLanguageChosen, resolveStartupLanguage } from "./frame/language";
import "./theme/index.css";

async function start() {
  startStoredSessionCheck();
  const [language, chosen] = await Promise.all([resolveStartupLanguage(), isLanguageChosen()]);
  // Commands run one at a time, so the dashboard's read goes after the language reads, which
  // the first drawing waits for, and before the main chunk runs.
  if (chosen) startEarlyDashboardRead();
  applyLanguage(language);
  const root = createRoot(document.getElementById("root")!);
  if (!chosen) {
    const { default: LanguagePicker } = await import("./frame/LanguagePicker");
    root.render(<LanguagePicker />);
    return;
  }
  // Imported only now: the main chunk translates its tables as it loads.
  const { default: UiRoot } = await import("./frame/App");
  root.render(<UiRoot />);
}

void start();
