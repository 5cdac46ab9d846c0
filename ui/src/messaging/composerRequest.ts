// What a screen asks of the message composer when it opens it, and the small state hook
// that the opening screens share.
import { useCallback, useState } from "react";
import type { Member } from "../members/types";

export interface ComposerRequest {
  members: Member[];
  /** A key of `templateCategories`; `renewal` when absent. */
  defaultCategory?: string;
  /** A text to start with instead of a template. */
  initialText?: string;
  /** Arabic title of the template to start with (translated before it is looked up). */
  defaultTemplateTitle?: string;
}

/**
 * The composer a screen has open, if any: `open(request)` shows it (a request without
 * members is ignored), `props` go to `<MessageComposer {...props} />`, and `onClosed`
 * runs each time it closes.
 */
export function useComposerRequest(onClosed?: () => void) {
  const [request, setRequest] = useState<ComposerRequest | null>(null);
  const open = useCallback((next: ComposerRequest) => {
    if (next.members.length > 0) setRequest(next);
  }, []);
  const onOpenChange = useCallback(
    (isOpen: boolean) => {
      if (isOpen) return;
      setRequest(null);
      onClosed?.();
    },
    [onClosed],
  );
  const props = request
    ? { open: true as const, onOpenChange, ...request }
    : { open: false as const, onOpenChange, members: [] as Member[] };
  return { request, open, props };
}
