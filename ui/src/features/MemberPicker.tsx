// Picking one loaded member by name or phone: a search field with its matches, then the chosen
// member with a "Change" button that clears the choice.
import { useMemo, useState } from "react";
import { useData } from "../data/DataProvider";
import { t } from "../lib/i18n";
import type { Member } from "../members/types";
import { MemberAvatar } from "../shared/MemberAvatar";
import { Button } from "../shared/ui/button";
import { Field, Input, Label } from "../shared/ui/input";
import { searchMembers } from "./memberSearch";

export interface PickedMember {
  id: string;
  name: string;
}

export interface MemberPickerProps {
  label: string;
  placeholder: string;
  chosen: PickedMember | null;
  onChoose: (member: Member | null) => void;
  /** Names the search field (`{idPrefix}-member`) and the test hooks (`-chosen`, `-matches`). */
  idPrefix: string;
  limit?: number;
}

export function MemberPicker({ label, placeholder, chosen, onChoose, idPrefix, limit }: MemberPickerProps) {
  const { members } = useData();
  const [query, setQuery] = useState("");
  const matches = useMemo(() => searchMembers(query, members, undefined, limit), [query, members, limit]);

  if (chosen) {
    return (
      <div className="grid gap-1.5">
        <Label>{label}</Label>
        <div className="flex items-center gap-3 rounded-xl border border-primary/30 bg-primary/5 p-3" data-testid={`${idPrefix}-chosen`}>
          <MemberAvatar memberId={chosen.id} name={chosen.name} size={36} />
          <span className="min-w-0 flex-1 truncate font-medium">{chosen.name}</span>
          <Button size="sm" variant="ghost" onClick={() => onChoose(null)}>
            {t("تغيير")}
          </Button>
        </div>
      </div>
    );
  }
  return (
    <Field label={label} htmlFor={`${idPrefix}-member`}>
      <Input id={`${idPrefix}-member`} asciiDigits placeholder={placeholder} value={query} onChange={(e) => setQuery(e.target.value)} />
      {matches.length > 0 ? (
        <ul className="grid gap-1 rounded-xl border p-1" data-testid={`${idPrefix}-matches`}>
          {matches.map((member) => (
            <li key={member.id}>
              <button
                type="button"
                className="flex w-full items-center gap-2 rounded-lg px-2 py-1.5 text-start text-sm hover:bg-accent"
                onClick={() => onChoose(member)}
              >
                <MemberAvatar memberId={member.id} name={member.fullName} size={28} />
                <span className="min-w-0 flex-1 truncate">{member.fullName}</span>
                <span dir="ltr" className="num text-xs text-muted-foreground">{member.phoneNumber}</span>
              </button>
            </li>
          ))}
        </ul>
      ) : null}
    </Field>
  );
}
