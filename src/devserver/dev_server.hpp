// The loopback development server: the program's commands over HTTP and the embedded
// front-end, for tests and for working on the interface in a browser.
#pragma once

#include <string>
#include <string_view>

#include "system/app_state.hpp"

namespace zarvo::devserver {

// Whether a request may be served by the server listening on `port`: its Host must name
// this server's loopback address and port, and an Origin, when sent, must be this
// server's own; a page of any other site (or a rebound DNS name) is refused.
bool is_own_host(std::string_view host, int port);
bool is_own_origin(std::string_view origin, int port);
// "application/json", with parameters such as a charset allowed.
bool is_json_content_type(std::string_view content_type);
// Whether an Accept-Encoding value takes Brotli: "br" or "*" listed without q=0.
bool accepts_brotli(std::string_view accept_encoding);

// Holds SIGTERM, SIGINT and SIGHUP back from every thread started after it, so that `serve`
// receives them as a request to stop rather than the process ending mid-write. Call first in
// main, before any thread starts.
void hold_stop_signals();

// Binds 127.0.0.1 (port 0 picks a free one), prints "listening on http://127.0.0.1:<port>"
// and serves requests until SIGTERM, SIGINT or SIGHUP arrives (see `hold_stop_signals`): it then
// stops accepting, lets every call it has taken finish and its reply go out whole, and returns
// an empty text; calls still running 30 s after the signal are given up with the process, which
// ends with status 1. Returns the reason when binding or listening fails.
std::string serve(AppState& state, int port);

}  // namespace zarvo::devserver
