/*
 * Attaches handlers to the window, the web context and the content manager, which pass the steps
 * they see to report_startup_step. First content is learned from the page itself: a script is
 * injected into it, and a message to the handler zarvoStartup counts as the step. Each probe must
 * be attached before its event, since a signal sent earlier is missed.
 */
#include "shell/startup_report.hpp"

#include "shell/page_scripts.hpp"
#include "shell/startup_trace.hpp"

namespace zarvo::shell {

namespace {

gboolean on_window_mapped(GtkWidget* window, GdkEvent*, gpointer) {
    report_startup_step("window-mapped");
    // A window hidden and shown again is mapped again; disconnecting keeps the report to its first
    // appearance.
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_window_mapped), nullptr);
    return FALSE;
}

void on_first_content(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
    // Shared by the whole process, so a reloaded page does not report again.
    static bool reported = false;
    if (!reported) report_startup_step("first-content");
    reported = true;
}

}  // namespace

void report_window_mapping(GtkWidget* window) {
    g_signal_connect(window, "map-event", G_CALLBACK(on_window_mapped), nullptr);
}

void report_web_process_launch(WebKitWebContext* context) {
    g_signal_connect(context, "initialize-web-extensions",
                     G_CALLBACK(+[](WebKitWebContext*, gpointer) { report_startup_step("web-process-launching"); }),
                     nullptr);
}

void report_first_content(WebKitUserContentManager* manager) {
    WebKitUserScript* script = webkit_user_script_new(startup_report_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager keeps its own reference.
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler(manager, "zarvoStartup");
    g_signal_connect(manager, "script-message-received::zarvoStartup", G_CALLBACK(on_first_content), nullptr);
}

}  // namespace zarvo::shell
