#include "shell/view_policies.hpp"

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app_configuration.hpp"
#include "shell/app_uri.hpp"
#include "system/external_links.hpp"

namespace zarvo::shell {

namespace {

// A link the page follows out of the application goes to the system's handler, by the
// same rules and the same launcher as the open_external command.
// The launcher waits a moment to learn whether the handler started: never on the window's thread.
void open_with_system(std::string_view uri) {
    if (!is_allowed_link(uri)) return;
    std::thread([link = std::string(uri)] {
        if (auto opened = open_url(link); !opened) {
            g_printerr("cannot open %s: %s\n", link.c_str(), opened.error().c_str());
        }
    }).detach();
}

// What the main view may show besides the application's pages: blank documents (the empty page a
// view starts on), and the page's own blob and data addresses (downloads of exported files).
bool is_inner_document(std::string_view uri) {
    const std::string own_blob = "blob:" + std::string(app_configuration.origin) + "/";
    return uri.starts_with("about:") || uri.starts_with(own_blob) || uri.starts_with("data:");
}

gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
            webkit_policy_decision_download(decision);
            return TRUE;
        }
        return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string_view address = uri ? uri : "";
    // No second view is ever opened: a new window's link goes to the system or nowhere.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (is_app_uri(uri) || is_inner_document(address))) {
        return FALSE;
    }
    open_with_system(address);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// The camera screens need video without a prompt; the list of cameras comes with it.
// Nothing else (microphone, screen capture, location, notifications, ...) is granted.
gboolean decide_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    bool allowed = false;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        allowed = webkit_user_media_permission_is_for_video_device(media) &&
                  !webkit_user_media_permission_is_for_audio_device(media) &&
                  !webkit_user_media_permission_is_for_display_device(media);
    } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        allowed = true;
    }
    if (allowed) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

// The view's own page menu (Back, Forward, Reload) is a way out of the kiosk for anyone with
// a mouse. Only the editing items of a text field are left.
gboolean limit_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
    if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
    std::vector<WebKitContextMenuItem*> dropped;
    for (GList* entry = webkit_context_menu_get_items(menu); entry; entry = entry->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
        switch (webkit_context_menu_item_get_stock_action(item)) {
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            break;
        default:
            dropped.push_back(item);
        }
    }
    for (WebKitContextMenuItem* item : dropped) webkit_context_menu_remove(menu, item);
    return webkit_context_menu_get_n_items(menu) == 0;
}

// The page moves between its screens itself; the view's history is no way back past the
// kiosk, neither from the mouse's side buttons nor from the keyboard.
gboolean ignore_history_buttons(GtkWidget*, GdkEventButton* event, gpointer) {
    return event->button == 8 || event->button == 9;
}

gboolean ignore_history_keys(GtkWidget*, GdkEventKey* event, gpointer) {
    switch (event->keyval) {
    case GDK_KEY_Back:
    case GDK_KEY_Forward:
        return TRUE;
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_KP_Left:
    case GDK_KEY_KP_Right:
        return (event->state & GDK_MOD1_MASK) != 0;
    default:
        return FALSE;
    }
}

}  // namespace

void apply_view_policies(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(decide_permission), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(limit_context_menu), nullptr);
    g_signal_connect(view, "button-press-event", G_CALLBACK(ignore_history_buttons), nullptr);
    g_signal_connect(view, "button-release-event", G_CALLBACK(ignore_history_buttons), nullptr);
    g_signal_connect(view, "key-press-event", G_CALLBACK(ignore_history_keys), nullptr);
}

}  // namespace zarvo::shell
