// The open modal layers (dialogs, alert dialogs, sheets), newest last, each with the way
// Escape closes it.
//
// The toolkit gives Escape to the layer that opened last. A notification is a layer too, so
// one raised while a dialog is open (a failed save, a wrong password) would take the Escape
// meant for the dialog. The notification hands Escape on to the dialog through this list.
import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from "react";

type EscapeHandler = (event: KeyboardEvent) => void;

interface ModalLayer {
  node: HTMLElement;
  escape: EscapeHandler;
}

const openModals: ModalLayer[] = [];

// A modal locks the page's scrolling, and the toolkit's lock sets a custom property on <body>.
// Custom properties are inherited, so that one declaration made the browser restyle every
// element of the page as a dialog opened and again as it closed (over a thousand on a busy
// day's visits). Registered as not inherited it restyles <body> alone; nothing here reads it.
if (typeof CSS !== "undefined" && typeof CSS.registerProperty === "function") {
  try {
    CSS.registerProperty({ name: "--removed-body-scroll-bar-size", syntax: "<length>", inherits: false, initialValue: "0px" });
  } catch {
    // Already registered: the module was loaded again.
  }
}

interface ModalRootState {
  open: boolean;
  close: () => void;
}

const ModalRootContext = createContext<ModalRootState | null>(null);

/** Wraps a modal's root, so that its content can close it as the toolkit would on Escape. */
export function ModalRoot({
  open, onOpenChange, children,
}: { open?: boolean; onOpenChange?: (open: boolean) => void; children: ReactNode }) {
  // Only a modal controlled by its caller can be closed from outside; all of ours are.
  const state = { open: open === true, close: () => onOpenChange?.(false) };
  return <ModalRootContext.Provider value={state}>{children}</ModalRootContext.Provider>;
}

/**
 * Registers the modal content (give the returned callback as its ref) while its root is open.
 * `onEscapeKeyDown` is the caller's own handler: a dialog that refuses Escape refuses it here too.
 */
export function useModalLayer(onEscapeKeyDown?: EscapeHandler): (node: HTMLElement | null) => void {
  const root = useContext(ModalRootContext);
  const [node, setNode] = useState<HTMLElement | null>(null);
  // Kept in refs: registering again on every render would move an older dialog to the top.
  const latest = useRef({ root, onEscapeKeyDown });
  latest.current = { root, onEscapeKeyDown };
  const open = root?.open ?? false;

  useEffect(() => {
    if (!node || !open) return;
    const layer: ModalLayer = {
      node,
      escape: (event) => {
        latest.current.onEscapeKeyDown?.(event);
        if (!event.defaultPrevented) latest.current.root?.close();
      },
    };
    openModals.push(layer);
    return () => {
      const index = openModals.indexOf(layer);
      if (index > -1) openModals.splice(index, 1);
    };
  }, [node, open]);

  return setNode;
}

/**
 * Gives an Escape that reached a notification to the newest open modal instead, when the focus
 * is in that modal (or nowhere). Returns whether it did; the event is then marked handled, so
 * the notification stays. With the focus in a list or menu opened from the dialog, or in the
 * notification itself, the notification takes Escape as before.
 */
export function escapeToOpenModal(event: KeyboardEvent): boolean {
  const top = openModals[openModals.length - 1];
  if (!top) return false;
  const target = event.target;
  const focusInModal = target === document.body || (target instanceof Node && top.node.contains(target));
  if (!focusInModal) return false;
  top.escape(event);
  event.preventDefault();
  return true;
}
