// A member's picture: the initials at once, the photo once it has arrived. The photo is
// asked for only when the picture comes into view.
import { useEffect, useRef, useState, type RefObject } from "react";
import { Avatar } from "./components";
import { useMemberPhoto } from "./memberPhotos";
import { usePhotoForSize } from "./photoThumbnails";

function useInView<T extends Element>(): [RefObject<T | null>, boolean] {
  const ref = useRef<T | null>(null);
  const [seen, setSeen] = useState(() => typeof IntersectionObserver === "undefined");
  useEffect(() => {
    const element = ref.current;
    if (seen || !element) return;
    const observer = new IntersectionObserver((records) => {
      if (records.some((record) => record.isIntersecting)) {
        setSeen(true);
        observer.disconnect();
      }
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [seen]);
  return [ref, seen];
}

/** True once `ms` have passed since the first drawing (at once for no wait). */
function useWaited(ms: number): boolean {
  const [waited, setWaited] = useState(ms <= 0);
  useEffect(() => {
    if (waited) return;
    const timer = window.setTimeout(() => setWaited(true), ms);
    return () => window.clearTimeout(timer);
  }, [waited, ms]);
  return waited;
}

export function MemberAvatar({
  memberId,
  name,
  size = 36,
  className,
  photoAfterMs = 0,
}: {
  memberId: string | null | undefined;
  name?: string | null;
  size?: number;
  className?: string;
  /** Asks for the photo only once the picture has been drawn this long (a photo already read shows at once). */
  photoAfterMs?: number;
}) {
  const [ref, inView] = useInView<HTMLDivElement>();
  const waited = useWaited(photoAfterMs);
  const { photo } = useMemberPhoto(memberId, inView && waited);
  const shown = usePhotoForSize(photo, size);
  return <Avatar ref={ref} name={name} photo={shown} size={size} className={className} />;
}
