// The page's one road to the back end: window.__ZARVO__.invoke(name, args) and
// window.__ZARVO__.request(name, args) in the page, a script-message handler with reply in the
// program.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "system/app_state.hpp"

namespace zarvo::shell {

// The script given to every top-level page at document start.
extern const char* const bridge_script;

// Whether an address belongs to the application's own origin (zarvo://app/...).
bool is_app_uri(const char* uri);

// Replies from this size on do not travel through the script message: the page fetches them,
// packed with deflate, from the application's own scheme (see serve_reply_request).
inline constexpr std::size_t streamed_reply_bytes = 64 * 1024;

// Where a big reply waits for its fetch: zarvo://app/.zarvo/replies/<ticket>.
inline constexpr const char* reply_path_prefix = "/.zarvo/replies/";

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

// Answers a request of the page protocol whose path lies under reply_path_prefix: the reply's
// bytes once, then "not found". False (and nothing done) for any other path.
bool serve_reply_request(CommandBridge* bridge, WebKitURISchemeRequest* request);

// The first half of the program's end: the bridge answers no new call. Commands already
// running go on.
void stop_taking_commands(CommandBridge* bridge);

// The second half, on the window's thread: waits for every command taken to finish (their
// replies go to the page if it is still there), drops the waiting big replies and frees the
// bridge. Its state may be closed after it.
void close_command_bridge(CommandBridge* bridge);

}  // namespace zarvo::shell
