// What the page asks of the desktop besides commands, and what the desktop tells it back:
// printing (the page on screen, or a document the page composed), where each download went and
// the folder that holds it, and the file chooser of an import.
//
// The page sees window.__ZARVO_DESK__ = { print({ title, html }), openFolder(path) } (page/desk.js),
// both settling with a value or failing with a text, and a `zarvo-download` event on the window
// when a download ends: { suggested, ok: true, name, folder, path } or { suggested, ok: false, error }.
// One print at a time: print settles with { printed, file } when its print ends, with
// { printed: false, busy: true } at once while another is under way, and fails with why it
// failed, in one sentence of the desk's language.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace zarvo::shell {

struct DeskActions;

DeskActions* install_desk_actions(WebKitUserContentManager* manager, WebKitWebView* view, GtkWindow* window);

// For the web context's download-started: saved in the Downloads folder under a name of its
// own, and the page told where.
void watch_download(DeskActions* desk, WebKitDownload* download);

void close_desk_actions(DeskActions* desk);

}  // namespace zarvo::shell
