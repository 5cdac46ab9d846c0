import * as DropdownMenuPrimitive from "@radix-ui/react-dropdown-menu";
import { Slot } from "@radix-ui/react-slot";
import { useState, type ComponentPropsWithoutRef, type KeyboardEvent, type PointerEvent, type ReactElement, type ReactNode } from "react";
import { cn } from "../../lib/cn";

export const DropdownMenu = DropdownMenuPrimitive.Root;
export const DropdownMenuTrigger = DropdownMenuPrimitive.Trigger;

/**
 * Whether a choice of the menu opened a dialog that has put the focus on its first field. The
 * menu then leaves the focus there instead of handing it back to its trigger: the dialog would
 * take it back and select the field's text again, over the first keys typed. A menu inside a
 * dialog still gives the focus back to its trigger.
 */
function focusTakenByDialog(menu: EventTarget | null): boolean {
  const dialog = document.activeElement?.closest('[role="dialog"], [role="alertdialog"]');
  if (!dialog) return false;
  const triggerId = menu instanceof Element ? menu.getAttribute("aria-labelledby") : null;
  const trigger = triggerId ? document.getElementById(triggerId) : null;
  return !trigger || !dialog.contains(trigger);
}

export function DropdownMenuContent({
  className,
  sideOffset = 6,
  onCloseAutoFocus,
  ...props
}: ComponentPropsWithoutRef<typeof DropdownMenuPrimitive.Content>) {
  return (
    <DropdownMenuPrimitive.Portal>
      <DropdownMenuPrimitive.Content
        sideOffset={sideOffset}
        className={cn(
          "zv-popup z-50 min-w-[8rem] overflow-hidden rounded-xl border bg-popover p-1 text-popover-foreground shadow-md",
          className,
        )}
        onCloseAutoFocus={(event) => {
          if (focusTakenByDialog(event.target)) event.preventDefault();
          onCloseAutoFocus?.(event);
        }}
        {...props}
      />
    </DropdownMenuPrimitive.Portal>
  );
}

export function DropdownMenuItem({ className, ...props }: ComponentPropsWithoutRef<typeof DropdownMenuPrimitive.Item>) {
  return (
    <DropdownMenuPrimitive.Item
      className={cn(
        "relative flex cursor-default select-none items-center gap-2 rounded-lg px-2 py-1.5 text-sm outline-none",
        "data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground data-[disabled]:opacity-50",
        "[&_svg]:size-4 [&_svg]:shrink-0",
        className,
      )}
      {...props}
    />
  );
}

export function DropdownMenuSeparator({ className, ...props }: ComponentPropsWithoutRef<typeof DropdownMenuPrimitive.Separator>) {
  return <DropdownMenuPrimitive.Separator className={cn("-mx-1 my-1 h-px bg-border", className)} {...props} />;
}

export function DropdownMenuLabel({ className, ...props }: ComponentPropsWithoutRef<typeof DropdownMenuPrimitive.Label>) {
  return <DropdownMenuPrimitive.Label className={cn("px-2 py-1.5", className)} {...props} />;
}

const menuOpeningKeys = new Set(["Enter", " ", "ArrowDown"]);

/**
 * A menu for the rows of long lists. Until it is first opened its trigger is the bare
 * element, opened the way the menu's own trigger opens (a left press without Ctrl, Enter,
 * Space or the down arrow), so a page of rows carries none of the menu's machinery; from
 * then on it is an ordinary menu, kept so that closing gives the focus back to its trigger.
 */
export function DeferredDropdownMenu({
  trigger, children, dir, align = "end",
}: {
  trigger: ReactElement;
  children: ReactNode;
  dir: "ltr" | "rtl";
  align?: "start" | "center" | "end";
}) {
  const [armed, setArmed] = useState(false);
  const [open, setOpen] = useState(false);
  if (!armed) {
    const openNow = () => {
      setArmed(true);
      setOpen(true);
    };
    return (
      <Slot
        aria-haspopup="menu"
        aria-expanded={false}
        data-state="closed"
        onPointerDown={(event: PointerEvent) => {
          if (event.button !== 0 || event.ctrlKey) return;
          event.preventDefault();
          openNow();
        }}
        onKeyDown={(event: KeyboardEvent) => {
          if (!menuOpeningKeys.has(event.key)) return;
          event.preventDefault();
          openNow();
        }}
      >
        {trigger}
      </Slot>
    );
  }
  return (
    <DropdownMenuPrimitive.Root open={open} onOpenChange={setOpen} dir={dir}>
      <DropdownMenuPrimitive.Trigger asChild>{trigger}</DropdownMenuPrimitive.Trigger>
      <DropdownMenuContent align={align}>{children}</DropdownMenuContent>
    </DropdownMenuPrimitive.Root>
  );
}
