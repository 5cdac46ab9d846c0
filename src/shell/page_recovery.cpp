#include "shell/page_recovery.hpp"

#include <string_view>
#include <utility>

#include "app_configuration.hpp"
#include "shell/page_ends.hpp"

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

struct Wording {
    std::string_view arabic;
    std::string_view english;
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

constexpr Wording stopped_heading{"الشاشة وقفت", "The screen has stopped"};
constexpr Wording stopped_lead{"الصفحة اللي في الشباك ده وقفت ٣ مرات في أقل من دقيقة: ",
                               "The page in this window stopped three times within a minute: "};
constexpr Wording stopped_advice{
    "دوس «تحميل تاني» عشان تشتغل من الأول. لو فضلت تقف، اقفل البرامج التانية أو شغّل الجهاز من جديد.",
    "Press Reload to start it again. If it keeps stopping, close other programs or restart the computer."};
constexpr Wording reload_label{"تحميل تاني", "Reload"};

void add_section(std::string& page, bool arabic, Wording reason, const std::string& address) {
    const auto pick = [arabic](Wording wording) { return arabic ? wording.arabic : wording.english; };
    page += arabic ? "<section lang=\"ar\" dir=\"rtl\">" : "<section lang=\"en\" dir=\"ltr\">";
    page += "<h1>";
    page += pick(stopped_heading);
    page += "</h1><p>";
    page += pick(stopped_lead);
    page += pick(reason);
    page += ".</p><p>";
    page += pick(stopped_advice);
    // The address is the program's own (zarvo://app/...), with nothing in it to escape.
    page += "</p><button type=\"button\" onclick=\"location.replace('" + address + "')\">";
    page += pick(reload_label);
    page += "</button></section>";
}

// Plain and self-contained: it asks nothing of the program, whose page would not stay.
std::string stopped_page(WebKitWebProcessTerminationReason reason, std::optional<bool> english,
                         const std::string& address) {
    std::string page =
        "<!doctype html><html><head><meta charset=\"utf-8\"><style>"
        "body{margin:0;min-height:100vh;display:flex;flex-direction:column;align-items:center;justify-content:center;"
        "gap:3rem;font-family:system-ui,sans-serif;background:#14181f;color:#f3f4f6}"
        "section{max-width:42rem;padding:0 2rem}h1{font-size:2rem;margin:0 0 .6rem}"
        "p{font-size:1.2rem;line-height:1.6;margin:.3rem 0}"
        "button{font:inherit;font-size:1.2rem;font-weight:600;margin-top:1rem;padding:.6rem 2.2rem;border:0;"
        "border-radius:.6rem;background:#f2b134;color:#14181f;cursor:pointer}"
        "</style></head><body>";
    // The interface's language first, when the program knows it; Arabic first otherwise.
    const bool english_first = english.value_or(false);
    add_section(page, !english_first, shown_reason(reason), address);
    add_section(page, english_first, shown_reason(reason), address);
    page += "</body></html>";
    return page;
}

gboolean bring_page_back(gpointer data) {
    auto* recovery = static_cast<PageRecovery*>(data);
    recovery->restart_source = 0;
    if (recovery->stopped_for) {
        const std::string page = stopped_page(*recovery->stopped_for, recovery->hooks.english(), recovery->address);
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
