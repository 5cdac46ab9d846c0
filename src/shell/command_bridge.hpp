// The page's one road to the back end: window.__ZARVO__.invoke(name, args) in the page,
// a script-message handler with reply in the program.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "system/app_state.hpp"

namespace zarvo::shell {

// The script given to every top-level page at document start.
extern const char* const bridge_script;

// Whether an address belongs to the application's own origin (zarvo://app/...).
bool is_app_uri(const char* uri);

// Installs the script and the handler on the main view's content manager. `state` gives
// the application state once start-up has set it up (nullptr before); the bridge answers
// only while `view` shows a page of the application's own origin.
void install_command_bridge(WebKitUserContentManager* manager, WebKitWebView* view,
                            std::function<AppState*()> state);

}  // namespace zarvo::shell
