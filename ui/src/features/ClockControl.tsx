// The staff time clock in the frame's account menu: the signed-in user clocks in and out for
// work, and the avatar shows a green dot while they are in.
import { Timer, TimerOff } from "lucide-react";
import { useCallback, useEffect, useState } from "react";
import { invokeCommand, tzOffset } from "../lib/commands";
import { t } from "../lib/i18n";
import { formatTime } from "../shared/format";
import { toast } from "../shared/toast";
import { DropdownMenuItem } from "../shared/ui/menu";
import { showFailure } from "./notify";

export interface ClockState {
  /** When today's open clock-in began, or null while clocked out. */
  clockedIn: number | null;
  toggle: () => Promise<void>;
}

/** The user's clock as the back end has it when the frame opens, and the toggle of the menu item. */
export function useClock(userId: string | undefined): ClockState {
  const [clockedIn, setClockedIn] = useState<number | null>(null);

  useEffect(() => {
    if (!userId) return;
    let current = true;
    invokeCommand<number | null>("my_clock_state", { tzOffset: tzOffset() })
      .then((openSince) => {
        if (current) setClockedIn(openSince ?? null);
      })
      // Not knowing only leaves the item offering a clock-in; the back end decides what it does.
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [userId]);

  const toggle = useCallback(async () => {
    try {
      const outcome = await invokeCommand<"in" | "out">("clock_in_out", { tzOffset: tzOffset() });
      const now = Date.now();
      setClockedIn(outcome === "in" ? now : null);
      toast({ title: outcome === "in" ? t("اتسجل حضورك ✅") : t("اتسجل انصرافك 👋"), description: formatTime(now) });
    } catch (failure) {
      showFailure(failure);
    }
  }, []);

  return { clockedIn, toggle };
}

export function ClockedInDot({ clock }: { clock: ClockState }) {
  if (clock.clockedIn === null) return null;
  return (
    <span
      title={t("حاضر")}
      data-testid="clocked-in-dot"
      className="absolute -bottom-0.5 -end-0.5 h-3 w-3 rounded-full bg-emerald-500 ring-2 ring-background"
    />
  );
}

export function ClockMenuItem({ clock }: { clock: ClockState }) {
  const { clockedIn } = clock;
  return (
    <DropdownMenuItem onSelect={() => void clock.toggle()}>
      {clockedIn === null ? <Timer /> : <TimerOff />}
      {clockedIn === null
        ? t("تسجيل حضوري للشغل")
        : t("تسجيل انصرافي (حاضر من {clockedIn})", { clockedIn: formatTime(clockedIn) })}
    </DropdownMenuItem>
  );
}
