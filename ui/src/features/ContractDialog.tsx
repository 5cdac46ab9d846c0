// The member's subscription contract: the club's terms read and signed on screen, kept with
// the signature, and printed at once or again later.
import { Eraser, LoaderCircle, PenLine, Printer, Save } from "lucide-react";
import { useEffect, useImperativeHandle, useLayoutEffect, useRef, useState, type PointerEvent, type Ref } from "react";
import { useData } from "../data/DataProvider";
import { invokeCommand } from "../lib/commands";
import { t, textDirection } from "../lib/i18n";
import type { Member } from "../members/types";
import { useAppDisplayName } from "../shared/components";
import { toast } from "../shared/toast";
import { Button } from "../shared/ui/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../shared/ui/dialog";
import { logoSrc } from "../theme/branding";
import { useBranding } from "../theme/BrandingProvider";
import { fillContractTerms, printContract, signedAtText, type ContractRow } from "./contractLogic";
import { showFailure } from "./notify";

/** `onSaved` follows a signed contract's save, for the opener to read what it shows again. */
export function ContractDialog({
  member, onClose, onSaved,
}: { member: Member | null; onClose: () => void; onSaved?: () => void }) {
  return (
    <Dialog open={member !== null} onOpenChange={(open) => { if (!open) onClose(); }}>
      <DialogContent className="max-h-[calc(100vh-2rem)] max-w-2xl overflow-y-auto" data-testid="contract-dialog" dir={textDirection()}>
        {/* Mounted afresh for each member, so a contract read for one never shows for the next. */}
        {member ? <ContractBody key={member.id} member={member} onClose={onClose} onSaved={onSaved} /> : null}
      </DialogContent>
    </Dialog>
  );
}

function ContractBody({ member, onClose, onSaved }: { member: Member; onClose: () => void; onSaved?: () => void }) {
  const { settings, packagesById } = useData();
  const { shown } = useBranding();
  const clubName = useAppDisplayName(settings.zarvo_name);
  const packageName = (member.packageId && packagesById.get(member.packageId)?.name) || null;
  const terms = fillContractTerms(settings.contract_terms ?? "", {
    name: member.fullName,
    clubName,
    packageName: packageName ?? "",
    endDate: member.subscriptionEndDate,
  });
  // Undefined while it is being read; a failed read counts as no contract.
  const [contract, setContract] = useState<ContractRow | null | undefined>(undefined);
  const [signing, setSigning] = useState(false);
  const [signed, setSigned] = useState(false);
  const [saving, setSaving] = useState(false);
  const pad = useRef<SignaturePadHandle>(null);

  useEffect(() => {
    let current = true;
    invokeCommand<ContractRow | null>("get_member_contract", { memberId: member.id }).then(
      (stored) => current && setContract(stored ?? null),
      () => current && setContract(null),
    );
    return () => {
      current = false;
    };
  }, [member.id]);

  const print = (signature: string, printedTerms: string, signedAt: number) =>
    printContract({
      member, packageName, terms: printedTerms, signature, signedAt, clubName, logo: logoSrc(shown), primary: shown.primary,
    });

  async function save() {
    const signature = pad.current?.image();
    if (!signature) return;
    setSaving(true);
    try {
      await invokeCommand("sign_contract", { memberId: member.id, signature, terms });
      toast({ title: t("تم حفظ العقد الموقّع ✅") });
      print(signature, terms, Date.now());
      onSaved?.();
      onClose();
    } catch (failure) {
      showFailure(failure);
      setSaving(false);
    }
  }

  const showsStored = contract && !signing;
  return (
    <>
      <DialogHeader>
        <DialogTitle>{`${t("عقد الاشتراك —")} ${member.fullName}`}</DialogTitle>
        <DialogDescription data-testid="contract-subtitle">
          {contract
            ? t("اتوقّع في {signedAt}", { signedAt: signedAtText(contract.signedAt) })
            : t("خلّي العضو يقرا الشروط ويوقّع بالماوس أو بصباعه على الشاشة")}
        </DialogDescription>
      </DialogHeader>

      {contract === undefined ? (
        <div className="flex justify-center py-10">
          <LoaderCircle className="h-6 w-6 animate-spin text-muted-foreground" />
        </div>
      ) : showsStored ? (
        <>
          <TermsText text={contract.terms} />
          <div className="rounded-xl border bg-white p-2">
            <img src={contract.signature} alt={t("التوقيع")} className="mx-auto h-28 object-contain" data-testid="contract-signature" />
          </div>
          <DialogFooter>
            <Button onClick={() => print(contract.signature, contract.terms, contract.signedAt)}>
              <Printer />
              {t("طباعة / PDF")}
            </Button>
            <Button variant="outline" onClick={() => setSigning(true)}>
              <PenLine />
              {t("توقيع جديد")}
            </Button>
          </DialogFooter>
        </>
      ) : (
        <>
          {terms ? (
            <TermsText text={terms} />
          ) : (
            <p className="rounded-xl border border-dashed p-3 text-sm text-muted-foreground">
              {t("اكتب الشروط من الإعدادات ← عقد الاشتراك")}
            </p>
          )}
          <SignaturePad ref={pad} signed={signed} onStroke={() => setSigned(true)} />
          <DialogFooter>
            <Button disabled={!signed || saving} onClick={() => void save()}>
              {saving ? <LoaderCircle className="animate-spin" /> : <Save />}
              {t("حفظ العقد")}
            </Button>
            <Button
              variant="outline"
              onClick={() => {
                pad.current?.clear();
                setSigned(false);
              }}
            >
              <Eraser />
              {t("مسح")}
            </Button>
          </DialogFooter>
        </>
      )}
    </>
  );
}

// The terms keep the direction of their own language, whatever the interface's.
function TermsText({ text }: { text: string }) {
  return (
    <div dir="auto" className="max-h-56 overflow-y-auto whitespace-pre-line rounded-xl border bg-muted/30 p-3 text-sm leading-relaxed" data-testid="contract-terms">
      {text}
    </div>
  );
}

interface SignaturePadHandle {
  /** The drawing as a PNG data URL. */
  image: () => string;
  clear: () => void;
}

// The bitmap holds twice the shown size each way, so the stroke stays sharp in print.
const bitmapScale = 2;

function SignaturePad({ ref, signed, onStroke }: { ref: Ref<SignaturePadHandle>; signed: boolean; onStroke: () => void }) {
  const canvasRef = useRef<HTMLCanvasElement>(null);
  const drawing = useRef(false);

  useLayoutEffect(() => {
    const canvas = canvasRef.current;
    const pen = canvas?.getContext("2d");
    if (!canvas || !pen) return;
    canvas.width = canvas.clientWidth * bitmapScale;
    canvas.height = canvas.clientHeight * bitmapScale;
    pen.scale(bitmapScale, bitmapScale);
    pen.lineWidth = 2.4;
    pen.lineCap = "round";
    pen.lineJoin = "round";
    pen.strokeStyle = "#0f172a";
  }, []);

  useImperativeHandle(ref, () => ({
    image: () => canvasRef.current?.toDataURL("image/png") ?? "",
    clear: () => {
      const canvas = canvasRef.current;
      canvas?.getContext("2d")?.clearRect(0, 0, canvas.width, canvas.height);
    },
  }), []);

  // In the area's own units, also while the dialog is still scaling in.
  const pointAt = (event: PointerEvent<HTMLCanvasElement>): [number, number] => {
    const canvas = event.currentTarget;
    const box = canvas.getBoundingClientRect();
    return [
      ((event.clientX - box.left) * canvas.clientWidth) / (box.width || 1),
      ((event.clientY - box.top) * canvas.clientHeight) / (box.height || 1),
    ];
  };

  const start = (event: PointerEvent<HTMLCanvasElement>) => {
    const pen = event.currentTarget.getContext("2d");
    if (!pen) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    drawing.current = true;
    pen.beginPath();
    pen.moveTo(...pointAt(event));
  };

  const draw = (event: PointerEvent<HTMLCanvasElement>) => {
    const pen = event.currentTarget.getContext("2d");
    if (!drawing.current || !pen) return;
    pen.lineTo(...pointAt(event));
    pen.stroke();
    onStroke();
  };

  const stop = () => {
    drawing.current = false;
  };

  return (
    <div className="relative">
      <canvas
        ref={canvasRef}
        data-testid="signature-pad"
        className="block h-40 w-full cursor-crosshair touch-none rounded-xl border-2 border-dashed border-slate-300 bg-white"
        onPointerDown={start}
        onPointerMove={draw}
        onPointerUp={stop}
        onPointerLeave={stop}
        onPointerCancel={stop}
      />
      {signed ? null : (
        <span className="pointer-events-none absolute inset-0 flex items-center justify-center text-sm text-slate-400">
          {t("وقّع هنا")}
        </span>
      )}
    </div>
  );
}
