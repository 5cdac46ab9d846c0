// The plus button's menu of the front desk's most common actions; absent when none is permitted.
// Whether it is open belongs to the frame, so Alt+N can open it.
import { Plus } from "lucide-react";
import { useRef } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { useFinanceOverlays } from "../finance/overlays";
import { isArabic, t } from "../lib/i18n";
import { Button } from "../shared/ui/button";
import {
  DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuTrigger,
} from "../shared/ui/menu";
import { Tip } from "../shared/ui/tooltip";
import { permittedQuickActions, type QuickAction } from "./shortcuts";

export function QuickActionMenu({ open, onOpenChange, onOpenPalette }: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onOpenPalette: () => void;
}) {
  const { hasPermission } = useAuth();
  const navigate = useNavigate();
  const finance = useFinanceOverlays();
  // A dialog opened from the menu keeps the focus; the menu does not hand it back to its button.
  const openedDialog = useRef(false);
  const entries = permittedQuickActions(hasPermission);
  if (entries.length === 0) return null;

  const run = (entry: QuickAction) => {
    openedDialog.current = !entry.to;
    if (entry.to) navigate(entry.to);
    else if (entry.opens === "palette") onOpenPalette();
    else if (entry.opens === "expense") finance.openExpense();
    else if (entry.opens === "income") finance.openIncome();
    else if (entry.opens === "ownerReport") finance.openOwnerReport();
  };

  return (
    <DropdownMenu open={open} onOpenChange={onOpenChange} dir={isArabic() ? "rtl" : "ltr"}>
      <Tip label={t("إجراء سريع (Alt+N)")}>
        <DropdownMenuTrigger asChild>
          <Button size="icon" className="h-9 w-9" aria-label={t("إجراء سريع")}>
            <Plus />
          </Button>
        </DropdownMenuTrigger>
      </Tip>
      <DropdownMenuContent
        align="end"
        className="w-60"
        data-testid="quick-actions"
        onCloseAutoFocus={(event) => {
          if (openedDialog.current) event.preventDefault();
          openedDialog.current = false;
        }}
      >
        <DropdownMenuLabel>{t("إجراء سريع")}</DropdownMenuLabel>
        {entries.map((entry) => (
          <DropdownMenuItem key={entry.label} onSelect={() => run(entry)}>
            <span className="flex h-7 w-7 items-center justify-center rounded-lg bg-primary/10 text-primary">
              <entry.icon className="h-4 w-4" />
            </span>
            {t(entry.label)}
            {entry.keyHint ? <kbd className="kbd ms-auto" dir="ltr">{entry.keyHint}</kbd> : null}
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
