// Giving a template, or another member's program, to a member: a new program starting today,
// without the source's ticks.
import { useState } from "react";
import { failureText, invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import type { Member } from "../members/types";
import { MemberChooser } from "../shared/MemberChooser";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { copyForMember, toProgramEditorState, toProgramInput } from "./programLogic";
import type { ProgramDetail, ProgramSummary } from "./types";

export function CopyProgramDialog({
  program, members, defaultMemberId, onClose, onCopied,
}: {
  program: ProgramSummary;
  members: readonly Member[];
  defaultMemberId: string | null;
  onClose: () => void;
  onCopied: (id: string) => void;
}) {
  const [memberId, setMemberId] = useState<string | null>(
    defaultMemberId && members.some((member) => member.id === defaultMemberId) ? defaultMemberId : null,
  );
  const [copying, setCopying] = useState(false);

  async function copy() {
    if (memberId === null) {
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
        <MemberChooser
          members={members}
          value={memberId}
          onChange={(chosen) => setMemberId(chosen?.id ?? null)}
          placeholder={t("— اختار عضو —")}
          noneLabel={t("— اختار عضو —")}
          aria-label={t("العضو")}
          data-testid="copy-member"
        />
        <DialogFooter>
          <Button disabled={copying} onClick={() => void copy()}>{t("نسخ")}</Button>
          <Button variant="outline" onClick={onClose}>{t("إلغاء")}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
