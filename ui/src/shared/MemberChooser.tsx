// Choosing one member of the club, the same way on every screen (matching by the rule of
// memberMatch.ts). Two forms: a button that names the chosen member and opens a search over the
// club's members in a popover (`MemberChooser`), and a search field with its matches listed
// under it (`InlineMemberChooser`) for forms that show the matches in place. Either says so while
// the club's members are still being read, and offers the matches once they arrive.
import { ChevronDown, Search } from "lucide-react";
import { useCallback, useDeferredValue, useMemo, useState, type ReactNode } from "react";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { t } from "../lib/i18n";
import type { Member } from "../members/types";
import { MemberAvatar } from "./MemberAvatar";
import { findMembers } from "./memberMatch";
import { MemberCommand, MembersLoading, useMembersLoading } from "./MemberCommand";
import { Button } from "./ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "./ui/controls";
import { Field, Input, Label, type InputProps } from "./ui/input";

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
  const loading = useMembersLoading(members);
  // The popover opens in one task and its list follows in the next, and a keystroke shows in
  // the field at once and searches after: each part stays short on a big club.
  const listed = useDeferredValue(open);
  const search = useDeferredValue(query);
  // One more than is offered tells whether there are more matches than the list shows.
  const found = useMemo(() => (listed ? findMembers(members, search, { limit: offeredCount + 1 }) : null), [listed, members, search]);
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
          loading={loading}
        />
      </PopoverContent>
    </Popover>
  );
}

export interface InlineMemberChooserProps {
  /** The label over the field; without one the field stands alone and needs `aria-label`. */
  label?: ReactNode;
  placeholder: string;
  "aria-label"?: string;
  inputId?: string;
  inputTestId?: string;
  listTestId?: string;
  /** The typed text, when the screen keeps it; else the chooser keeps its own. */
  query?: string;
  onQueryChange?: (query: string) => void;
  onPick: (member: Member) => void;
  /** The members to look through; the club's members when left out. */
  members?: readonly Member[];
  leaveOut?: (member: Member) => boolean;
  limit?: number;
  /** Fewer characters than this offer nobody: one letter matches half the club. */
  minLength?: number;
  showPhone?: boolean;
  avatarSize?: number;
  /** The matches float over what follows the field instead of pushing it down. */
  floating?: boolean;
  searchIcon?: boolean;
  disabled?: boolean;
  /** Between the field and its matches, e.g. why a save stopped, which the list must never cover. */
  note?: ReactNode;
  /** The member already chosen, shown with a "Change" button in place of the field. */
  chosen?: { id: string; name: string } | null;
  onClear?: () => void;
  chosenTestId?: string;
  /** Picking empties the field; a screen that acts on the pick and may fail keeps it until it is done. */
  clearOnPick?: boolean;
  inputProps?: Omit<InputProps, "value" | "onChange" | "id" | "placeholder">;
}

/** A search field whose matches are listed under it; picking one empties the field. */
export function InlineMemberChooser({
  label, placeholder, inputId, inputTestId, listTestId, query: keptQuery, onQueryChange, onPick, members: given, leaveOut,
  limit = 6, minLength = 2, showPhone = true, avatarSize = 28, floating = false, searchIcon = false, disabled = false,
  note, chosen, onClear, chosenTestId, clearOnPick = true, inputProps, ...named
}: InlineMemberChooserProps) {
  const { members: club } = useData();
  const members = given ?? club;
  const loading = useMembersLoading(members);
  const [ownQuery, setOwnQuery] = useState("");
  const query = keptQuery ?? ownQuery;
  const setQuery = onQueryChange ?? setOwnQuery;
  const matches = useMemo(
    () => findMembers(members, query, { limit, minLength, leaveOut }),
    [members, query, limit, minLength, leaveOut],
  );
  const asked = query.trim().length >= minLength;

  if (chosen) {
    return (
      <div className="grid gap-1.5">
        {label ? <Label>{label}</Label> : null}
        <div className="flex items-center gap-3 rounded-xl border border-primary/30 bg-primary/5 p-3" data-testid={chosenTestId}>
          <MemberAvatar memberId={chosen.id} name={chosen.name} size={36} />
          <span dir="auto" className="min-w-0 flex-1 truncate font-medium text-match-parent">{chosen.name}</span>
          <Button size="sm" variant="ghost" onClick={onClear}>
            {t("تغيير")}
          </Button>
        </div>
      </div>
    );
  }

  const listClass = floating
    ? "absolute inset-x-0 top-full z-10 mt-1 overflow-hidden rounded-xl border bg-popover p-1 shadow-md"
    : "grid gap-1 rounded-xl border p-1";
  const offer = !asked ? null : matches.length > 0 ? (
    <ul className={listClass} data-testid={listTestId}>
      {matches.map((member) => (
        <li key={member.id}>
          <button
            type="button"
            disabled={disabled}
            className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-start text-sm hover:bg-accent"
            onClick={() => {
              if (clearOnPick) setQuery("");
              onPick(member);
            }}
          >
            <MemberAvatar memberId={member.id} name={member.fullName} size={avatarSize} />
            <bdi className="min-w-0 flex-1 truncate">{member.fullName}</bdi>
            {showPhone ? <span dir="ltr" className="num text-xs text-muted-foreground">{member.phoneNumber}</span> : null}
          </button>
        </li>
      ))}
    </ul>
  ) : loading ? (
    <MembersLoading
      testId={listTestId && `${listTestId}-loading`}
      className={floating ? cn(listClass, "px-3 py-2") : "rounded-xl border px-3 py-2"}
    />
  ) : null;

  const field = (
    <div className="relative grid gap-1">
      <div className="relative">
        {searchIcon ? (
          <Search className="pointer-events-none absolute start-3 top-1/2 h-4 w-4 -translate-y-1/2 text-muted-foreground" />
        ) : null}
        <Input
          asciiDigits
          {...inputProps}
          id={inputId}
          className={cn(searchIcon && "ps-9", inputProps?.className)}
          placeholder={placeholder}
          aria-label={named["aria-label"]}
          data-testid={inputTestId}
          value={query}
          onChange={(event) => setQuery(event.target.value)}
        />
      </div>
      {note}
      {offer}
    </div>
  );
  return label ? <Field label={label} htmlFor={inputId}>{field}</Field> : field;
}
