// The main chunk: providers, routes, the permission gate and the sign-in page. The frame
// of the signed-in pages and every screen come in chunks of their own (lazyScreen), fetched
// when first shown and, once somebody has signed in, ahead of time while the page is idle.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { Suspense, useEffect } from "react";
import { BrowserRouter, Navigate, Route, Routes } from "react-router";
import { AuthProvider, useAuth } from "../auth/AuthProvider";
import { LoginPage } from "../auth/LoginPage";
import { DataProvider } from "../data/DataProvider";
import { firstScreenOf, firstScreenSettled } from "../data/firstScreen";
import { dropEarlyDashboardRead } from "../finance/dashboardRead";
import { financeScreens } from "../finance/screens";
import { storeScreens } from "../store/screens";
import { memberScreens } from "../members/screens";
import { trainingScreens } from "../training/screens";
import { messagingScreens } from "../messaging/screens";
import { featureScreens } from "../features/screens";
import { growthScreens } from "../growth/screens";
import { daypassScreens } from "../daypass/screens";
import { ToastHost } from "../shared/ToastHost";
import { readStorage } from "../lib/storage";
import { TooltipProvider } from "../shared/ui/tooltip";
import { applyTheme, readBrandingCache, readDisplayPrefs } from "../theme/branding";
import { BrandingProvider } from "../theme/BrandingProvider";
import { kioskLockedHere, useKioskLock } from "./kioskLock";
import { lazyScreen, prefetchScreens, type LazyScreen } from "./lazyScreen";
import { pageForPath, pageRegistry } from "./pageRegistry";
import { AboutPage, LoadingScreen, NotFoundPage, PermissionGate, ScreenFallback } from "./pages";

// The last known look goes on screen before the first render.
applyTheme(readBrandingCache(), readDisplayPrefs());

const queryClient = new QueryClient();

const AppFrame = lazyScreen(() => import("./AppShell").then((module) => module.AppShell));

/**
 * The screen mounted for each page key. Screens join this map as their areas
 * land; until then the page's path shows the not-found page to those who may
 * view it, and the no-permission card to the others.
 */
export const pageScreens: Partial<Record<string, LazyScreen>> = {
  settings: lazyScreen(() => import("../system/SettingsPage").then((module) => module.SettingsPage)),
  roles: lazyScreen(() => import("../auth/RolesPage").then((module) => module.RolesPage)),
  users: lazyScreen(() => import("../auth/UsersPage").then((module) => module.UsersPage)),
  audit: lazyScreen(() => import("../auth/ActivityLogPage").then((module) => module.ActivityLogPage)),
};
for (const [key, load] of Object.entries({ ...memberScreens, ...financeScreens, ...storeScreens, ...trainingScreens, ...messagingScreens, ...featureScreens, ...growthScreens, ...daypassScreens })) pageScreens[key] = lazyScreen(load);

/** The full-window member check-in screen, mounted without the frame once it lands. */
export const kioskScreen: { Screen?: LazyScreen } = {
  Screen: lazyScreen(() => import("../members/KioskPage").then((module) => module.KioskPage)),
};

// A page load with a stored session fetches the frame and the screen at its address at once,
// beside the session check, rather than each after the one before has arrived.
if (readStorage("auth_token")) {
  const entry = pageForPath(window.location.pathname);
  const screen = window.location.pathname === "/kiosk" || kioskLockedHere() ? kioskScreen.Screen : entry && pageScreens[entry.key];
  for (const chunk of [AppFrame, screen]) void chunk?.preload().catch(() => undefined);
  // The dashboard's figures, asked for by the entry chunk, are kept for the dashboard, or dropped
  // once the first screen has settled without one (no permission, another screen).
  if (window.location.pathname === "/") void firstScreenSettled("dashboard", 30_000).then(dropEarlyDashboardRead);
}

// Once somebody is signed in, the frame and the screens they may open are fetched while the
// page is idle, so that opening one later does not wait for its chunk. The sign-in page
// itself fetches nothing ahead, to stay small.
function PrefetchScreens() {
  const { user, hasPermission } = useAuth();
  useEffect(() => {
    if (!user) return;
    const screens = [AppFrame];
    for (const entry of pageRegistry) {
      const screen = pageScreens[entry.key];
      if (screen && !entry.hidden && hasPermission(entry.key)) screens.push(screen);
    }
    if (kioskScreen.Screen && hasPermission("checkin", "create")) screens.push(kioskScreen.Screen);
    // Not before the first screen has shown: each chunk takes the page for a moment when it runs.
    let stop: (() => void) | undefined;
    let left = false;
    void firstScreenSettled(firstScreenOf(window.location.pathname, hasPermission)).then(() => {
      if (!left) stop = prefetchScreens(screens);
    });
    return () => {
      left = true;
      stop?.();
    };
  }, [user, hasPermission]);
  return null;
}

function LoginRoute() {
  const { loading, user } = useAuth();
  if (loading) return <LoadingScreen />;
  if (user) return <Navigate to="/" replace />;
  return <LoginPage />;
}

function KioskRoute() {
  const { loading, user, hasPermission } = useAuth();
  const locked = useKioskLock(Boolean(user));
  if (loading) return <LoadingScreen />;
  if (!user) return <Navigate to="/login" replace />;
  // A locked kiosk stays, whoever signed in: only its exit dialog leads out.
  if (!hasPermission("checkin", "create") && !locked) return <Navigate to="/" replace />;
  const Screen = kioskScreen.Screen ?? NotFoundPage;
  return (
    <DataProvider>
      <Screen />
    </DataProvider>
  );
}

function SignedInLayout() {
  const { loading, user } = useAuth();
  const locked = useKioskLock(Boolean(user));
  if (loading) return <LoadingScreen />;
  if (!user) return <Navigate to="/login" replace />;
  if (locked) return <Navigate to="/kiosk" replace />;
  return (
    <DataProvider>
      {/* Inside the provider, so that its first reads go out while the frame's chunk is still
          on its way instead of after it. */}
      <Suspense fallback={<LoadingScreen />}>
        <AppFrame />
      </Suspense>
    </DataProvider>
  );
}

export default function UiRoot() {
  return (
    <QueryClientProvider client={queryClient}>
      <TooltipProvider delayDuration={300}>
        <BrandingProvider>
          <AuthProvider>
            <ToastHost />
            <PrefetchScreens />
            <BrowserRouter>
              {/* Shown while the frame or the kiosk arrives on a fresh page load; a later
                  navigation is a transition, which keeps the current page up until the next
                  one is in. */}
              <Suspense fallback={<LoadingScreen />}>
                <Routes>
                  <Route path="/login" element={<LoginRoute />} />
                  <Route path="/landing" element={<Navigate to="/login" replace />} />
                  <Route path="/admin/dashboard" element={<Navigate to="/users" replace />} />
                  <Route path="/super-admin/dashboard" element={<Navigate to="/" replace />} />
                  <Route path="/kiosk" element={<KioskRoute />} />
                  <Route element={<SignedInLayout />}>
                    {pageRegistry.map((entry) => {
                      // progress has no screen of its own and so no route at all.
                      if (entry.key === "progress") return null;
                      const Screen = pageScreens[entry.key];
                      return (
                        <Route
                          key={entry.key}
                          path={entry.path}
                          element={
                            <PermissionGate resource={entry.key}>
                              {Screen ? (
                                <Suspense fallback={<ScreenFallback />}>
                                  <Screen />
                                </Suspense>
                              ) : (
                                <NotFoundPage />
                              )}
                            </PermissionGate>
                          }
                        />
                      );
                    })}
                    <Route path="/about" element={<AboutPage />} />
                    <Route path="*" element={<NotFoundPage />} />
                  </Route>
                </Routes>
              </Suspense>
            </BrowserRouter>
          </AuthProvider>
        </BrandingProvider>
      </TooltipProvider>
    </QueryClientProvider>
  );
}
