// The sheet the bell opens: the front desk's list of what needs doing today, group by group,
// with the products running low.
import {
  AlertTriangle, BellRing, Cake, CalendarClock, CreditCard, PackageX, UserMinus, type LucideIcon,
} from "lucide-react";
import { useNavigate } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { isArabic, t } from "../lib/i18n";
import { LazyComposer } from "../members/LazyComposer";
import { useComposerRequest } from "../messaging/composerRequest";
import { EmptyState, WhatsAppIcon } from "../shared/components";
import { MemberAvatar } from "../shared/MemberAvatar";
import { Button } from "../shared/ui/button";
import { Dialog, DialogDescription, DialogTitle, SheetContent } from "../shared/ui/dialog";
import { groupMessageRequest, shownMembersPerGroup, stockChip, type AlertKey, type AlertsValue } from "./alertsLogic";

const groupLook: Record<AlertKey, { icon: LucideIcon; color: string }> = {
  today: { icon: CalendarClock, color: "#f87171" },
  soon: { icon: AlertTriangle, color: "#fbbf24" },
  expired: { icon: UserMinus, color: "#cbd5e1" },
  debts: { icon: CreditCard, color: "#fb923c" },
  risk: { icon: BellRing, color: "#38bdf8" },
  birthday: { icon: Cake, color: "#f472b6" },
};

export function AlertsSheet({ open, onOpenChange, alerts }: { open: boolean; onOpenChange: (open: boolean) => void; alerts: AlertsValue }) {
  const navigate = useNavigate();
  const { hasPermission } = useAuth();
  const canMessage = hasPermission("messages", "create");
  // Closing the composer only clears its target: the sheet stays open behind it.
  const composer = useComposerRequest();
  const go = (to: string) => {
    onOpenChange(false);
    navigate(to);
  };
  const empty = alerts.groups.length === 0 && alerts.lowStock.length === 0;
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <SheetContent
        side={isArabic() ? "left" : "right"}
        className="w-[420px] max-w-[100vw] overflow-y-auto"
        dir={isArabic() ? "rtl" : "ltr"}
        data-testid="alerts-sheet"
      >
        <div className="border-b px-5 py-4">
          <DialogTitle className="flex items-center gap-2 text-base">
            <BellRing className="h-5 w-5 text-primary" />
            {t("التنبيهات الذكية")}
          </DialogTitle>
          <DialogDescription className="mt-1 text-xs">{t("متابعة يومية لكل حاجة محتاجة تتعمل النهارده")}</DialogDescription>
        </div>
        <div className="space-y-3 p-4">
          {empty ? <EmptyState icon={BellRing} title={t("كل شيء تمام 👌")} description={t("لا توجد تنبيهات حالياً")} /> : null}
          {alerts.groups.map((group) => {
            const { icon: Icon, color } = groupLook[group.key];
            return (
              <section key={group.key} className="surface overflow-hidden" data-testid={`alerts-${group.key}`}>
                <div className="flex items-center gap-2 border-b px-3 py-2.5">
                  <Icon className="h-4 w-4 shrink-0" style={{ color }} />
                  <h3 className="min-w-0 flex-1 text-sm font-semibold leading-snug">{group.label}</h3>
                  <span className="chip-muted num shrink-0" data-testid="alerts-count">{group.members.length}</span>
                  {canMessage ? (
                    <Button
                      variant="whatsapp"
                      size="sm"
                      className="h-7 shrink-0 px-2"
                      onClick={() => composer.open(groupMessageRequest(group))}
                      data-testid="alerts-message-all"
                    >
                      <WhatsAppIcon />
                      {t("للكل")}
                    </Button>
                  ) : null}
                </div>
                <ul className="max-h-[16rem] divide-y overflow-y-auto">
                  {group.members.slice(0, shownMembersPerGroup).map((member) => (
                    <li key={member.id} className="flex items-center gap-3 px-3 py-2" data-testid="alerts-row">
                      <MemberAvatar memberId={member.id} name={member.fullName} size={32} />
                      <button
                        type="button"
                        className="min-w-0 flex-1 text-start"
                        onClick={() => go(`/members?member=${encodeURIComponent(member.id)}`)}
                      >
                        <span className="block truncate text-sm font-medium">{member.fullName}</span>
                        <span className="block truncate text-xs text-muted-foreground">{group.detail(member)}</span>
                      </button>
                      {canMessage ? (
                        <Button
                          variant="ghost"
                          size="icon-sm"
                          className="shrink-0 text-[#25D366] hover:text-[#25D366]"
                          aria-label={t("واتساب")}
                          onClick={() => composer.open(groupMessageRequest(group, member))}
                          data-testid="alerts-message-one"
                        >
                          <WhatsAppIcon />
                        </Button>
                      ) : null}
                    </li>
                  ))}
                </ul>
              </section>
            );
          })}
          {alerts.lowStock.length > 0 ? (
            <section className="surface overflow-hidden" data-testid="alerts-low-stock">
              <div className="flex items-center gap-2 border-b px-3 py-2.5">
                <PackageX className="h-4 w-4 shrink-0 text-red-400" />
                <h3 className="min-w-0 flex-1 truncate text-sm font-semibold">{t("منتجات قاربت على النفاد")}</h3>
                <span className="chip-muted num" data-testid="alerts-count">{alerts.lowStock.length}</span>
                <Button variant="ghost" size="sm" onClick={() => go("/inventory")}>{t("المخزن")}</Button>
              </div>
              <ul className="divide-y">
                {alerts.lowStock.map((product) => {
                  const chip = stockChip(product);
                  return (
                    <li key={product.id} className="flex items-center justify-between gap-3 px-3 py-2 text-sm" data-testid="low-stock-row">
                      <bdi className="min-w-0 truncate">{product.name}</bdi>
                      <span className={`num shrink-0 ${chip.danger ? "chip-danger" : "chip-warning"}`}>{chip.text}</span>
                    </li>
                  );
                })}
              </ul>
            </section>
          ) : null}
        </div>
        <LazyComposer {...composer.props} />
      </SheetContent>
    </Dialog>
  );
}
