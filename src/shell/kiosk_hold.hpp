// The locked kiosk's hold on the screen. A member alone at the kiosk must not reach the rest of
// the computer: while the kiosk is locked the window is full screen, kept above every other
// window and on every desktop, and holds the keyboard and the pointer, so that the window
// manager's own keys (show the desktop, switch windows or desktops, its window menu) never
// reach it. Whatever still takes the window away (a manager's action from outside, another
// program's grab) is undone at once: the window comes back, full screen and in front, and takes
// the keyboard and pointer again as soon as it is on the screen. Nothing of the page may take
// them for a moment either (a menu, a drag): a key held down would repeat into that moment and
// reach the manager.
//
// On X11. A Wayland session keeps the keyboard to itself: there only full screen holds.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zarvo::shell {

struct KioskHold;

// In front and focused, shown again if it was minimised, as far as the window manager allows.
void bring_to_front(GtkWindow* window);

// Watches `window` from now on; nothing is held until hold_kiosk(…, true). The watch ends with
// the window.
KioskHold* watch_for_kiosk_hold(GtkWindow* window);

// While the kiosk is held, `view` offers no menu of its own and lets nothing be dragged out of
// the page. The view may come before or after the hold starts.
void keep_view_within_kiosk_hold(KioskHold* hold, WebKitWebView* view);

// Starts the hold, or ends it: the keyboard and pointer given back, the window an ordinary one
// again (out of full screen, on its own desktop, stacked as any other).
void hold_kiosk(KioskHold* hold, bool held);

}  // namespace zarvo::shell
