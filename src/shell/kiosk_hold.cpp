#include "shell/kiosk_hold.hpp"

#include <gdk/gdkx.h>

namespace zarvo::shell {

namespace {

// What no signal reports is looked at this often while the kiosk is held: a grab that a menu
// of the page took and gave back, or a bring-back the window manager did not honour at once.
constexpr guint look_again_ms = 500;

}  // namespace

struct KioskHold {
    GtkWindow* window = nullptr;
    bool held = false;
    guint look_again_source = 0;
    guint bring_back_source = 0;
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

// The keyboard and pointer for the window alone. A grab the program already has (a menu of the
// page, open on top) is left to end by itself; the next look takes them back.
void take_input(GdkWindow* surface) {
    GdkSeat* seat = seat_of(surface);
    GdkDevice* keyboard = gdk_seat_get_keyboard(seat);
    if (keyboard && gdk_display_device_is_grabbed(gdk_window_get_display(surface), keyboard)) return;
    gdk_seat_grab(seat, surface, static_cast<GdkSeatCapabilities>(GDK_SEAT_CAPABILITY_ALL_POINTING |
                                                                  GDK_SEAT_CAPABILITY_KEYBOARD),
                  TRUE, nullptr, nullptr, nullptr, nullptr);
}

// Puts back whatever of the hold the window has lost. Each step only when it is missing, so
// that a window in place asks nothing of the window manager.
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
    const GdkWindowState state = gdk_window_get_state(surface);
    if ((state & GDK_WINDOW_STATE_FULLSCREEN) == 0) gtk_window_fullscreen(window);
    if (own_dialog_open(window)) {
        gdk_seat_ungrab(seat_of(surface));
        return;
    }
    if ((state & GDK_WINDOW_STATE_ABOVE) == 0) gtk_window_set_keep_above(window, TRUE);
    if ((state & GDK_WINDOW_STATE_STICKY) == 0) gtk_window_stick(window);
    if ((state & GDK_WINDOW_STATE_ICONIFIED) != 0) gtk_window_deiconify(window);
    const bool shown = gdk_window_is_viewable(surface) && (state & GDK_WINDOW_STATE_WITHDRAWN) == 0;
    if (!shown || !is_active_window(window, surface)) bring_to_front(window);
    // A window not on the screen cannot hold the keyboard; it takes it once it is back.
    if (gdk_window_is_viewable(surface)) take_input(surface);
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

void on_focus_change(GObject*, GParamSpec*, gpointer data) { bring_back_soon(static_cast<KioskHold*>(data)); }

void stop_looking(KioskHold* hold) {
    if (hold->look_again_source != 0) g_source_remove(hold->look_again_source);
    if (hold->bring_back_source != 0) g_source_remove(hold->bring_back_source);
    hold->look_again_source = 0;
    hold->bring_back_source = 0;
}

void let_go(KioskHold* hold) {
    GtkWindow* window = hold->window;
    if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window))) gdk_seat_ungrab(seat_of(surface));
    gtk_window_set_keep_above(window, FALSE);
    gtk_window_unstick(window);
    gtk_window_unfullscreen(window);
}

void forget_hold(GtkWidget* window, gpointer data) {
    auto* hold = static_cast<KioskHold*>(data);
    // A window on its way out still reports a change or two.
    g_signal_handlers_disconnect_by_data(window, hold);
    stop_looking(hold);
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
    for (const char* signal : {"window-state-event", "map-event", "unmap-event", "visibility-notify-event",
                               "focus-out-event", "grab-broken-event"}) {
        g_signal_connect(widget, signal, G_CALLBACK(on_window_event), hold);
    }
    g_signal_connect(widget, "notify::is-active", G_CALLBACK(on_focus_change), hold);
    g_signal_connect(widget, "destroy", G_CALLBACK(forget_hold), hold);
    return hold;
}

void hold_kiosk(KioskHold* hold, bool held) {
    const bool was_held = hold->held;
    hold->held = held;
    if (held) {
        if (hold->look_again_source == 0) hold->look_again_source = g_timeout_add(look_again_ms, look_again, hold);
        hold_in_place(hold);
    } else if (was_held) {
        stop_looking(hold);
        let_go(hold);
    }
}

}  // namespace zarvo::shell
