import * as AlertDialogPrimitive from "@radix-ui/react-alert-dialog";
import type { ComponentProps, ComponentPropsWithoutRef } from "react";
import { cn } from "../../lib/cn";
import { ModalRoot, useModalLayer } from "./modal-stack";

export function AlertDialog(props: ComponentProps<typeof AlertDialogPrimitive.Root>) {
  return (
    <ModalRoot open={props.open} onOpenChange={props.onOpenChange}>
      <AlertDialogPrimitive.Root {...props} />
    </ModalRoot>
  );
}
export const AlertDialogTitle = AlertDialogPrimitive.Title;
export const AlertDialogDescription = AlertDialogPrimitive.Description;
export const AlertDialogAction = AlertDialogPrimitive.Action;
export const AlertDialogCancel = AlertDialogPrimitive.Cancel;

export function AlertDialogContent({ className, ...props }: ComponentPropsWithoutRef<typeof AlertDialogPrimitive.Content>) {
  const layerRef = useModalLayer(props.onEscapeKeyDown);
  return (
    <AlertDialogPrimitive.Portal>
      <AlertDialogPrimitive.Overlay className="zv-overlay fixed inset-0 z-50 bg-black/60" />
      <AlertDialogPrimitive.Content
        ref={layerRef}
        className={cn(
          "zv-popup fixed left-1/2 top-1/2 z-50 grid w-full max-w-lg -translate-x-1/2 -translate-y-1/2 gap-4",
          "rounded-2xl border bg-card p-6 text-card-foreground shadow-elegant",
          className,
        )}
        {...props}
      />
    </AlertDialogPrimitive.Portal>
  );
}
