// A member's photo as a small picture draws it. A photo is a camera picture of some hundreds of
// pixels a side; drawn 36 px wide, the web view still keeps its whole decoded picture (about
// 1 MB at 480 × 480) for as long as it is shown, forty of them on a page of the members list. A
// small copy, cut square from the middle as the picture shows it, keeps a few kilobytes instead.
import { useEffect, useState } from "react";

/** Pictures up to this size draw a small copy; larger ones (a profile, the kiosk) the photo itself. */
export const thumbnailUpToPx = 64;

// The copies kept, newest last: a page that scrolls through thousands of members keeps the last few hundred.
const keptCopies = 400;
const copies = new Map<string, Promise<string | null>>();

function keep(key: string, copy: Promise<string | null>): Promise<string | null> {
  copies.set(key, copy);
  for (const oldest of copies.keys()) {
    if (copies.size <= keptCopies) break;
    copies.delete(oldest);
  }
  return copy;
}

async function drawSmallCopy(photo: string, sidePx: number): Promise<string | null> {
  if (typeof createImageBitmap !== "function" || typeof document === "undefined") return null;
  const picture = await createImageBitmap(await (await fetch(photo)).blob());
  try {
    const square = Math.min(picture.width, picture.height);
    if (square <= sidePx) return null;
    const canvas = document.createElement("canvas");
    canvas.width = sidePx;
    canvas.height = sidePx;
    const context = canvas.getContext("2d");
    if (!context) return null;
    context.imageSmoothingQuality = "high";
    context.drawImage(picture, (picture.width - square) / 2, (picture.height - square) / 2, square, square, 0, 0, sidePx, sidePx);
    return canvas.toDataURL("image/jpeg", 0.85);
  } finally {
    picture.close();
  }
}

// A photo's name among the copies: the photo itself (tens of kilobytes) is neither copied into a
// key nor kept after the photos' own cache has let it go.
function photoKey(photo: string, sidePx: number): string {
  let hash = 0x811c9dc5;
  for (let i = 0; i < photo.length; i++) hash = Math.imul(hash ^ photo.charCodeAt(i), 0x01000193);
  return `${sidePx}:${photo.length}:${(hash >>> 0).toString(36)}`;
}

/** The small copy of `photo` for a picture `sizePx` wide, made once; null when it cannot be made. */
export function smallCopy(photo: string, sizePx: number): Promise<string | null> {
  const sidePx = Math.ceil(sizePx * Math.min(2, Math.max(1, globalThis.devicePixelRatio || 1)));
  const key = photoKey(photo, sidePx);
  const made = copies.get(key);
  if (made) return keep(key, made);
  return keep(key, drawSmallCopy(photo, sidePx).catch(() => null));
}

/**
 * What a picture `sizePx` wide shows of `photo`: a small picture its small copy once made (the
 * initials meanwhile), the photo itself when no copy can be made; a large one the photo.
 */
export function usePhotoForSize(photo: string | null, sizePx: number): string | null {
  const small = photo !== null && sizePx <= thumbnailUpToPx;
  const [shown, setShown] = useState<{ photo: string; copy: string | null } | null>(null);
  useEffect(() => {
    if (!small || photo === null) return;
    let current = true;
    void smallCopy(photo, sizePx).then((copy) => {
      if (current) setShown({ photo, copy });
    });
    return () => {
      current = false;
    };
  }, [small, photo, sizePx]);
  if (!small) return photo;
  if (shown?.photo !== photo) return null;
  return shown.copy ?? photo;
}
