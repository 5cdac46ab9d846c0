// The program's part inside WebKit's web process (page_extension.cpp), a library in the folder
// web-process/ beside the program. Big replies reach the page only through it, so a program
// without it is not whole: a part that is missing stops the program at start, and one that is
// there but never answers (built for another WebKit, say) is reported once the first page has
// loaded, on screen and on standard error.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace zarvo::shell {

// The part's folder beside the program, wherever the program was started from.
std::filesystem::path page_part_folder();

// Stops the program (status 101) with a message on screen, unless `automation`, and on standard
// error when the part is not in its folder. GTK must be initialised.
void require_page_part(bool automation);

// Says on screen, unless WebDriver drives the view, and on standard error that the part did not
// answer; the program goes on with what small replies allow.
void report_silent_page_part(WebKitWebView* view);

}  // namespace zarvo::shell
