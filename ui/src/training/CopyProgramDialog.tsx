// Giving a template, or another member's program, to a member: a new program starting today,
// without the source's ticks.
import { useState } from "react";
import { failureText, invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import type { Member } from "../members/types";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../shared/ui/select";
import { copyForMember, toProgramEditorState, toProgramInput } from "./programLogic";
import type { ProgramDetail, ProgramSummary } from "./types";

const noMember = "none";

export function CopyProgramDialog({
  program, members, defaultMemberId, onClose, onCopied,
}: {
  program: ProgramSummary;
  members: readonly Member[];
  defaultMemberId: string | null;
  onClose: () => void;
  onCopied: (id: string) => void;
}) {
  const [memberId, setMemberId] = useState<string>(
    defaultMemberId && members.some((member) => member.id === defaultMemberId) ? defaultMemberId : noMember,
  );
  const [copying, setCopying] = useState(false);

  async function copy() {
    if (memberId === noMember) {
      toast({ title: t("اختار العضو الأول"), variant: "destructive" });
      return;
    }
    const member = members.find((candidate) => candidate.id === memberId);
    setCopying(true);
    try {
      const source = await invokeCommand<ProgramDetail>("get_program", { id: program.id });
      const copied = copyForMember(toProgramEditorState(source), source.isTemplate, member, memberId);
      const id = await invokeCommand<string>("save_program", { program: toProgramInput(copied) });
      toast({ title: t("تم نسخ البرنامج"), description: t("اتعمل برنامج جديد لـ {fullName}", { fullName: member?.fullName ?? "" }) });
      onCopied(id);
    } catch (failure) {
      toast({ title: t("خطأ"), description: failureText(failure), variant: "destructive" });
    } finally {
      setCopying(false);
    }
  }

  return (
    <Dialog open onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent className="max-h-[calc(100vh-2rem)] max-w-md overflow-y-auto" data-testid="copy-program-dialog" dir={textDirection()}>
        <DialogHeader>
          <DialogTitle className="leading-snug">
            {program.isTemplate ? t("استخدم القالب لعضو") : t("انسخ البرنامج لعضو تاني")}
          </DialogTitle>
          <DialogDescription>
            {t("«{title}» هيبقى برنامج جديد للعضو يبدأ النهارده (من غير المتابعة القديمة).", { title: program.title })}
          </DialogDescription>
        </DialogHeader>
        <Select value={memberId} onValueChange={setMemberId}>
          <SelectTrigger aria-label={t("العضو")} data-testid="copy-member"><SelectValue /></SelectTrigger>
          <SelectContent>
            <SelectItem value={noMember}>{t("— اختار عضو —")}</SelectItem>
            {members.map((member) => <SelectItem key={member.id} value={member.id}>{member.fullName}</SelectItem>)}
          </SelectContent>
        </Select>
        <DialogFooter>
          <Button disabled={copying} onClick={() => void copy()}>{t("نسخ")}</Button>
          <Button variant="outline" onClick={onClose}>{t("إلغاء")}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
