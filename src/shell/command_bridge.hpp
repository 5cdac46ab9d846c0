// The page's one road to the back end: window.__ZARVO__.invoke(name, args) in the page
// (page/bridge.js), a script-message handler with reply in the program. A small reply goes back
// as its envelope's text; a big one as a ticket, by which the program's part in the web process
// takes it from a memory file (reply_handover.hpp).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "shell/app_uri.hpp"
#include "system/app_state.hpp"

namespace zarvo::shell {

struct BridgeHooks {
    // The application state once start-up has set it up (nullptr before).
    std::function<AppState*()> state;
    // Called on the window's thread with the kiosk lock as the back end has it, after every
    // successful reply of a command that sets or lifts it.
    std::function<void(bool locked)> kiosk_lock_changed;
};

struct CommandBridge;

// Installs the script and the handler on the main view's content manager. The bridge answers
// only while `view` shows a page of the application's own origin.
CommandBridge* install_command_bridge(WebKitUserContentManager* manager, WebKitWebView* view, BridgeHooks hooks);

// The first half of the program's end: the bridge answers no new call. Commands already
// running go on.
void stop_taking_commands(CommandBridge* bridge);

// The second half, on the window's thread: waits for every command taken to finish (their
// replies go to the page if it is still there), drops the replies the page has not taken and
// frees the bridge. Its state may be closed after it.
void close_command_bridge(CommandBridge* bridge);

}  // namespace zarvo::shell
