// One search box over members, the fixed actions and the pages; choosing a result goes to it.
// The typed text stays while the frame is mounted, until a result is chosen.
import { useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { useAuth } from "../auth/AuthProvider";
import { useData } from "../data/DataProvider";
import { t, textDirection } from "../lib/i18n";
import type { Member } from "../members/types";
import { findMembers } from "../shared/memberMatch";
import {
  CommandDialog, CommandEmpty, CommandGroup, CommandInput, CommandItem, CommandList, CommandSeparator,
} from "../shared/CommandMenu";
import { isSubscriptionInForce } from "../shared/format";
import { MemberAvatar } from "../shared/MemberAvatar";
import { photoDwellMs } from "../shared/memberPhotos";
import { pageRegistry } from "./pageRegistry";
import { permittedPaletteActions } from "./shortcuts";

const memberLimit = 8;

/** The first members the typed text finds, by the rule of every member search; nothing for an empty text. */
export const paletteMembers = (query: string, members: readonly Member[]): readonly Member[] =>
  findMembers(members, query, { limit: memberLimit, minLength: 1 });

/** What the command filter matches a member against; the card code is there so a typed code finds it. */
export const memberFilterText = (member: Member): string =>
  ["member", member.id, member.fullName, member.phoneNumber, member.qrCode].filter(Boolean).join("-");

function StatusChip({ inForce }: { inForce: boolean }) {
  return inForce ? (
    <span className="ms-auto rounded-full bg-emerald-500/15 px-2 py-0.5 text-[11px] font-medium text-emerald-500">{t("نشط")}</span>
  ) : (
    <span className="ms-auto rounded-full bg-red-500/15 px-2 py-0.5 text-[11px] font-medium text-red-500">{t("منتهي")}</span>
  );
}

export function SearchPalette({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { hasPermission } = useAuth();
  const { members } = useData();
  const navigate = useNavigate();
  const [query, setQuery] = useState("");

  const mayViewMembers = hasPermission("members", "view");
  const found = useMemo(
    () => (mayViewMembers ? paletteMembers(query, members) : []),
    [mayViewMembers, query, members],
  );
  const actions = permittedPaletteActions(hasPermission);
  const pages = pageRegistry.filter((entry) => !entry.hidden && hasPermission(entry.key, "view"));

  const choose = (to: string) => {
    onOpenChange(false);
    setQuery("");
    navigate(to);
  };

  return (
    <CommandDialog
      open={open}
      onOpenChange={onOpenChange}
      title={t("ابحث عن عضو، صفحة، أو إجراء")}
      dir={textDirection()}
      className="max-w-xl"
    >
      <CommandInput
        value={query}
        onValueChange={setQuery}
        placeholder={t("اكتب اسم عضو، رقم تليفون، كود، أو اسم صفحة...")}
      />
      <CommandList className="max-h-[420px]" data-testid="search-palette">
        <CommandEmpty>{t("لا توجد نتائج")}</CommandEmpty>
        {found.length > 0 ? (
          <CommandGroup heading={t("الأعضاء")}>
            {found.map((member) => (
              <CommandItem
                key={member.id}
                value={memberFilterText(member)}
                // The palette's own filter knows nothing of folded letters and mobiles: whoever the
                // member rule found stays.
                keywords={[query]}
                onSelect={() => choose(`/members?member=${encodeURIComponent(member.id)}`)}
                data-testid="palette-member"
              >
                <MemberAvatar memberId={member.id} name={member.fullName} size={30} photoAfterMs={photoDwellMs} />
                <div className="min-w-0">
                  <div className="truncate">{member.fullName}</div>
                  <div dir="ltr" className="num text-start text-xs text-muted-foreground">{member.phoneNumber}</div>
                </div>
                <StatusChip inForce={isSubscriptionInForce(member.subscriptionEndDate)} />
              </CommandItem>
            ))}
          </CommandGroup>
        ) : null}
        {actions.length > 0 ? (
          <CommandGroup heading={t("إجراءات سريعة")}>
            {actions.map((entry) => (
              <CommandItem key={entry.label} value={t(entry.label)} onSelect={() => choose(entry.to)}>
                <entry.icon className="text-primary" />
                {t(entry.label)}
              </CommandItem>
            ))}
          </CommandGroup>
        ) : null}
        <CommandSeparator />
        <CommandGroup heading={t("الصفحات")}>
          {pages.map((entry) => (
            <CommandItem key={entry.key} value={`${entry.label} ${entry.description}`} onSelect={() => choose(entry.path)}>
              <entry.icon className="text-muted-foreground" />
              <span>{entry.label}</span>
              <span className="ms-auto truncate text-xs text-muted-foreground">{entry.description}</span>
            </CommandItem>
          ))}
        </CommandGroup>
      </CommandList>
    </CommandDialog>
  );
}
