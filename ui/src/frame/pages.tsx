// The frame's own small pages: loading, no permission, not found, about.
import { Code2, Compass, LoaderCircle, Lock } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { Navigate, useNavigate } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { t } from "../lib/i18n";
import { BrandLogo, EmptyState, Panel, useAppDisplayName } from "../shared/components";
import { Button } from "../shared/ui/button";
import { pageRegistry } from "./pageRegistry";

// How long a screen's chunk may take before its place shows a spinner. Chunks come from the
// program itself and nearly always arrive well within it, so the place just stays empty.
const screenSpinnerDelayMs = 400;

export function LoadingScreen() {
  return (
    <div className="flex h-full flex-col items-center justify-center" data-testid="loading-screen">
      <BrandLogo className="h-20 w-20 animate-pulse" />
      <LoaderCircle className="mt-4 h-5 w-5 animate-spin text-primary" />
    </div>
  );
}

/** A screen's place while its chunk arrives: empty at first, a spinner if the wait is noticeable. */
export function ScreenFallback() {
  const [spinning, setSpinning] = useState(false);
  useEffect(() => {
    const timer = window.setTimeout(() => setSpinning(true), screenSpinnerDelayMs);
    return () => window.clearTimeout(timer);
  }, []);
  return (
    <div className="flex min-h-[40vh] items-center justify-center" data-testid="screen-loading">
      {spinning ? <LoaderCircle className="h-6 w-6 animate-spin text-primary" /> : null}
    </div>
  );
}

export function NoPermissionCard() {
  return (
    <EmptyState
      icon={Lock}
      title={t("ليس لديك صلاحية لعرض هذه الصفحة")}
      description={t("اطلب من المدير إضافة الصلاحية لدورك من صفحة الأدوار والصلاحيات.")}
    />
  );
}

export function NotFoundPage() {
  const navigate = useNavigate();
  return (
    <EmptyState
      icon={Compass}
      title={t("الصفحة دي مش موجودة")}
      description={t("ممكن الرابط اتغير أو الصفحة مش ضمن صلاحياتك. ارجع للرئيسية وكمّل من هناك.")}
      action={<Button onClick={() => navigate("/")}>{t("ارجع للرئيسية")}</Button>}
    />
  );
}

export function AboutPage() {
  const appName = useAppDisplayName();
  return (
    <div className="mx-auto max-w-5xl">
      <Panel title={t("عن البرنامج")} icon={Code2}>
        <div className="flex items-center gap-4">
          <BrandLogo className="h-14 w-14" />
          <div>
            <div className="font-bold">{appName}</div>
            <div className="text-sm text-muted-foreground">{t("نظام إدارة صالات رياضية — الإصدار 1.5")}</div>
            <div className="text-sm text-muted-foreground">{t("شغال على جهازك من غير إنترنت • بياناتك محفوظة عندك")}</div>
          </div>
        </div>
      </Panel>
    </div>
  );
}

/** Shows a page only to a user who holds its view right. */
export function PermissionGate({ resource, children }: { resource: string; children: ReactNode }) {
  const { hasPermission } = useAuth();
  if (resource === "dashboard" && !hasPermission("dashboard")) {
    const first = pageRegistry.find((entry) => !entry.hidden && hasPermission(entry.key));
    if (first) return <Navigate to={first.path} replace />;
    return (
      <div className="p-10">
        <NoPermissionCard />
      </div>
    );
  }
  return hasPermission(resource) ? <>{children}</> : <NoPermissionCard />;
}
