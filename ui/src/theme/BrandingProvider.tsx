import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from "react";
import { invokeRaw } from "../lib/commands";
import {
  applyTheme, readBrandingCache, readBrandingSettings, readDisplayPrefs, resolveMode,
  withDisplayNameFallback, writeBrandingCache, writeDisplayPrefs, type Branding, type DisplayPrefs,
} from "./branding";
import type { ColorMode } from "./colors";

interface BrandingValue {
  branding: Branding;
  shown: Branding;
  prefs: DisplayPrefs;
  mode: ColorMode;
  setPreview: (preview: Branding | null) => void;
  setPrefs: (prefs: DisplayPrefs) => void;
  refresh: () => Promise<void>;
}

const BrandingContext = createContext<BrandingValue | null>(null);

export function BrandingProvider({ children }: { children: ReactNode }) {
  const [branding, setBranding] = useState<Branding>(readBrandingCache);
  const [preview, setPreview] = useState<Branding | null>(null);
  const [prefs, setPrefsState] = useState<DisplayPrefs>(readDisplayPrefs);
  const shown = preview ?? branding;

  const refresh = useCallback(async () => {
    try {
      const values = (await invokeRaw<Record<string, string> | null>("get_branding")) ?? {};
      const next = withDisplayNameFallback(readBrandingSettings(values), values.zarvo_name);
      writeBrandingCache(next);
      // An unchanged branding keeps its identity, so the theme (and with it
      // the window title) is not applied again for nothing.
      setBranding((current) => (JSON.stringify(current) === JSON.stringify(next) ? current : next));
    } catch {
      // The branding in hand stays; nothing is shown.
    }
  }, []);

  useEffect(() => {
    void refresh();
  }, [refresh]);

  // Applied before the frame's own effects run, so the frame's page title wins on mount.
  useLayoutEffect(() => {
    applyTheme(shown, prefs);
    if (prefs.mode !== "system" || typeof window.matchMedia !== "function") return;
    const query = window.matchMedia("(prefers-color-scheme: light)");
    const follow = () => applyTheme(shown, prefs);
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, [shown, prefs]);

  const setPrefs = useCallback((next: DisplayPrefs) => {
    setPrefsState(next);
    writeDisplayPrefs(next);
  }, []);

  const value = useMemo<BrandingValue>(
    () => ({ branding, shown, prefs, mode: resolveMode(shown, prefs), setPreview, setPrefs, refresh }),
    [branding, shown, prefs, setPrefs, refresh],
  );
  return <BrandingContext.Provider value={value}>{children}</BrandingContext.Provider>;
}

export function useBranding(): BrandingValue {
  const value = useContext(BrandingContext);
  if (!value) throw new Error("useBranding must be used inside BrandingProvider");
  return value;
}
