// The digital membership card: a picture the member keeps on the phone and shows at the
// kiosk instead of a plastic card.
import { textDirection } from "../lib/i18n";
import { cardHeight, cardInitials, cardTexts, cardWidth, reportColour } from "./profileLogic";
import type { Member } from "./types";

export interface MemberCardOptions {
  clubName: string;
  logo: string;
  primary: string;
  packageName: string | null;
  font: string;
  /** The member's photo as loaded through the photo loader; the member list carries none. */
  photo?: string | null;
}

function roundedRect(context: CanvasRenderingContext2D, x: number, y: number, width: number, height: number, radius: number): void {
  context.beginPath();
  context.moveTo(x + radius, y);
  context.arcTo(x + width, y, x + width, y + height, radius);
  context.arcTo(x + width, y + height, x, y + height, radius);
  context.arcTo(x, y + height, x, y, radius);
  context.arcTo(x, y, x + width, y, radius);
  context.closePath();
}

/** A picture, or nothing when it fails to load: the card is drawn without it. */
function loadImage(address: string | null | undefined): Promise<HTMLImageElement | null> {
  if (!address) return Promise.resolve(null);
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => resolve(null);
    image.src = address;
  });
}

async function qrCanvas(code: string): Promise<HTMLCanvasElement | null> {
  try {
    const QRCode = (await import("qrcode")).default;
    const canvas = document.createElement("canvas");
    await QRCode.toCanvas(canvas, code, { width: 250, margin: 1, errorCorrectionLevel: "M" });
    return canvas;
  } catch {
    return null;
  }
}

export async function drawMemberCard(member: Member, options: MemberCardOptions): Promise<HTMLCanvasElement> {
  const colour = reportColour(options.primary);
  const [logo, photo, qr] = await Promise.all([
    loadImage(options.logo),
    loadImage(options.photo),
    member.qrCode ? qrCanvas(member.qrCode) : Promise.resolve(null),
  ]);

  const canvas = document.createElement("canvas");
  canvas.width = cardWidth;
  canvas.height = cardHeight;
  const context = canvas.getContext("2d");
  if (!context) return canvas;

  const background = context.createLinearGradient(0, 0, cardWidth, cardHeight);
  background.addColorStop(0, "#0b0f17");
  background.addColorStop(1, "#1a2130");
  roundedRect(context, 0, 0, cardWidth, cardHeight, 40);
  context.fillStyle = background;
  context.fill();

  context.save();
  roundedRect(context, 0, 0, cardWidth, cardHeight, 40);
  context.clip();
  context.fillStyle = colour;
  context.globalAlpha = 0.18;
  context.beginPath();
  context.arc(932, 60, 300, 0, Math.PI * 2);
  context.fill();
  context.globalAlpha = 0.08;
  context.beginPath();
  context.arc(80, cardHeight, 260, 0, Math.PI * 2);
  context.fill();
  context.restore();
  context.fillStyle = colour;
  context.fillRect(0, cardHeight - 14, cardWidth, 14);

  context.direction = textDirection();
  if (logo) context.drawImage(logo, 862, 40, 100, 100);

  // The photo box: the photo, else the initials on a tint of the club's colour.
  context.save();
  roundedRect(context, 782, 200, 180, 180, 28);
  context.clip();
  if (photo) {
    context.drawImage(photo, 782, 200, 180, 180);
  } else {
    context.globalAlpha = 0.25;
    context.fillStyle = colour;
    context.fillRect(782, 200, 180, 180);
    context.globalAlpha = 1;
    context.font = `700 72px ${options.font}`;
    context.textAlign = "center";
    context.fillText(cardInitials(member.fullName), 872, 316);
  }
  context.restore();

  const direction = context.direction;
  context.textAlign = "right";
  const measure = (text: string, font: string): number => {
    context.font = font;
    return context.measureText(text).width;
  };
  const texts = cardTexts({ member, clubName: options.clubName, packageName: options.packageName, primary: colour, font: options.font, measure });
  for (const line of texts) {
    context.font = line.font;
    context.fillStyle = line.fill;
    context.globalAlpha = line.alpha;
    context.direction = line.direction === "inherit" ? direction : line.direction;
    context.fillText(line.text, line.x, line.y);
  }
  context.globalAlpha = 1;
  context.direction = direction;

  if (qr) {
    context.fillStyle = "#ffffff";
    roundedRect(context, 50, 308, 270, 270, 24);
    context.fill();
    context.drawImage(qr, 60, 318, 250, 250);
  }
  return canvas;
}
