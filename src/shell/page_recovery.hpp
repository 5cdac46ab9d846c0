// The page comes back when WebKit's web process ends under it (a crash, the computer short of
// memory): the window starts the page again at once and writes why to standard error. When it
// keeps ending (page_ends.hpp), the window shows a plain page of its own in both languages with
// the reason and a "Reload" button, never a blank window.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>

namespace zarvo::shell {

struct PageRecoveryHooks {
    // Where the page starts again (the locked kiosk while the kiosk is locked).
    std::function<std::string()> restart_address;
    // The interface's language once the program knows it: true for English.
    std::function<std::optional<bool>()> english;
};

// From now on, for the life of the view.
void recover_page_when_its_process_ends(WebKitWebView* view, PageRecoveryHooks hooks);

}  // namespace zarvo::shell
