// The member's card as a picture to send to the phone: drawn on opening, shown, copied or
// downloaded.
import { Copy, Download, Loader2 } from "lucide-react";
import { useEffect, useState } from "react";
import { useData } from "../data/DataProvider";
import { t } from "../lib/i18n";
import { openWhatsAppChat } from "../messaging/chat";
import { useAppDisplayName, WhatsAppIcon } from "../shared/components";
import { loadMemberPhoto } from "../shared/memberPhotos";
import { saveFile } from "../shared/saveFile";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { logoSrc } from "../theme/branding";
import { useBranding } from "../theme/BrandingProvider";
import { drawMemberCard } from "./memberCard";
import { cardChatText, cardFileName } from "./profileLogic";
import type { Member } from "./types";

interface DrawnCard {
  dataUrl: string;
  blob: Blob;
}

function pageFont(): string {
  return getComputedStyle(document.documentElement).getPropertyValue("--app-font").trim() || "sans-serif";
}

const canvasBlob = (canvas: HTMLCanvasElement): Promise<Blob> =>
  new Promise((resolve, reject) => canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error("toBlob"))), "image/png"));

export function DigitalCardDialog({ member, onClose }: { member: Member | null; onClose: () => void }) {
  const { settings, packagesById, wa } = useData();
  const { shown } = useBranding();
  const clubName = useAppDisplayName(settings.zarvo_name);
  const [card, setCard] = useState<DrawnCard | null>(null);
  const packageName = member?.packageId ? packagesById.get(member.packageId)?.name ?? null : null;

  useEffect(() => {
    if (!member) return;
    let current = true;
    setCard(null);
    void (async () => {
      // Without its photo the card shows the initials; a failed read is no reason not to draw it.
      const photo = await loadMemberPhoto(member.id).catch(() => null);
      const font = pageFont();
      await document.fonts?.load(`700 46px ${font}`, member.fullName).catch(() => undefined);
      const canvas = await drawMemberCard(member, {
        clubName, logo: logoSrc(shown), primary: shown.primary, packageName, font, photo,
      });
      const blob = await canvasBlob(canvas);
      if (current) setCard({ dataUrl: canvas.toDataURL("image/png"), blob });
    })().catch(() => undefined);
    return () => {
      current = false;
    };
  }, [member, clubName, shown, packageName]);

  const copy = async () => {
    if (!card) return;
    try {
      await navigator.clipboard.write([new ClipboardItem({ "image/png": card.blob })]);
      toast({ title: t("الكارت اتنسخ ✅"), description: t("افتح شات العضو على واتساب واعمل لصق (Ctrl+V)") });
    } catch {
      toast({ title: t("النسخ مش مدعوم هنا — حمّل الصورة وابعتها"), variant: "destructive" });
    }
  };

  // The picture goes on the clipboard first, so it is there to paste once the chat opens.
  const openChat = async () => {
    if (!member) return;
    await copy();
    await openWhatsAppChat(member.phoneNumber, cardChatText(member, clubName), wa);
  };

  const download = () => {
    if (!card || !member) return;
    saveFile(card.blob, cardFileName(member));
  };

  return (
    <Dialog open={member !== null} onOpenChange={(open) => (open ? undefined : onClose())}>
      <DialogContent className="max-w-2xl" data-testid="digital-card-dialog">
        <DialogHeader>
          <DialogTitle>{t("الكارت الرقمي — {fullName}", { fullName: member?.fullName ?? "" })}</DialogTitle>
          <DialogDescription>{t("العضو يقدر يدخل بالـ QR اللي على موبايله من غير كارت بلاستيك")}</DialogDescription>
        </DialogHeader>
        {member && !member.qrCode ? (
          <div className="rounded-xl border border-amber-500/30 bg-amber-500/10 px-3 py-2 text-sm text-amber-400">
            {t("العضو ده مالوش كود — اربطه بكود من تعديل البيانات عشان الكارت يشتغل في الدخول")}
          </div>
        ) : null}
        <div className="flex aspect-[1012/638] w-full items-center justify-center overflow-hidden rounded-2xl bg-muted/40">
          {card ? (
            <img src={card.dataUrl} alt={t("الكارت الرقمي")} data-testid="digital-card-image" className="h-full w-full object-contain" />
          ) : (
            <Loader2 className="h-8 w-8 animate-spin text-muted-foreground" aria-label={t("جاري التحميل")} />
          )}
        </div>
        <DialogFooter>
          <Button onClick={() => void copy()} disabled={!card}>
            <Copy />
            {t("نسخ الصورة")}
          </Button>
          <Button variant="outline" onClick={download} disabled={!card}>
            <Download />
            {t("تحميل")}
          </Button>
          <Button variant="whatsapp" onClick={() => void openChat()} disabled={!card}>
            <WhatsAppIcon />
            {t("افتح الشات")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
