#include "shell/kiosk_hold.hpp"

#include <gdk/gdkx.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zarvo::shell {

namespace {

// What no signal reports is looked at this often while the kiosk is held: a grab that the X
// server ended without a word (the window unmapped, or moved to a desktop not shown), a
// bring-back the window manager did not honour at once. Together with the signals, the window
// holds the keyboard again well within half a second of its return to the screen.
constexpr guint look_again_ms = 200;

// A grab refused (the window not on the screen yet, another program's grab) is tried again this
// soon, until it holds.
constexpr guint grab_again_ms = 50;

// The window manager is asked to put the window back at most this often: a window that fights
// the kiosk for the top (kept above too, raising itself when covered) would otherwise have both
// programs answer each other as fast as they can.
constexpr gint64 put_back_spacing_us = 250'000;

// Lets nothing be dragged out of the page while the kiosk is held: GTK's drag takes the keyboard
// and pointer for itself and gives them back to nobody. Cancelled where the page starts the drag,
// before the view asks GTK for one. In a script world of its own, out of the page's reach; the
// same text runs in the page shown and in every page loaded after it, with the hold's state.
constexpr const char* script_world = "zarvo-kiosk-hold";
constexpr const char* drag_guard_script = R"((() => {
  const hold = (globalThis.zarvoKioskHold ??= { held: false });
  if (!hold.listening) {
    hold.listening = true;
    addEventListener("dragstart", (event) => { if (hold.held) event.preventDefault(); }, true);
  }
  hold.held = HELD;
})();)";

}  // namespace

struct KioskHold {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;  // nullptr until given, and once gone
    WebKitUserScript* drag_guard = nullptr;
    bool held = false;
    bool covered = false;  // in part or whole, by another window, as the X server last said
    bool layered = false;  // the window manager has layers of its own (see kept_on_top)
    bool above_kept_in_full_screen = false;
    gint64 put_back_at_us = 0;
    guint look_again_source = 0;
    guint bring_back_source = 0;
    guint grab_again_source = 0;
};

namespace {

bool on_x11(GdkWindow* surface) { return GDK_IS_X11_DISPLAY(gdk_window_get_display(surface)); }

// A dialog of the program's own over the window (the print dialog, a file chooser): the hold
// steps aside for it, or nobody could answer it.
bool own_dialog_open(GtkWindow* window) {
    GList* toplevels = gtk_window_list_toplevels();
    bool open = false;
    for (GList* entry = toplevels; entry && !open; entry = entry->next) {
        auto* other = GTK_WINDOW(entry->data);
        open = other != window && gtk_window_get_window_type(other) == GTK_WINDOW_TOPLEVEL &&
               gtk_widget_get_visible(GTK_WIDGET(other)) && gtk_window_get_transient_for(other) == window;
    }
    g_list_free(toplevels);
    return open;
}

// The window manager's word on which window has the focus, rather than the window's own
// notion of it, which a grab of the window's own blurs. A manager that does not say is taken
// at the window's word.
bool is_active_window(GtkWindow* window, GdkWindow* surface) {
    GdkScreen* screen = gdk_window_get_screen(surface);
    if (!GDK_IS_X11_SCREEN(screen) ||
        !gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"))) {
        return gtk_window_is_active(window);
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GdkWindow* active = gdk_screen_get_active_window(screen);
    G_GNUC_END_IGNORE_DEPRECATIONS
    const bool ours = active == surface;
    if (active) g_object_unref(active);
    return ours;
}

GdkSeat* seat_of(GdkWindow* surface) { return gdk_display_get_default_seat(gdk_window_get_display(surface)); }

// The keyboard and pointer for the window alone, asked of the X server every time and judged by
// its answer: GDK's own record of a grab outlives one that the server has ended (the window
// unmapped), and another program's grab makes the request fail.
bool take_input(GdkWindow* surface) {
    const GdkGrabStatus status =
        gdk_seat_grab(seat_of(surface), surface,
                      static_cast<GdkSeatCapabilities>(GDK_SEAT_CAPABILITY_ALL_POINTING | GDK_SEAT_CAPABILITY_KEYBOARD),
                      TRUE, nullptr, nullptr, nullptr, nullptr);
    return status == GDK_GRAB_SUCCESS;
}

void hold_in_place(KioskHold* hold);

gboolean grab_again(gpointer data) {
    auto* hold = static_cast<KioskHold*>(data);
    hold->grab_again_source = 0;
    if (hold->held) hold_in_place(hold);
    return G_SOURCE_REMOVE;
}

// ---- Above the panels ----

// A window manager with layers of its own (the older GNOME hint; icewm) keeps its taskbar over a
// full-screen window, even one kept above: there the window asks for the layer over the docks,
// which takes the place of "kept above".
constexpr long layer_normal = 4;
constexpr long layer_above_docks = 10;

// The atoms a property of `owner` lists (none when it has no such property).
std::vector<Atom> atoms_of(GdkWindow* surface, Window owner, const char* property) {
    Display* display = GDK_WINDOW_XDISPLAY(surface);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::vector<Atom> found;
    gdk_x11_display_error_trap_push(gdk_window_get_display(surface));
    const int status = XGetWindowProperty(display, owner, gdk_x11_get_xatom_by_name(property), 0, 64, False,
                                          AnyPropertyType, &type, &format, &count, &left, &data);
    gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(surface));
    if (status == Success && data && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        found.assign(values, values + count);
    }
    if (data) XFree(data);
    return found;
}

bool lists_atom(const std::vector<Atom>& atoms, const char* name) {
    return std::ranges::find(atoms, gdk_x11_get_xatom_by_name(name)) != atoms.end();
}

bool manager_has_layers(GdkWindow* surface) {
    if (!on_x11(surface)) return false;
    return lists_atom(atoms_of(surface, GDK_ROOT_WINDOW(), "_WIN_PROTOCOLS"), "_WIN_LAYER");
}

// The layer the window manager has put the window in, as it records it on the window.
long layer_of(GdkWindow* surface) {
    const auto layer = atoms_of(surface, GDK_WINDOW_XID(surface), "_WIN_LAYER");
    return layer.empty() ? layer_normal : static_cast<long>(layer.front());
}

void ask_for_layer(GdkWindow* surface, long layer) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(surface);
    event.xclient.message_type = gdk_x11_get_xatom_by_name("_WIN_LAYER");
    event.xclient.format = 32;
    event.xclient.data.l[0] = layer;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(GDK_WINDOW_XDISPLAY(surface), GDK_ROOT_WINDOW(), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Whether the window stands over the other windows and the panels, by the window manager's own
// record on the window (GDK's window state does not tell "kept above"). Some managers (xfwm4)
// give a full-screen window a layer of its own and drop "kept above" while it is full screen:
// there full screen alone is taken for it, until the manager is seen to keep both.
bool kept_on_top(KioskHold* hold, GdkWindow* surface, GdkWindowState state) {
    // Elsewhere than on X11 there is no such thing: only full screen holds.
    if (!on_x11(surface)) return true;
    if (hold->layered) return layer_of(surface) >= layer_above_docks;
    const bool full_screen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    const bool above = lists_atom(atoms_of(surface, GDK_WINDOW_XID(surface), "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE");
    if (full_screen && above) hold->above_kept_in_full_screen = true;
    return above || (full_screen && !hold->above_kept_in_full_screen);
}

// Asks the window manager for whatever of the hold the window has lost. Each step only when it
// is missing, so that a window in place asks nothing; and not more often than the spacing.
void put_back(KioskHold* hold, GdkWindow* surface) {
    GtkWindow* window = hold->window;
    const GdkWindowState state = gdk_window_get_state(surface);
    const bool shown = gdk_window_is_viewable(surface) && (state & GDK_WINDOW_STATE_WITHDRAWN) == 0;
    const bool on_top = kept_on_top(hold, surface, state);
    const bool in_place = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0 && on_top &&
                          (state & GDK_WINDOW_STATE_STICKY) != 0 && (state & GDK_WINDOW_STATE_ICONIFIED) == 0 &&
                          shown && !hold->covered && is_active_window(window, surface);
    const gint64 now = g_get_monotonic_time();
    if (in_place || now - hold->put_back_at_us < put_back_spacing_us) return;
    hold->put_back_at_us = now;
    if ((state & GDK_WINDOW_STATE_FULLSCREEN) == 0) gtk_window_fullscreen(window);
    if (!on_top && hold->layered) {
        ask_for_layer(surface, layer_above_docks);
    } else if (!on_top) {
        gtk_window_set_keep_above(window, TRUE);
    }
    if ((state & GDK_WINDOW_STATE_STICKY) == 0) gtk_window_stick(window);
    if ((state & GDK_WINDOW_STATE_ICONIFIED) != 0) gtk_window_deiconify(window);
    // Raised and focused anew even when only a state was missing: a panel or another window
    // kept above may have been put over it.
    bring_to_front(window);
}

// Puts back whatever of the hold the window has lost, and holds the keyboard and pointer again.
void hold_in_place(KioskHold* hold) {
    GtkWindow* window = hold->window;
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (!surface) {
        // Not on the screen yet: it comes as it is asked to.
        gtk_window_fullscreen(window);
        gtk_window_set_keep_above(window, TRUE);
        gtk_window_stick(window);
        return;
    }
    if (own_dialog_open(window)) {
        if ((gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) == 0) gtk_window_fullscreen(window);
        gdk_seat_ungrab(seat_of(surface));
        return;
    }
    hold->layered = manager_has_layers(surface);
    put_back(hold, surface);
    // A window not on the screen cannot hold the keyboard; it is tried again until it is back
    // and the grab holds.
    const bool input_held = gdk_window_is_viewable(surface) && take_input(surface);
    if (!input_held && hold->grab_again_source == 0) hold->grab_again_source = g_timeout_add(grab_again_ms, grab_again, hold);
}

gboolean bring_back_now(gpointer data) {
    auto* hold = static_cast<KioskHold*>(data);
    hold->bring_back_source = 0;
    if (hold->held) hold_in_place(hold);
    return G_SOURCE_REMOVE;
}

// Many signals come for one action of the window manager (unmapped, hidden, focus gone): one
// look after them is enough.
void bring_back_soon(KioskHold* hold) {
    if (!hold->held || hold->bring_back_source != 0) return;
    hold->bring_back_source = g_idle_add(bring_back_now, hold);
}

gboolean look_again(gpointer data) {
    hold_in_place(static_cast<KioskHold*>(data));
    return G_SOURCE_CONTINUE;
}

gboolean on_window_event(GtkWidget*, GdkEvent*, gpointer data) {
    bring_back_soon(static_cast<KioskHold*>(data));
    return FALSE;
}

gboolean on_visibility_change(GtkWidget*, GdkEventVisibility* event, gpointer data) {
    auto* hold = static_cast<KioskHold*>(data);
    hold->covered = event->state != GDK_VISIBILITY_UNOBSCURED;
    bring_back_soon(hold);
    return FALSE;
}

void on_focus_change(GObject*, GParamSpec*, gpointer data) { bring_back_soon(static_cast<KioskHold*>(data)); }

void stop_looking(KioskHold* hold) {
    for (guint* source : {&hold->look_again_source, &hold->bring_back_source, &hold->grab_again_source}) {
        if (*source != 0) g_source_remove(*source);
        *source = 0;
    }
}

// ---- The view while held ----

// No menu of the view's own while held, not even a text field's: a menu takes the keyboard and
// pointer while it is open and gives them back to nobody when it closes.
gboolean refuse_menu_while_held(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer data) {
    return static_cast<KioskHold*>(data)->held;
}

// A drop-down list's own pop-up menu, for the same reason: the list closes at once.
gboolean refuse_option_menu_while_held(WebKitWebView*, WebKitOptionMenu* menu, GdkRectangle*, gpointer data) {
    if (!static_cast<KioskHold*>(data)->held) return FALSE;
    webkit_option_menu_close(menu);
    return TRUE;
}

// The drag guard of the hold's state in every page from now on, and in the page shown.
void guard_drags(KioskHold* hold) {
    if (!hold->view) return;
    std::string script(drag_guard_script);
    script.replace(script.find("HELD"), 4, hold->held ? "true" : "false");
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(hold->view);
    if (hold->drag_guard) {
        webkit_user_content_manager_remove_script(content, hold->drag_guard);
        webkit_user_script_unref(hold->drag_guard);
    }
    hold->drag_guard = webkit_user_script_new_for_world(script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, script_world,
                                                        nullptr, nullptr);
    webkit_user_content_manager_add_script(content, hold->drag_guard);
    webkit_web_view_evaluate_javascript(hold->view, script.c_str(), static_cast<gssize>(script.size()), script_world,
                                        nullptr, nullptr, nullptr, nullptr);
}

void forget_view(KioskHold* hold) {
    if (!hold->view) return;
    g_signal_handlers_disconnect_by_data(hold->view, hold);
    g_object_remove_weak_pointer(G_OBJECT(hold->view), reinterpret_cast<gpointer*>(&hold->view));
    hold->view = nullptr;
}

void let_go(KioskHold* hold) {
    GtkWindow* window = hold->window;
    if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window))) {
        gdk_seat_ungrab(seat_of(surface));
        if (hold->layered) ask_for_layer(surface, layer_normal);
    }
    gtk_window_set_keep_above(window, FALSE);
    gtk_window_unstick(window);
    gtk_window_unfullscreen(window);
}

void forget_hold(GtkWidget* window, gpointer data) {
    auto* hold = static_cast<KioskHold*>(data);
    // A window on its way out still reports a change or two.
    g_signal_handlers_disconnect_by_data(window, hold);
    stop_looking(hold);
    forget_view(hold);
    if (hold->drag_guard) webkit_user_script_unref(hold->drag_guard);
    delete hold;
}

}  // namespace

void bring_to_front(GtkWindow* window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    // A fresh time from the X server: a request without one may be taken for focus stealing.
    const guint32 now = surface && on_x11(surface) ? gdk_x11_get_server_time(surface) : GDK_CURRENT_TIME;
    gtk_window_present_with_time(window, now);
}

KioskHold* watch_for_kiosk_hold(GtkWindow* window) {
    auto* hold = new KioskHold{window};
    GtkWidget* widget = GTK_WIDGET(window);
    // Covered by another window: without this mask no such event comes.
    gtk_widget_add_events(widget, GDK_VISIBILITY_NOTIFY_MASK);
    for (const char* signal : {"window-state-event", "map-event", "unmap-event", "focus-out-event", "grab-broken-event"}) {
        g_signal_connect(widget, signal, G_CALLBACK(on_window_event), hold);
    }
    g_signal_connect(widget, "visibility-notify-event", G_CALLBACK(on_visibility_change), hold);
    g_signal_connect(widget, "notify::is-active", G_CALLBACK(on_focus_change), hold);
    g_signal_connect(widget, "destroy", G_CALLBACK(forget_hold), hold);
    return hold;
}

void keep_view_within_kiosk_hold(KioskHold* hold, WebKitWebView* view) {
    forget_view(hold);
    hold->view = view;
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&hold->view));
    g_signal_connect(view, "context-menu", G_CALLBACK(refuse_menu_while_held), hold);
    g_signal_connect(view, "show-option-menu", G_CALLBACK(refuse_option_menu_while_held), hold);
    guard_drags(hold);
}

void hold_kiosk(KioskHold* hold, bool held) {
    const bool was_held = hold->held;
    hold->held = held;
    if (held != was_held) guard_drags(hold);
    if (held) {
        if (hold->look_again_source == 0) hold->look_again_source = g_timeout_add(look_again_ms, look_again, hold);
        hold_in_place(hold);
    } else if (was_held) {
        stop_looking(hold);
        let_go(hold);
    }
}

}  // namespace zarvo::shell
