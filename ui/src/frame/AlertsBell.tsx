// The top bar's bell: how many things need doing today, opening the sheet that lists them.
import { Bell } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { firstScreenOf, firstScreenSettled } from "../data/firstScreen";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { Button } from "../shared/ui/button";
import { Tip } from "../shared/ui/tooltip";
import { AlertsSheet } from "./AlertsSheet";
import { badgeText, bellLabel, computeAlerts, lowStockOf, lowStockPollMs, type AlertsValue, type StockProduct } from "./alertsLogic";

/** The products running low, read at once and every five minutes for a user who may see the inventory. */
function useLowStock(): StockProduct[] {
  const { hasPermission } = useAuth();
  const canViewInventory = hasPermission("inventory", "view");
  const [lowStock, setLowStock] = useState<StockProduct[]>([]);
  useEffect(() => {
    if (!canViewInventory) return;
    let live = true;
    let timer = 0;
    const read = () => {
      invokeCommand<StockProduct[]>("get_products")
        .then((products) => {
          if (live && Array.isArray(products)) setLowStock(lowStockOf(products));
        })
        // A failed read keeps the last list; the next period tries again.
        .catch(() => {});
    };
    // The first read waits for the page's first screen, so it never queues ahead of that screen's own answer.
    void firstScreenSettled(firstScreenOf(window.location.pathname, hasPermission)).then(() => {
      if (!live) return;
      read();
      timer = window.setInterval(read, lowStockPollMs);
    });
    return () => {
      live = false;
      window.clearInterval(timer);
    };
  }, [canViewInventory, hasPermission]);
  return lowStock;
}

export function useAlerts(): AlertsValue {
  const { hasPermission } = useAuth();
  const { members, settings } = useData();
  const canViewMembers = hasPermission("members", "view");
  const lowStock = useLowStock();
  const riskSetting = settings.at_risk_days;
  return useMemo(
    () => computeAlerts({ members, riskSetting, canViewMembers, lowStock, now: Date.now() }),
    [members, riskSetting, canViewMembers, lowStock],
  );
}

export function AlertsBell() {
  const alerts = useAlerts();
  const [open, setOpen] = useState(false);
  const label = bellLabel(alerts.total);
  return (
    <>
      <Tip label={t("التنبيهات")}>
        <Button variant="ghost" size="icon" className="relative" aria-label={label} onClick={() => setOpen(true)} data-testid="alerts-bell">
          <Bell />
          {alerts.total > 0 ? (
            <span
              className="num absolute -end-0.5 -top-0.5 flex h-[18px] min-w-[18px] items-center justify-center rounded-full bg-[#ef4444] px-1 text-[10px] font-bold leading-none text-white"
              data-testid="alerts-badge"
            >
              {badgeText(alerts.total)}
            </span>
          ) : null}
        </Button>
      </Tip>
      <AlertsSheet open={open} onOpenChange={setOpen} alerts={alerts} />
    </>
  );
}
