// The desktop program's shell: window "main" with its web view, put together from the page
// protocol that serves the embedded front-end (page_protocol.hpp), the view's policies
// (view_policies.hpp), the command bridge and the desk's actions.
#pragma once

#include "app_configuration.hpp"

namespace zarvo::shell {

struct ShellOptions {
    // Lets WebKitWebDriver drive the real program; only the desktop test sets it.
    bool automation = false;
};

// Creates the window, runs the setup step, loads the front-end and runs the event loop until
// the window is closed or the process is asked to end (SIGTERM, SIGINT, SIGHUP), then lets the
// running commands finish and closes the database whole. Returns the process's exit status.
// GTK must be initialised.
int run_desktop(const AppConfiguration& config, ShellOptions options);

}  // namespace zarvo::shell
