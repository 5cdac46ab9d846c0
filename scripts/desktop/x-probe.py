"""What another program on the display can do to the locked kiosk, and where the kiosk stands.

    x-probe.py grab-refused <window> <ms> [--minimise]
                                            once <window> is viewable (with --minimise: minimised
                                            first, as a taskbar does, then back), how many ms until
                                            another client's keyboard and pointer grabs are
                                            refused (or "free" if they still succeed after <ms>)
    x-probe.py fight <seconds>              a window kept above that raises itself whenever it is
                                            covered and every 20 ms, for <seconds>: how many times
                                            it did
    x-probe.py shown                        the windows on the screen (viewable children of the
                                            root: frames, menus, panels), as JSON
    x-probe.py stacking <window>            the windows shown over <window> (a panel, a taskbar,
                                            another program's), and whether <window> covers the
                                            screen
    x-probe.py keycodes <text>              the key and Shift level of each character of <text>
                                            on the layout in use, as JSON

A client of its own: the X server refuses its grab while the kiosk holds the keyboard and
pointer. A grab it gets is given back at once.
"""
import json
import sys
import time

from Xlib import X, XK, Xatom, Xutil, display, protocol

screen_display = display.Display()
root = screen_display.screen().root


def atom(name):
    return screen_display.intern_atom(name)


def grabs_refused():
    keyboard = root.grab_keyboard(False, X.GrabModeAsync, X.GrabModeAsync, X.CurrentTime)
    pointer = root.grab_pointer(False, X.ButtonPressMask, X.GrabModeAsync, X.GrabModeAsync, X.NONE, X.NONE,
                                X.CurrentTime)
    if keyboard == X.GrabSuccess:
        screen_display.ungrab_keyboard(X.CurrentTime)
    if pointer == X.GrabSuccess:
        screen_display.ungrab_pointer(X.CurrentTime)
    screen_display.sync()
    return keyboard != X.GrabSuccess and pointer != X.GrabSuccess


def viewable(window):
    return window.get_attributes().map_state == X.IsViewable


def wait_for_event(window, kind, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while screen_display.pending_events():
            event = screen_display.next_event()
            if event.type == kind and event.window.id == window.id:
                return event
        time.sleep(0.002)
    return None


def minimise(window):
    # As a taskbar or a pager asks it (ICCCM): the window manager unmaps the window.
    window.change_attributes(event_mask=X.StructureNotifyMask)
    event = protocol.event.ClientMessage(window=window, client_type=atom("WM_CHANGE_STATE"),
                                         data=(32, [Xutil.IconicState, 0, 0, 0, 0]))
    root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    screen_display.flush()
    if not wait_for_event(window, X.UnmapNotify, 10):
        raise SystemExit("the window manager did not minimise the window")


def grab_refused(window_id, limit_ms, minimised):
    window = screen_display.create_resource_object("window", window_id)
    if minimised:
        minimise(window)
    deadline = time.monotonic() + 15
    while not viewable(window):
        if time.monotonic() > deadline:
            return "never viewable"
        time.sleep(0.005)
    shown = time.monotonic()
    while (time.monotonic() - shown) * 1000 <= limit_ms:
        if grabs_refused():
            return round((time.monotonic() - shown) * 1000)
        time.sleep(0.01)
    return "free"


def top_level_of(window):
    while True:
        tree = window.query_tree()
        if tree.parent == root or tree.parent == 0:
            return window
        window = tree.parent


def name_of(window):
    """The class of the client inside a top-level window (a frame holds one), or its id."""
    for candidate in [window] + list(window.query_tree().children):
        try:
            found = candidate.get_wm_class()
        except Exception:
            found = None
        if found:
            return ".".join(found)
    box = window.get_geometry()
    return f"{hex(window.id)} {box.width}x{box.height}+{box.x}+{box.y}"


def drawn_over_screen(window):
    """Shown, drawn (an input-only window draws nothing) and on the screen's area."""
    attributes = window.get_attributes()
    if attributes.map_state != X.IsViewable or attributes.win_class == X.InputOnly:
        return False
    box = window.get_geometry()
    screen = screen_display.screen()
    return box.x < screen.width_in_pixels and box.y < screen.height_in_pixels and box.x + box.width > 0 and \
        box.y + box.height > 0


def stacking(window_id):
    window = screen_display.create_resource_object("window", window_id)
    # Bottom to top: whatever is shown over the kiosk's own top-level window covers a part of it.
    order = root.query_tree().children
    kiosk_place = [child.id for child in order].index(top_level_of(window).id)
    over = [name_of(child) for child in order[kiosk_place + 1:] if drawn_over_screen(child)]
    geometry = window.get_geometry()
    origin = window.translate_coords(root, 0, 0)
    screen = screen_display.screen()
    covers = (-origin.x, -origin.y, geometry.width, geometry.height) == (0, 0, screen.width_in_pixels,
                                                                       screen.height_in_pixels)
    return {"over": over, "coversScreen": covers}


def fight(seconds):
    """A window kept above that raises itself whenever another covers it, and every 20 ms besides;
    how often it did."""
    fighter = root.create_window(40, 40, 300, 200, 0, screen_display.screen().root_depth,
                                 event_mask=X.VisibilityChangeMask)
    fighter.set_wm_name("zarvo-fighter")
    fighter.change_property(atom("_NET_WM_STATE"), Xatom.ATOM, 32, [atom("_NET_WM_STATE_ABOVE")])
    fighter.map()
    screen_display.flush()
    raises = 0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        wait_for_event(fighter, X.VisibilityNotify, min(0.02, deadline - time.monotonic()))
        fighter.configure(stack_mode=X.Above)
        state = protocol.event.ClientMessage(window=fighter, client_type=atom("_NET_WM_STATE"),
                                             data=(32, [1, atom("_NET_WM_STATE_ABOVE"), 0, 1, 0]))
        root.send_event(state, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        screen_display.flush()
        raises += 1
    fighter.destroy()
    screen_display.sync()
    return raises


def shown():
    return [child.id for child in root.query_tree().children if viewable(child)]


def keycodes(text):
    keys = []
    for character in text:
        keysym = ord(character) if ord(character) < 0x100 else XK.string_to_keysym(character)
        found = [(code, level) for code, level in screen_display.keysym_to_keycodes(keysym) if level in (0, 1)]
        if not found:
            raise SystemExit(f"no key gives {character!r} on this layout")
        code, level = found[0]
        keys.append({"keycode": code, "shift": level == 1})
    return keys


command, *arguments = sys.argv[1:]
if command == "grab-refused":
    print(json.dumps(grab_refused(int(arguments[0], 0), int(arguments[1]), "--minimise" in arguments)))
elif command == "fight":
    print(json.dumps(fight(float(arguments[0]))))
elif command == "shown":
    print(json.dumps(shown()))
elif command == "stacking":
    print(json.dumps(stacking(int(arguments[0], 0))))
elif command == "keycodes":
    print(json.dumps(keycodes(arguments[0])))
else:
    raise SystemExit(__doc__)
