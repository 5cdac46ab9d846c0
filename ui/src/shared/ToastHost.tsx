import * as ToastPrimitive from "@radix-ui/react-toast";
import { X } from "lucide-react";
import { cn } from "../lib/cn";
import { useToastStore } from "./toast";
import { escapeToOpenModal } from "./ui/modal-stack";

// The corner, the close button and the swipe are physical (bottom right,
// swipe right) in both languages; only the text follows the page direction.
export function ToastHost() {
  const { toasts } = useToastStore();
  return (
    <ToastPrimitive.Provider duration={5000} swipeDirection="right" swipeThreshold={50} label="Notification">
      {toasts.map(({ id, title, description, action, variant, ...rest }) => (
        <ToastPrimitive.Root
          key={id}
          {...(rest as object)}
          // Raised over an open dialog, a notification is the newest layer, yet Escape is the
          // dialog's: the dialog closes and the notification stays. With no dialog open,
          // Escape closes the notification.
          onEscapeKeyDown={escapeToOpenModal}
          data-variant={variant ?? "default"}
          className={cn(
            "toast group pointer-events-auto relative flex w-full items-center justify-between gap-4 overflow-hidden",
            "rounded-[calc(var(--radius)-2px)] border p-6 pr-8 shadow-lg",
            variant === "destructive"
              ? "border-destructive bg-destructive text-destructive-foreground"
              : "border-border bg-background text-foreground",
          )}
        >
          <div className="grid gap-1">
            {title ? <ToastPrimitive.Title className="text-sm font-semibold">{title}</ToastPrimitive.Title> : null}
            {description ? (
              <ToastPrimitive.Description className="text-sm opacity-90">{description}</ToastPrimitive.Description>
            ) : null}
          </div>
          {action}
          <ToastPrimitive.Close
            aria-label="Close"
            className={cn(
              "absolute right-2 top-2 rounded-md p-1 opacity-0 transition-opacity group-hover:opacity-100 focus:opacity-100",
              variant === "destructive"
                ? "text-[rgb(252,165,165)] hover:text-[rgb(254,242,242)]"
                : "text-foreground/50 hover:text-foreground",
            )}
          >
            <X className="h-4 w-4" />
          </ToastPrimitive.Close>
        </ToastPrimitive.Root>
      ))}
      <ToastPrimitive.Viewport
        className="toast-viewport fixed bottom-0 right-0 z-[100] flex max-h-screen w-full flex-col p-4 md:max-w-[420px]"
      />
    </ToastPrimitive.Provider>
  );
}

/** The action element of a notification. */
export const ToastAction = ToastPrimitive.Action;
