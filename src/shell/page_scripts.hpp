// The scripts the program gives its pages at document start. Each is kept as a file of
// src/shell/page/ and compiled into the program as a string (cmake/embed_text.cmake).
#pragma once

namespace zarvo::shell {

// page/bridge.js: window.__ZARVO__, the page's road to the commands (see command_bridge.hpp).
extern const char* const bridge_script;

// page/startup_report.js: tells the program when the page first drew something (startup_report.hpp).
extern const char* const startup_report_script;

// page/desk.js: window.__ZARVO_DESK__, the page's printing and folders (desk_actions.hpp).
extern const char* const desk_script;

}  // namespace zarvo::shell
