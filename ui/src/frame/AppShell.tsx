// The frame around every signed-in page: sidebar, top bar, page area and the
// overlays any page can call up.
import {
  ChevronsLeft, ChevronsRight, Keyboard, KeyRound, LogOut, Menu, Monitor, Moon, ScanLine, Search, Sun,
} from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { Link, Outlet, useLocation, useNavigate } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { ChangePasswordDialog } from "../auth/ChangePasswordDialog";
import { ClockedInDot, ClockMenuItem, useClock } from "../features/ClockControl";
import { FinanceOverlaysProvider } from "../finance/overlays";
import { cn } from "../lib/cn";
import { isArabic, t } from "../lib/i18n";
import { readStorage, writeStorage } from "../lib/storage";
import {
  Avatar, BrandLogo, DisplayPreferencesDialog, PageErrorBoundary, ShortcutsDialog, useAppDisplayName,
} from "../shared/components";
import { Button } from "../shared/ui/button";
import { Dialog, DialogDescription, DialogTitle, SheetContent } from "../shared/ui/dialog";
import {
  DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuSeparator, DropdownMenuTrigger,
} from "../shared/ui/menu";
import { Tip } from "../shared/ui/tooltip";
import { TodaysMessagesButton } from "../messaging/TodaysMessagesButton";
import { useBranding } from "../theme/BrandingProvider";
import { AlertsBell } from "./AlertsBell";
import { pageForPath, pageGroups, pageRegistry } from "./pageRegistry";
import { SeasonBanner } from "./SeasonBanner";
import { QuickActionMenu } from "./QuickActions";
import { SearchPalette } from "./SearchPalette";
import { useFrameKeys } from "./shortcuts";

function isCurrent(path: string, current: string): boolean {
  if (path === "/") return current === "/";
  return current === path || current.startsWith(path + "/");
}

export function AppSidebar({ collapsed, onNavigate }: { collapsed: boolean; onNavigate?: () => void }) {
  const { hasPermission } = useAuth();
  const { shown } = useBranding();
  const appName = useAppDisplayName();
  const { pathname } = useLocation();
  const tipSide = isArabic() ? "left" : "right";

  return (
    <div className="flex h-full flex-col" data-testid="sidebar">
      <div className={cn("flex items-center gap-3 px-4 py-5", collapsed && "justify-center px-2")}>
        <div className="flex h-10 w-10 shrink-0 items-center justify-center overflow-hidden rounded-xl border bg-card p-1">
          <BrandLogo className="h-full w-full" />
        </div>
        {collapsed ? null : (
          // Each line runs in its own text's direction, so a cut name loses its end, not its
          // beginning (a Latin name in the Arabic sidebar too); the whole of it is the tip.
          <div className="min-w-0">
            <div dir="auto" title={appName} className="truncate font-bold text-match-parent">
              {appName}
            </div>
            {shown.tagline ? (
              <div dir="auto" title={shown.tagline} className="truncate text-[11px] text-muted-foreground text-match-parent">
                {shown.tagline}
              </div>
            ) : null}
          </div>
        )}
      </div>
      <nav className="flex-1 overflow-y-auto px-3 pb-4">
        {pageGroups.map((group) => {
          const entries = pageRegistry.filter(
            (entry) => entry.group === group.key && !entry.hidden && hasPermission(entry.key, "view"),
          );
          if (entries.length === 0) return null;
          return (
            <div key={group.key} className="mt-4 first:mt-0">
              {collapsed ? null : (
                <div className="mb-1 px-3 text-[11px] font-semibold text-muted-foreground">{group.label}</div>
              )}
              <ul className="grid gap-0.5">
                {entries.map((entry) => {
                  const active = isCurrent(entry.path, pathname);
                  const Icon = entry.icon;
                  const link = (
                    <Link
                      to={entry.path}
                      onClick={onNavigate}
                      data-page={entry.key}
                      aria-current={active ? "page" : undefined}
                      className={cn(
                        "relative flex items-center gap-3 rounded-xl px-3 py-2 text-[13.5px] text-sidebar-foreground transition-colors",
                        "hover:bg-sidebar-accent hover:text-sidebar-accent-foreground",
                        active && "bg-primary/10 text-primary",
                        collapsed && "justify-center px-0",
                      )}
                    >
                      {active ? <span className="absolute inset-y-1.5 start-0 w-1 rounded-full bg-primary" /> : null}
                      <Icon className="h-[18px] w-[18px] shrink-0" />
                      {collapsed ? <span className="sr-only">{entry.label}</span> : <span className="truncate">{entry.label}</span>}
                    </Link>
                  );
                  return (
                    <li key={entry.key}>
                      {collapsed ? <Tip label={entry.label} side={tipSide} delayDuration={0}>{link}</Tip> : link}
                    </li>
                  );
                })}
              </ul>
            </div>
          );
        })}
      </nav>
    </div>
  );
}

function AccountMenu({ onPreferences, onShortcuts, onPassword }: {
  onPreferences: () => void; onShortcuts: () => void; onPassword: () => void;
}) {
  const { user, logout, isSuperAdmin } = useAuth();
  const navigate = useNavigate();
  const clock = useClock(user?.id);
  if (!user) return null;
  const roleLine = isSuperAdmin
    ? t("مدير عام")
    : user.roles.length
      ? user.roles.join(t("، "))
      : t("بدون دور");
  return (
    <DropdownMenu dir={isArabic() ? "rtl" : "ltr"}>
      <DropdownMenuTrigger asChild>
        <button type="button" aria-label={t("قائمة الحساب")} className="flex items-center gap-2 rounded-xl p-1 hover:bg-accent">
          <span className="relative">
            <Avatar name={user.fullName} size={34} />
            <ClockedInDot clock={clock} />
          </span>
          <span className="hidden max-w-40 text-start md:block">
            <span dir="auto" title={user.fullName} className="block truncate whitespace-nowrap text-sm font-semibold leading-tight text-match-parent">
              {user.fullName}
            </span>
            <span dir="auto" className="block truncate whitespace-nowrap text-[11px] text-muted-foreground text-match-parent">{roleLine}</span>
          </span>
        </button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-56">
        <DropdownMenuLabel>
          <div className="font-semibold">{user.fullName}</div>
          <div dir="ltr" className="truncate text-start text-xs text-muted-foreground">{user.email}</div>
        </DropdownMenuLabel>
        <DropdownMenuSeparator />
        <ClockMenuItem clock={clock} />
        <DropdownMenuItem onSelect={onPreferences}>
          <Monitor />
          {t("تفضيلات العرض")}
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={onShortcuts}>
          <Keyboard />
          {t("اختصارات الكيبورد")}
          <kbd className="kbd ms-auto">?</kbd>
        </DropdownMenuItem>
        <DropdownMenuItem onSelect={onPassword}>
          <KeyRound />
          {t("تغيير كلمة المرور")}
        </DropdownMenuItem>
        <DropdownMenuItem
          className="text-red-400"
          onSelect={async () => {
            await logout();
            navigate("/login");
          }}
        >
          <LogOut />
          {t("تسجيل الخروج")}
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export function AppShell() {
  const { user, hasPermission, mustChangePassword } = useAuth();
  const { mode, prefs, setPrefs } = useBranding();
  const appName = useAppDisplayName();
  const { pathname } = useLocation();

  const [collapsed, setCollapsed] = useState(() => readStorage("sidebar_collapsed") === "1");
  const [mobileOpen, setMobileOpen] = useState(false);
  const [passwordOpen, setPasswordOpen] = useState(false);
  const [preferencesOpen, setPreferencesOpen] = useState(false);
  const [shortcutsOpen, setShortcutsOpen] = useState(false);
  const [quickOpen, setQuickOpen] = useState(false);
  const [paletteOpen, setPaletteOpen] = useState(false);
  const openPalette = useCallback(() => setPaletteOpen(true), []);
  useFrameKeys(hasPermission, {
    togglePalette: () => setPaletteOpen((open) => !open),
    openQuickActions: () => setQuickOpen(true),
    openShortcuts: () => setShortcutsOpen(true),
  });

  useEffect(() => {
    writeStorage("sidebar_collapsed", collapsed ? "1" : "0");
  }, [collapsed]);

  // Another page opens at its top, not at the height the last one was scrolled to.
  const pageArea = useRef<HTMLElement>(null);
  useLayoutEffect(() => {
    if (pageArea.current) pageArea.current.scrollTop = 0;
  }, [pathname]);

  const page = pageForPath(pathname);
  useEffect(() => {
    document.title = page ? `${page.label} • ${appName}` : appName;
  }, [page, appName]);

  if (!user) return null;

  const dark = mode === "dark";
  const startSide = isArabic() ? "right" : "left";

  return (
    <FinanceOverlaysProvider>
      <div className="flex h-full">
        <aside
          className={cn(
            "app-sidebar relative z-20 hidden shrink-0 border-e border-sidebar-border bg-sidebar transition-[width] duration-300 lg:block",
            collapsed ? "w-[72px]" : "w-64",
          )}
        >
          <AppSidebar collapsed={collapsed} />
          <Tip label={collapsed ? t("توسيع القائمة") : t("تصغير القائمة")} side={isArabic() ? "left" : "right"}>
            <button
              type="button"
              aria-label={collapsed ? t("توسيع القائمة") : t("تصغير القائمة")}
              onClick={() => setCollapsed((value) => !value)}
              className="absolute -end-3 top-7 flex h-6 w-6 items-center justify-center rounded-full border bg-card text-muted-foreground shadow hover:text-foreground"
            >
              {collapsed ? <ChevronsLeft className="rtl-flip h-3.5 w-3.5" /> : <ChevronsRight className="rtl-flip h-3.5 w-3.5" />}
            </button>
          </Tip>
        </aside>

        <Dialog open={mobileOpen} onOpenChange={setMobileOpen}>
          <SheetContent side={startSide} className="w-[18rem]">
            <DialogTitle className="sr-only">{t("فتح القائمة")}</DialogTitle>
            <DialogDescription className="sr-only">{appName}</DialogDescription>
            <AppSidebar collapsed={false} onNavigate={() => setMobileOpen(false)} />
          </SheetContent>
        </Dialog>

        <div className="flex min-w-0 flex-1 flex-col">
          <SeasonBanner />
          <header className="app-topbar flex h-16 shrink-0 items-center gap-2 border-b bg-background/70 px-4 backdrop-blur">
            <Button variant="ghost" size="icon" className="lg:hidden" aria-label={t("فتح القائمة")} onClick={() => setMobileOpen(true)}>
              <Menu />
            </Button>
            <button
              type="button"
              onClick={openPalette}
              aria-label={t("ابحث عن عضو، صفحة، أو إجراء")}
              data-testid="search-field"
              className={cn(
                "flex h-9 w-9 shrink-0 items-center justify-center gap-2 rounded-xl border bg-card/60 text-sm text-muted-foreground transition-colors hover:bg-accent",
                "sm:w-auto sm:min-w-0 sm:max-w-[28rem] sm:flex-1 sm:shrink sm:justify-start sm:px-3",
              )}
            >
              <Search className="h-4 w-4 shrink-0" />
              <span className="hidden truncate sm:inline">{t("ابحث عن عضو، صفحة، أو إجراء...")}</span>
              <kbd className="kbd ms-auto hidden shrink-0 whitespace-nowrap sm:inline-flex" dir="ltr">Ctrl K</kbd>
            </button>
            <div className="ms-auto flex items-center gap-1.5">
              {hasPermission("checkin", "view") ? (
                <Button asChild variant="soft" className="hidden md:inline-flex">
                  <Link to="/checkin">
                    <ScanLine />
                    {t("تسجيل دخول")}
                    <kbd className="kbd" dir="ltr">F2</kbd>
                  </Link>
                </Button>
              ) : null}
              <TodaysMessagesButton />
              {hasPermission("checkin", "create") ? (
                <Tip label={t("شاشة الدخول للأعضاء (كشك)")}>
                  <Button asChild variant="ghost" size="icon">
                    <Link to="/kiosk" aria-label={t("شاشة الدخول للأعضاء (كشك)")}>
                      <Monitor />
                    </Link>
                  </Button>
                </Tip>
              ) : null}
              <QuickActionMenu open={quickOpen} onOpenChange={setQuickOpen} onOpenPalette={openPalette} />
              <Tip label={dark ? t("الوضع الفاتح") : t("الوضع الغامق")}>
                <Button
                  variant="ghost"
                  size="icon"
                  aria-label={dark ? t("التحويل للوضع الفاتح") : t("التحويل للوضع الغامق")}
                  onClick={() => setPrefs({ ...prefs, mode: dark ? "light" : "dark" })}
                >
                  {dark ? <Sun /> : <Moon />}
                </Button>
              </Tip>
              <AlertsBell />
              <AccountMenu
                onPreferences={() => setPreferencesOpen(true)}
                onShortcuts={() => setShortcutsOpen(true)}
                onPassword={() => setPasswordOpen(true)}
              />
            </div>
          </header>

          <main ref={pageArea} className="flex-1 overflow-y-auto">
            <div key={pathname} data-path={pathname} className="page-column animate-enter p-4 lg:p-6">
              <PageErrorBoundary>
                <Outlet />
              </PageErrorBoundary>
            </div>
          </main>
        </div>

        <ChangePasswordDialog open={passwordOpen} onOpenChange={setPasswordOpen} />
        {mustChangePassword ? <ChangePasswordDialog open forced onOpenChange={() => {}} /> : null}
        <DisplayPreferencesDialog open={preferencesOpen} onOpenChange={setPreferencesOpen} />
        <ShortcutsDialog open={shortcutsOpen} onOpenChange={setShortcutsOpen} />
        <SearchPalette open={paletteOpen} onOpenChange={setPaletteOpen} />
      </div>
    </FinanceOverlaysProvider>
  );
}
