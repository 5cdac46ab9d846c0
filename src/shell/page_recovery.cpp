#include "shell/page_recovery.hpp"

#include <string_view>
#include <utility>

#include "app_configuration.hpp"
#include "shell/page_ends.hpp"
#include "shell/stopped_page.hpp"

namespace zarvo::shell {

namespace {

struct PageRecovery {
    WebKitWebView* view = nullptr;
    PageRecoveryHooks hooks;
    PageEnds ends{};
    // Set when the page keeps ending: the window then shows why instead of the page.
    std::optional<WebKitWebProcessTerminationReason> stopped_for{};
    // Where the page starts again (or where the stopped page's Reload leads).
    std::string address{};
    guint restart_source = 0;
};

// For the log: what WebKit says of the end.
const char* logged_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "it went over its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        return "the program ended it";
    case WEBKIT_WEB_PROCESS_CRASHED:
    default:
        return "it crashed";
    }
}

// For the person in front of the window.
Wording shown_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return {"ذاكرة الجهاز مكفّتهاش", "the computer ran short of memory"};
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        return {"البرنامج قفلها", "the program ended it"};
    case WEBKIT_WEB_PROCESS_CRASHED:
    default:
        return {"وقفت فجأة", "it stopped unexpectedly"};
    }
}

gboolean bring_page_back(gpointer data) {
    auto* recovery = static_cast<PageRecovery*>(data);
    recovery->restart_source = 0;
    if (recovery->stopped_for) {
        const std::string page =
            stopped_page(shown_reason(*recovery->stopped_for), recovery->hooks.english(), recovery->address);
        webkit_web_view_load_html(recovery->view, page.c_str(), nullptr);
    } else {
        webkit_web_view_load_uri(recovery->view, recovery->address.c_str());
    }
    return G_SOURCE_REMOVE;
}

void page_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* recovery = static_cast<PageRecovery*>(data);
    const std::string product(app_configuration.product_name);
    // Taken now, while the view still names the page that was shown.
    recovery->address = recovery->hooks.restart_address();
    if (recovery->ends.start_again_after(PageEnds::Clock::now())) {
        recovery->stopped_for.reset();
        g_printerr("%s: the page's process ended (%s); the page starts again at %s\n", product.c_str(),
                   logged_reason(reason), recovery->address.c_str());
    } else {
        recovery->stopped_for = reason;
        g_printerr("%s: the page's process ended (%s), %d times within a minute; the window says so and waits\n",
                   product.c_str(), logged_reason(reason), PageEnds::ends_in_a_row);
    }
    // Not from inside WebKit's own report of the end.
    if (recovery->restart_source == 0) recovery->restart_source = g_idle_add(bring_page_back, recovery);
}

void forget_recovery(GtkWidget* view, gpointer data) {
    auto* recovery = static_cast<PageRecovery*>(data);
    g_signal_handlers_disconnect_by_data(view, recovery);
    if (recovery->restart_source != 0) g_source_remove(recovery->restart_source);
    delete recovery;
}

}  // namespace

void recover_page_when_its_process_ends(WebKitWebView* view, PageRecoveryHooks hooks) {
    auto* recovery = new PageRecovery{view, std::move(hooks)};
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(page_process_ended), recovery);
    g_signal_connect(view, "destroy", G_CALLBACK(forget_recovery), recovery);
}

}  // namespace zarvo::shell
