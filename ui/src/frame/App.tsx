// The main chunk: providers, routes and the permission gate.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import type { ComponentType } from "react";
import { BrowserRouter, Navigate, Route, Routes } from "react-router";
import { ActivityLogPage } from "../auth/ActivityLogPage";
import { AuthProvider, useAuth } from "../auth/AuthProvider";
import { LoginPage } from "../auth/LoginPage";
import { DataProvider } from "../data/DataProvider";
import { KioskPage } from "../members/KioskPage";
import { memberScreens } from "../members/screens";
import { RolesPage } from "../auth/RolesPage";
import { UsersPage } from "../auth/UsersPage";
import { ToastHost } from "../shared/ToastHost";
import { SettingsPage } from "../system/SettingsPage";
import { TooltipProvider } from "../shared/ui/tooltip";
import { applyTheme, readBrandingCache, readDisplayPrefs } from "../theme/branding";
import { BrandingProvider } from "../theme/BrandingProvider";
import { AppShell } from "./AppShell";
import { pageRegistry } from "./pageRegistry";
import { AboutPage, LoadingScreen, NotFoundPage, PermissionGate } from "./pages";

// The last known look goes on screen before the first render.
applyTheme(readBrandingCache(), readDisplayPrefs());

const queryClient = new QueryClient();

/**
 * The screen mounted for each page key. Screens join this map as their areas
 * land; until then the page's path shows the not-found page to those who may
 * view it, and the no-permission card to the others.
 */
export const pageScreens: Partial<Record<string, ComponentType>> = {};
pageScreens.settings = SettingsPage;
pageScreens.roles = RolesPage;
pageScreens.users = UsersPage;
pageScreens.audit = ActivityLogPage;
Object.assign(pageScreens, memberScreens);

/** The full-window member check-in screen, mounted without the frame once it lands. */
export const kioskScreen: { Screen?: ComponentType } = { Screen: KioskPage };

function LoginRoute() {
  const { loading, user } = useAuth();
  if (loading) return <LoadingScreen />;
  if (user) return <Navigate to="/" replace />;
  return <LoginPage />;
}

function KioskRoute() {
  const { loading, user, hasPermission } = useAuth();
  if (loading) return <LoadingScreen />;
  if (!user) return <Navigate to="/login" replace />;
  if (!hasPermission("checkin", "create")) return <Navigate to="/" replace />;
  const Screen = kioskScreen.Screen ?? NotFoundPage;
  return (
    <DataProvider>
      <Screen />
    </DataProvider>
  );
}

function SignedInLayout() {
  const { loading, user } = useAuth();
  if (loading) return <LoadingScreen />;
  if (!user) return <Navigate to="/login" replace />;
  return (
    <DataProvider>
      <AppShell />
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
            <BrowserRouter>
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
                    const Screen = pageScreens[entry.key] ?? NotFoundPage;
                    return (
                      <Route
                        key={entry.key}
                        path={entry.path}
                        element={
                          <PermissionGate resource={entry.key}>
                            <Screen />
                          </PermissionGate>
                        }
                      />
                    );
                  })}
                  <Route path="/about" element={<AboutPage />} />
                  <Route path="*" element={<NotFoundPage />} />
                </Route>
              </Routes>
            </BrowserRouter>
          </AuthProvider>
        </BrandingProvider>
      </TooltipProvider>
    </QueryClientProvider>
  );
}
