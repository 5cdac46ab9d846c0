// What the main view lets its page do: show the application's own pages (a link out goes to the
// system's handler, no second window is opened), take the camera and nothing else, keep only the
// editing items of its menu, and offer no way back through its history (the mouse's side buttons,
// Alt+Left and the like), which would lead out of the locked kiosk.
#pragma once

#include <webkit2/webkit2.h>

namespace zarvo::shell {

// For the life of the view.
void apply_view_policies(WebKitWebView* view);

}  // namespace zarvo::shell
