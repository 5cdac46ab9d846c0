// Choosing one member of the club in a form or a page header: a button that names the chosen
// member and opens a search field over the club's members. The first matches are offered, with
// a line asking for more of the name when there are more, and only those in view are drawn, so
// the chooser opens as fast with twenty thousand members as with twenty.
import { ChevronDown } from "lucide-react";
import { useCallback, useDeferredValue, useMemo, useState, type ReactNode } from "react";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import type { Member } from "../members/types";
import { findMembers } from "./memberMatch";
import { MemberCommand } from "./MemberCommand";
import { Popover, PopoverContent, PopoverTrigger } from "./ui/controls";

export interface MemberChooserProps {
  members: readonly Member[];
  /** The chosen member's id, or null for none. */
  value: string | null;
  onChange: (member: Member | null) => void;
  /** What the button says while nobody is chosen and there is no `noneLabel`. */
  placeholder: string;
  /** Offered first while nothing is typed, choosing nobody: "All members", "— no member —". */
  noneLabel?: string;
  id?: string;
  "aria-label"?: string;
  "data-testid"?: string;
  disabled?: boolean;
  className?: string;
  /** The button's own content and look (`className` alone), instead of a field naming the chosen member. */
  children?: ReactNode;
}

/** Entries whose room the list keeps for the moment between opening and the first matches. */
const firstRows = 6;
/** The most matches offered: more is a club's whole list, which nobody scrolls through. */
const offeredCount = 200;

export function MemberChooser({
  members, value, onChange, placeholder, noneLabel, id, disabled, className, children, ...named
}: MemberChooserProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  // The popover opens in one task and its list follows in the next, and a keystroke shows in
  // the field at once and searches after: each part stays short on a big club.
  const listed = useDeferredValue(open);
  const search = useDeferredValue(query);
  // One more than is offered tells whether there are more matches than the list shows.
  const found = useMemo(() => (listed ? findMembers(members, search, offeredCount + 1) : null), [listed, members, search]);
  const offered = useMemo(() => found && found.slice(0, offeredCount), [found]);
  const chosen = useMemo(() => (value === null ? null : members.find((member) => member.id === value) ?? null), [members, value]);

  const choose = useCallback((member: Member | null) => {
    onChange(member);
    setOpen(false);
  }, [onChange]);
  const lead = useMemo(
    () => (noneLabel && search.trim() === "" ? { label: noneLabel, onPick: () => choose(null) } : undefined),
    [noneLabel, search, choose],
  );

  return (
    <Popover
      open={open}
      onOpenChange={(next) => {
        setOpen(next);
        if (next) setQuery("");
      }}
    >
      <PopoverTrigger asChild>
        <button
          type="button"
          id={id}
          role="combobox"
          aria-expanded={open}
          aria-label={named["aria-label"]}
          data-testid={named["data-testid"]}
          disabled={disabled}
          className={children ? className : cn(
            "flex h-10 w-full items-center justify-between gap-2 rounded-xl border border-input bg-background/60 px-3 py-2 text-start text-sm",
            "focus-visible:outline-2 focus-visible:outline-ring/40 disabled:cursor-not-allowed disabled:opacity-50",
            className,
          )}
        >
          {children ?? (
            <>
              {/* In the name's own direction, so that a Latin name on an Arabic page is cut at its end. */}
              <span
                dir="auto"
                title={chosen?.fullName}
                className={cn("min-w-0 flex-1 truncate text-match-parent", !chosen && !noneLabel && "text-muted-foreground")}
              >
                {chosen ? chosen.fullName : noneLabel ?? placeholder}
              </span>
              <ChevronDown className="h-4 w-4 shrink-0 opacity-50" />
            </>
          )}
        </button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-[var(--radix-popover-trigger-width)] min-w-72 p-0">
        <MemberCommand
          members={offered}
          lead={lead}
          footnote={found && found.length > offeredCount ? t("اكتب حروف أكتر من الاسم أو الرقم عشان تلاقي الباقي") : undefined}
          reserveRows={Math.min(members.length, firstRows)}
          query={query}
          onQueryChange={setQuery}
          placeholder={t("ابحث بالاسم أو الموبايل...")}
          onPick={choose}
          listTestId={named["data-testid"] ? `${named["data-testid"]}-list` : undefined}
          listClassName="max-h-72"
        />
      </PopoverContent>
    </Popover>
  );
}
