// The kiosk's way out for staff: the signed-in user's password. The locked kiosk holds the whole
// keyboard, the desktop's layout-switch key with it, so the password is also read from the keys'
// positions on the US layout and tried when the letters typed are refused; the dialog says which
// layout is typing.
import { useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { unlockKiosk } from "../frame/kioskLock";
import { t } from "../lib/i18n";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { Input } from "../shared/ui/input";
import { followKey, otherReading, typingLayout, type TypingLayout } from "./keyPositions";

const layoutNames: Record<TypingLayout, string> = { arabic: "الكيبورد عربي", latin: "الكيبورد إنجليزي" };

interface KioskExitDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The password was right: the kiosk is open again. */
  onUnlocked: () => void;
}

export function KioskExitDialog({ open, onOpenChange, onUnlocked }: KioskExitDialogProps) {
  const [password, setPassword] = useState("");
  // Followed key by key without drawing the dialog again: a draw between a key and the letter it
  // writes would put the field's text back as it was.
  const byPosition = useRef<string | null>("");
  const [error, setError] = useState("");
  const layout = typingLayout(password);

  const openChanged = (opened: boolean) => {
    if (!opened) {
      setPassword("");
      byPosition.current = "";
      setError("");
    }
    onOpenChange(opened);
  };

  const followPress = (event: KeyboardEvent<HTMLInputElement>) => {
    const { key, code, shiftKey, ctrlKey, altKey, metaKey } = event;
    const press = { key, code, shiftKey, ctrlKey, altKey, metaKey, capsLock: event.getModifierState("CapsLock") };
    byPosition.current = followKey(byPosition.current, press);
  };

  const typed = (text: string) => {
    setPassword(text);
    // An emptied field starts both readings afresh.
    if (text === "") byPosition.current = "";
  };

  const leave = async (event: FormEvent) => {
    event.preventDefault();
    try {
      const alternative = otherReading(password, byPosition.current);
      const correct = (await unlockKiosk(password)) || (alternative !== null && (await unlockKiosk(alternative)));
      if (!correct) {
        setError(t("كلمة المرور غير صحيحة"));
        return;
      }
      onUnlocked();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure ?? ""));
    }
  };

  return (
    <Dialog open={open} onOpenChange={openChanged}>
      <DialogContent>
        <DialogHeader>
          <DialogTitle>{t("الخروج من وضع الكشك")}</DialogTitle>
        </DialogHeader>
        <form onSubmit={leave} className="space-y-3">
          <Input
            type="password"
            dir="ltr"
            autoFocus
            value={password}
            onKeyDown={followPress}
            onChange={(event) => typed(event.target.value)}
            placeholder={t("كلمة مرور حسابك")}
            aria-label={t("كلمة مرور حسابك")}
          />
          {layout && (
            <div className="text-sm text-muted-foreground" data-testid="kiosk-exit-layout">
              {t(layoutNames[layout])}
            </div>
          )}
          {error && <div className="text-sm text-destructive">{error}</div>}
          <Button type="submit" className="w-full">
            {t("خروج")}
          </Button>
        </form>
      </DialogContent>
    </Dialog>
  );
}
