import * as DialogPrimitive from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { createContext, useContext, type ComponentProps, type ComponentPropsWithoutRef, type HTMLAttributes } from "react";
import { cn } from "../../lib/cn";
import { ModalRoot, useModalLayer } from "./modal-stack";

export function Dialog(props: ComponentProps<typeof DialogPrimitive.Root>) {
  return (
    <ModalRoot open={props.open} onOpenChange={props.onOpenChange}>
      <DialogPrimitive.Root {...props} />
    </ModalRoot>
  );
}
export const DialogTrigger = DialogPrimitive.Trigger;
export const DialogClose = DialogPrimitive.Close;

export function DialogOverlay({ className, ...props }: ComponentPropsWithoutRef<typeof DialogPrimitive.Overlay>) {
  return <DialogPrimitive.Overlay className={cn("zv-overlay fixed inset-0 z-50 bg-black/60", className)} {...props} />;
}

// Whether the dialog around a title draws the close button in its top corner: the title then
// keeps that corner free, in either direction, however long it runs.
const CloseShown = createContext(false);

interface ContentProps extends ComponentPropsWithoutRef<typeof DialogPrimitive.Content> {
  hideClose?: boolean;
}

export function DialogContent({ className, children, hideClose = false, ...props }: ContentProps) {
  const layerRef = useModalLayer(props.onEscapeKeyDown);
  return (
    <DialogPrimitive.Portal>
      <DialogOverlay />
      <DialogPrimitive.Content
        ref={layerRef}
        className={cn(
          "zv-popup fixed left-1/2 top-1/2 z-50 grid w-full max-w-lg -translate-x-1/2 -translate-y-1/2 gap-4",
          "rounded-2xl border bg-card p-6 text-card-foreground shadow-elegant",
          className,
        )}
        {...props}
      >
        <CloseShown.Provider value={!hideClose}>{children}</CloseShown.Provider>
        {hideClose ? null : (
          <DialogPrimitive.Close
            className="absolute end-4 top-4 rounded-sm opacity-70 transition-opacity hover:opacity-100"
            aria-label="Close"
          >
            <X className="h-4 w-4" />
          </DialogPrimitive.Close>
        )}
      </DialogPrimitive.Content>
    </DialogPrimitive.Portal>
  );
}

export const DialogHeader = ({ className, ...props }: HTMLAttributes<HTMLDivElement>) => (
  <div className={cn("flex flex-col gap-1.5 text-start", className)} {...props} />
);

export const DialogFooter = ({ className, ...props }: HTMLAttributes<HTMLDivElement>) => (
  <div className={cn("flex flex-col-reverse gap-2 sm:flex-row sm:justify-start", className)} {...props} />
);

export function DialogTitle({ className, ...props }: ComponentPropsWithoutRef<typeof DialogPrimitive.Title>) {
  const closeShown = useContext(CloseShown);
  return (
    <DialogPrimitive.Title
      className={cn(
        // A long name wraps, between any two letters when it must, instead of running out of the dialog.
        "text-lg font-semibold leading-snug [overflow-wrap:anywhere]",
        closeShown && "pe-6",
        className,
      )}
      {...props}
    />
  );
}

export function DialogDescription({ className, ...props }: ComponentPropsWithoutRef<typeof DialogPrimitive.Description>) {
  return <DialogPrimitive.Description className={cn("text-sm text-muted-foreground", className)} {...props} />;
}

/** A dialog that slides in from one side of the window. */
export function SheetContent({
  side,
  className,
  children,
  ...props
}: ComponentPropsWithoutRef<typeof DialogPrimitive.Content> & { side: "left" | "right" }) {
  const layerRef = useModalLayer(props.onEscapeKeyDown);
  return (
    <DialogPrimitive.Portal>
      <DialogOverlay />
      <DialogPrimitive.Content
        ref={layerRef}
        className={cn(
          "zv-popup fixed inset-y-0 z-50 flex h-full flex-col bg-sidebar shadow-elegant",
          side === "left" ? "left-0 border-r" : "right-0 border-l",
          className,
        )}
        {...props}
      >
        {children}
      </DialogPrimitive.Content>
    </DialogPrimitive.Portal>
  );
}
