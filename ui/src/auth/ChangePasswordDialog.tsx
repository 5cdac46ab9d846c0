import { useState, type FormEvent } from "react";
import { invokeCommand } from "../lib/commands";
import { t } from "../lib/i18n";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Input, Label } from "../shared/ui/input";
import { useAuth } from "./AuthProvider";

/** The manager account's factory password; anyone who read the manual knows it. */
export const DEFAULT_PASSWORD = "keplo947";

interface Props {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  forced?: boolean;
}

export function ChangePasswordDialog({ open, onOpenChange, forced = false }: Props) {
  const { passwordChanged } = useAuth();
  const [current, setCurrent] = useState("");
  const [next, setNext] = useState("");
  const [confirm, setConfirm] = useState("");
  const [busy, setBusy] = useState(false);

  const failed = (message: string) =>
    toast({ variant: "destructive", title: t("تعذر التغيير"), description: message });

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (next !== confirm) {
      toast({ variant: "destructive", title: t("كلمتا المرور غير متطابقتين") });
      return;
    }
    setBusy(true);
    try {
      if (next === DEFAULT_PASSWORD) {
        failed(t("اختار كلمة مرور غير keplo947"));
        return;
      }
      await invokeCommand("change_my_password", {
        oldPassword: forced ? DEFAULT_PASSWORD : current,
        newPassword: next,
      });
      passwordChanged();
      toast({ title: t("تم تغيير كلمة المرور") });
      setCurrent("");
      setNext("");
      setConfirm("");
      onOpenChange(false);
    } catch (error) {
      failed((error as Error).message);
    } finally {
      setBusy(false);
    }
  }

  // The forced form ignores every request to close: Escape, a press outside, the close button.
  const handleOpenChange = (value: boolean) => {
    if (!forced) onOpenChange(value);
  };
  const keepOpen = forced ? (event: Event) => event.preventDefault() : undefined;

  return (
    <Dialog open={open} onOpenChange={handleOpenChange}>
      <DialogContent
        className="max-w-sm"
        hideClose={forced}
        onEscapeKeyDown={keepOpen}
        onPointerDownOutside={keepOpen}
        onInteractOutside={keepOpen}
        data-testid={forced ? "forced-password-dialog" : "password-dialog"}
      >
        <DialogHeader>
          <DialogTitle>{forced ? t("اختار كلمة مرور خاصة بيك") : t("تغيير كلمة المرور")}</DialogTitle>
          {forced ? (
            <DialogDescription>
              {t("إنت داخل بكلمة المرور الافتراضية keplo947، وهي معروفة لأي حد. اختار كلمة مرور جديدة عشان محدش غيرك يقدر يدخل بحساب المدير.")}
            </DialogDescription>
          ) : (
            <DialogDescription className="sr-only">{t("تغيير كلمة المرور")}</DialogDescription>
          )}
        </DialogHeader>
        <form onSubmit={submit} className="grid gap-3">
          {forced ? null : (
            <div className="grid gap-1.5">
              <Label htmlFor="pw-current">{t("كلمة المرور الحالية")}</Label>
              <Input id="pw-current" type="password" dir="ltr" required value={current}
                autoComplete="current-password" onChange={(e) => setCurrent(e.target.value)} />
            </div>
          )}
          <div className="grid gap-1.5">
            <Label htmlFor={forced ? "pw-new-forced" : "pw-new"}>{t("كلمة المرور الجديدة")}</Label>
            <Input id={forced ? "pw-new-forced" : "pw-new"} type="password" dir="ltr" required minLength={6}
              value={next} autoComplete="new-password" onChange={(e) => setNext(e.target.value)} />
          </div>
          <div className="grid gap-1.5">
            <Label htmlFor={forced ? "pw-confirm-forced" : "pw-confirm"}>{t("تأكيد كلمة المرور")}</Label>
            <Input id={forced ? "pw-confirm-forced" : "pw-confirm"} type="password" dir="ltr" required minLength={6}
              value={confirm} autoComplete="new-password" onChange={(e) => setConfirm(e.target.value)} />
          </div>
          <Button type="submit" disabled={busy} className="mt-1">
            {t("حفظ")}
          </Button>
        </form>
      </DialogContent>
    </Dialog>
  );
}

/** The name the frame uses for the same dialog. */
export const PasswordChangeDialog = ChangePasswordDialog;
