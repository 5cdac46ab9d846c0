// The start-up report's probes in the window and the page (see startup_trace.hpp for the report
// itself): they are set up only when the report is wanted, for the desktop benchmark.
#pragma once

#include <webkit2/webkit2.h>

namespace zarvo::shell {

// Reports "window-mapped" when the window first appears on the display.
void report_window_mapping(GtkWidget* window);

// Reports "web-process-launching" when WebKit starts the web process.
void report_web_process_launch(WebKitWebContext* context);

// Reports "first-content" when the page first draws something (page/startup_report.js).
void report_first_content(WebKitUserContentManager* manager);

}  // namespace zarvo::shell
