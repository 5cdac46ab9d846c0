// The greeting strip above the top bar while a season is current, closed for the day by its ✕.
import { useState } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { t } from "../lib/i18n";
import { readStorage, writeStorage } from "../lib/storage";
import { todayText } from "../shared/format";
import { currentSeason, seasonGradient, seasonHideKey, seasonOf } from "./season";

export function SeasonBanner() {
  const { hasPermission } = useAuth();
  const { settings } = useData();
  const navigate = useNavigate();
  // Read once, when the frame mounts: a banner closed today stays closed past midnight until the next mount.
  const [hidden, setHidden] = useState(() => readStorage(seasonHideKey(todayText())) === "1");
  const key = currentSeason(settings.season_mode);
  if (!key || hidden) return null;
  const season = seasonOf(key);
  const hours = settings.season_hours ?? "";
  return (
    <div
      className="flex shrink-0 items-center justify-center gap-3 px-4 py-1.5 text-xs"
      style={{ backgroundImage: seasonGradient(season) }}
      data-testid="season-banner"
    >
      <span className="font-semibold">{season.greeting}</span>
      {hours !== "" ? (
        <span className="text-muted-foreground" data-testid="season-hours">{t("مواعيد الموسم: {season_hours}", { season_hours: hours })}</span>
      ) : null}
      {hasPermission("messages", "create") ? (
        <button type="button" className="underline underline-offset-2" onClick={() => navigate("/messages")}>
          {t("ابعت تهنئة للأعضاء")}
        </button>
      ) : null}
      <button
        type="button"
        aria-label={t("إخفاء")}
        className="text-muted-foreground hover:text-foreground"
        onClick={() => {
          writeStorage(seasonHideKey(todayText()), "1");
          setHidden(true);
        }}
      >
        ✕
      </button>
    </div>
  );
}
