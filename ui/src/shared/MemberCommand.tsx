// Choosing a member from a searchable command list, on its own or in a dialog. The caller does
// the matching and hands over the members to offer; only the entries in view are drawn, so a
// list of a few hundred opens and scrolls as fast as a short one.
import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useEffect, useRef, useState } from "react";
import { useData } from "../data/DataProvider";
import { cn } from "../lib/cn";
import { t, textDirection } from "../lib/i18n";
import type { Member } from "../members/types";
import { CommandDialog, Command, CommandEmpty, CommandInput, CommandItem, CommandList } from "./CommandMenu";
import { Avatar } from "./components";
import { photoDwellMs, useMemberPhoto } from "./memberPhotos";
import { useDwelledInView, useViewWatch, type ViewWatch } from "./viewWatch";

const rowHeight = 49;

/** A member's picture in a windowed list: the initials, or the photo once the entry has stayed in view. */
export function ListAvatar({ memberId, name, size, view, index }: { memberId: string; name: string; size: number; view: ViewWatch; index: number }) {
  const wanted = useDwelledInView(view, index, photoDwellMs);
  const { photo } = useMemberPhoto(memberId, wanted);
  return <Avatar name={name} photo={photo} size={size} />;
}

/** Whether the club's members are still on their way: until the first read, the list is empty for no reason. */
export function useMembersLoading(members: readonly Member[]): boolean {
  const { loaded } = useData();
  return !loaded && members.length === 0;
}

/** Said where matches will be offered once the club's members have been read. */
export function MembersLoading({ testId, className }: { testId?: string; className?: string }) {
  return (
    <p role="status" className={cn("text-sm text-muted-foreground", className)} data-testid={testId}>
      {t("جاري التحميل")}…
    </p>
  );
}

/** An entry offered before the members that picks none of them, e.g. "All members". */
export interface LeadChoice {
  label: string;
  onPick: () => void;
}

const leadValue = "-lead-";

interface MemberChoicesProps {
  /** The members to offer, in order; null while they are still being worked out. */
  members: readonly Member[] | null;
  lead?: LeadChoice;
  /** A line under the entries, e.g. that typing more finds those not offered. */
  footnote?: string;
  query: string;
  onQueryChange: (query: string) => void;
  placeholder: string;
  onPick: (member: Member) => void;
  listTestId?: string;
  listClassName?: string;
  /** Entries whose room the list keeps while `members` is null, so its box keeps its size. */
  reserveRows?: number;
  /** The club's members are still being read: an empty offer says so instead of "None". */
  loading?: boolean;
}

/**
 * The list filters nothing itself, and the first member offered is highlighted whenever the
 * offer changes: the matches can arrive a moment after the text typed.
 */
function useFirstHighlighted(members: readonly Member[] | null, lead: LeadChoice | undefined) {
  const first = lead ? leadValue : members?.[0]?.id ?? "";
  const [shown, setShown] = useState({ members, value: first });
  if (shown.members !== members) setShown({ members, value: first });
  const onValueChange = (value: string) => setShown((now) => ({ ...now, value }));
  return { shouldFilter: false, value: shown.value, onValueChange };
}

function MemberChoices({
  members, lead, footnote, query, onQueryChange, placeholder, onPick, listTestId, listClassName, reserveRows = 0, loading = false,
}: MemberChoicesProps) {
  const waiting = loading && (members?.length ?? 0) === 0;
  return (
    <>
      <CommandInput autoFocus placeholder={placeholder} value={query} onValueChange={onQueryChange} />
      <MemberOptions
        members={members} lead={lead} onPick={onPick} testId={listTestId} className={listClassName} reserveRows={reserveRows} waiting={waiting}
      />
      {waiting ? <MembersLoading testId={listTestId && `${listTestId}-loading`} className="border-t px-3 py-3 text-center" /> : null}
      {/* Under the list, not at its end: seen without scrolling through what is offered. */}
      {footnote ? (
        <p className="border-t px-3 py-2 text-center text-xs text-muted-foreground" data-testid={listTestId && `${listTestId}-more`}>{footnote}</p>
      ) : null}
    </>
  );
}

/** The member list as a plain command list, e.g. inside a popover. */
export function MemberCommand({ className, ...props }: MemberChoicesProps & { className?: string }) {
  const highlight = useFirstHighlighted(props.members, props.lead);
  return (
    <Command {...highlight} className={className}>
      <MemberChoices {...props} />
    </Command>
  );
}

/** The member list in a dialog headed by `title`. */
export function MemberCommandDialog({
  open, onOpenChange, title, className, ...props
}: MemberChoicesProps & { open: boolean; onOpenChange: (open: boolean) => void; title: string; className?: string }) {
  const highlight = useFirstHighlighted(props.members, props.lead);
  return (
    <CommandDialog
      open={open}
      onOpenChange={onOpenChange}
      title={title}
      showTitle
      dir={textDirection()}
      className={className}
      commandProps={highlight}
    >
      <MemberChoices {...props} />
    </CommandDialog>
  );
}

/**
 * Only the entries in view are drawn. Left alone when the dialog or popover around it is drawn
 * again, as a dialog does by itself while it opens.
 */
const MemberOptions = memo(function MemberOptions({
  members, lead, onPick, testId, className, reserveRows, waiting,
}: {
  members: readonly Member[] | null; lead?: LeadChoice; onPick: (member: Member) => void; testId?: string; className?: string;
  reserveRows: number; waiting: boolean;
}) {
  const scroller = useRef<HTMLDivElement>(null);
  // The lead entry, when there is one, is the list's first row.
  const skip = lead ? 1 : 0;
  const virtualizer = useVirtualizer({
    count: (members?.length ?? 0) + skip,
    getScrollElement: () => scroller.current,
    estimateSize: () => rowHeight,
    getItemKey: (index) => (index < skip ? leadValue : members?.[index - skip]?.id ?? index),
    overscan: 6,
  });
  // A new search starts at the top of its matches. A list just opened is there already, and
  // scrolling it then would make the browser restyle the whole page a second time while the
  // dialog opens.
  const searched = useRef(false);
  useEffect(() => {
    if (!members) return;
    if (searched.current) scroller.current?.scrollTo({ top: 0 });
    searched.current = true;
  }, [members]);
  const view = useViewWatch(virtualizer.range);
  return (
    <CommandList ref={scroller} className={cn("max-h-[50vh]", className)} data-testid={testId}>
      {members === null ? (
        <div aria-hidden style={{ height: reserveRows * rowHeight }} />
      ) : members.length + skip === 0 ? (
        waiting ? null : <CommandEmpty className="text-muted-foreground">{t("لا يوجد")}</CommandEmpty>
      ) : (
        <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
          {virtualizer.getVirtualItems().map((item) => {
            const placed = {
              className: "absolute start-0 top-0 w-full gap-3 px-3",
              style: { height: rowHeight, transform: `translateY(${item.start}px)`, paddingBlock: 0 },
            };
            if (lead && item.index === 0) {
              return (
                <CommandItem key={item.key} value={leadValue} onSelect={lead.onPick} {...placed}>
                  <span className="min-w-0 flex-1 truncate font-medium">{lead.label}</span>
                </CommandItem>
              );
            }
            const member = members[item.index - skip];
            // Named by the member alone: the phone beside the name is there to tell namesakes apart.
            return (
              <CommandItem key={item.key} value={member.id} aria-label={member.fullName} onSelect={() => onPick(member)} {...placed}>
                <ListAvatar memberId={member.id} name={member.fullName} size={32} view={view} index={item.index} />
                <span dir="auto" className="min-w-0 flex-1 truncate font-medium text-match-parent">{member.fullName}</span>
                <span dir="ltr" className="num text-xs text-muted-foreground">{member.phoneNumber}</span>
              </CommandItem>
            );
          })}
        </div>
      )}
    </CommandList>
  );
});
