#include "shell/desktop_shell.hpp"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.hpp"
#include "shell/command_bridge.hpp"
#include "shell/fatal.hpp"
#include "system/external_links.hpp"
#include "system/startup.hpp"

namespace zarvo::shell {

namespace fs = std::filesystem;

namespace {

constexpr const char* page_scheme = "zarvo";

struct Shell {
    AppConfiguration config;
    ShellOptions options;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    std::unique_ptr<AppState> state{};
    // Page requests that arrived while the setup step was still running.
    std::vector<WebKitURISchemeRequest*> held_requests{};
};

// ---- The page protocol ----

void finish_with_error(WebKitURISchemeRequest* request, const char* text) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void answer_page_request(WebKitURISchemeRequest* request) {
    if (!is_app_uri(webkit_uri_scheme_request_get_uri(request))) {
        finish_with_error(request, "not found");
        return;
    }
    auto served = assets::serve_asset(webkit_uri_scheme_request_get_path(request));
    if (!served) {
        finish_with_error(request, "not found");
        return;
    }
    auto* body = new std::string(std::move(served->body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
    // WebKit takes a bare media type here; the page and scripts are UTF-8 as built.
    const std::string media_type = served->content_type.substr(0, served->content_type.find(';'));
    webkit_uri_scheme_response_set_content_type(response, media_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void serve_page_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    // No page is served before the setup step has returned: until then a request waits.
    if (!shell->state) {
        shell->held_requests.push_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
        return;
    }
    answer_page_request(request);
}

void answer_held_requests(Shell* shell) {
    for (WebKitURISchemeRequest* request : shell->held_requests) {
        answer_page_request(request);
        g_object_unref(request);
    }
    shell->held_requests.clear();
}

// ---- Navigation ----

// A link the page follows out of the application goes to the system's handler, by the
// same rules and the same launcher as the open_external command.
void open_with_system(std::string_view uri) {
    if (!is_allowed_link(uri)) return;
    if (auto opened = open_url(std::string(uri)); !opened) {
        g_printerr("cannot open %.*s: %s\n", static_cast<int>(uri.size()), uri.data(), opened.error().c_str());
    }
}

// What the main view may show besides the application's pages: blank documents (the
// print frames), and the page's own blob and data addresses (downloads of exported files).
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

// ---- Window behaviour ----

void follow_page_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    const char* title = webkit_web_view_get_title(view);
    const std::string fallback(shell->config.main_window.title);
    gtk_window_set_title(GTK_WINDOW(shell->window), title && *title ? title : fallback.c_str());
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

gboolean print_with_dialog(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    webkit_print_operation_run_dialog(operation, GTK_WINDOW(shell->window));
    return TRUE;
}

void close_window(WebKitWebView*, gpointer data) { gtk_widget_destroy(static_cast<Shell*>(data)->window); }

// ---- What the view itself offers ----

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

// ---- Downloads ----

fs::path downloads_folder() {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return special ? fs::path(special) : fs::path(g_get_home_dir()) / "Downloads";
}

// The suggested name without any folder part, and "name (2).ext" when it is taken.
fs::path unique_download_path(const char* suggested) {
    std::string name = fs::path(suggested ? suggested : "").filename().string();
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "download";
    const fs::path folder = downloads_folder();
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    fs::path candidate = folder / name;
    const std::string stem = fs::path(name).stem().string();
    const std::string extension = fs::path(name).extension().string();
    for (int n = 2; fs::exists(candidate, ignored); ++n) {
        candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    }
    return candidate;
}

gboolean decide_download_destination(WebKitDownload* download, gchar* suggested_filename, gpointer) {
    const fs::path destination = unique_download_path(suggested_filename);
    gchar* uri = g_filename_to_uri(destination.c_str(), nullptr, nullptr);
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

void download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_download_destination), nullptr);
}

// ---- Automation (tests only) ----

WebKitWebView* hand_view_to_automation(WebKitAutomationSession*, gpointer data) {
    return static_cast<Shell*>(data)->view;
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(shell->config.product_name).c_str());
    webkit_application_info_set_version(info, 0, 1, 3);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(hand_view_to_automation), shell);
}

// ---- Start-up report (benchmark only) ----

// With ZARVO_REPORT_STARTUP=1 the program writes a line to standard error when its window
// is mapped and when the page first draws content, each with the monotonic clock's
// microseconds, so that the desktop benchmark can time the start without driving the page.
constexpr const char* startup_handler_name = "zarvoStartup";

const char* const startup_report_script = R"JS((() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zarvoStartup;
  if (!channel) return;
  let sent = false;
  const send = () => {
    if (sent) return;
    sent = true;
    channel.postMessage('first-content');
  };
  try {
    new PerformanceObserver((list) => {
      if (list.getEntriesByName('first-contentful-paint').length) send();
    }).observe({ type: 'paint', buffered: true });
  } catch (error) {
    // Without paint timing: the first frame after the page has put something in its root.
    const watch = () => {
      const root = document.getElementById('root');
      if (root && root.firstElementChild) requestAnimationFrame(() => requestAnimationFrame(send));
      else requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  }
})();
)JS";

bool startup_report_wanted() {
    const char* value = std::getenv("ZARVO_REPORT_STARTUP");
    return value && std::string_view(value) == "1";
}

void report_startup_step(const char* step) {
    std::fprintf(stderr, "zarvo-startup: %s %lld\n", step, static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stderr);
}

void report_first_content(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
    static bool reported = false;
    if (!reported) report_startup_step("first-content");
    reported = true;
}

gboolean report_window_mapped(GtkWidget* window, GdkEvent*, gpointer) {
    report_startup_step("window-mapped");
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(report_window_mapped), nullptr);
    return FALSE;
}

void install_startup_report(GtkWidget* window, WebKitUserContentManager* manager) {
    g_signal_connect(window, "map-event", G_CALLBACK(report_window_mapped), nullptr);
    WebKitUserScript* script = webkit_user_script_new(startup_report_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler(manager, startup_handler_name);
    g_signal_connect(manager, "script-message-received::zarvoStartup", G_CALLBACK(report_first_content), nullptr);
}

// ---- Construction ----

void make_private_folder(const fs::path& folder) {
    std::error_code ignored;
    if (!fs::exists(folder, ignored)) {
        fs::create_directories(folder, ignored);
        ::chmod(folder.c_str(), 0700);
    }
}

// The web view's profile (local storage above all) lives beside the database in the
// per-user folder, so it survives restarts and new builds.
WebKitWebContext* make_web_context(Shell* shell) {
    WebKitWebsiteDataManager* data_manager = nullptr;
    if (const auto folder = user_data_folder()) {
        const fs::path data_folder = *folder / "webview";
        const fs::path cache_folder = fs::path(g_get_user_cache_dir()) / application_identifier / "webview";
        make_private_folder(data_folder);
        make_private_folder(cache_folder);
        data_manager = webkit_website_data_manager_new("base-data-directory", data_folder.c_str(),
                                                       "base-cache-directory", cache_folder.c_str(), nullptr);
    } else {
        data_manager = webkit_website_data_manager_new_ephemeral();
    }
    // One web process for the life of the program. The view only ever leaves its own origin
    // for blank print frames and the page's own downloads, and a process swap for those would
    // start a second one. (The process-model and process-count calls have done nothing since
    // WebKitGTK 2.26; this switch is what is left of them.)
    WebKitWebContext* context =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager,
                                        "process-swap-on-cross-site-navigation-enabled", FALSE, nullptr));
    g_object_unref(data_manager);
    // A handful of local files, not the web: a modest memory cache, so that a chunk that the
    // page announces ahead (module preload) and then imports is handed over once. With the
    // cache off (the document-viewer model) every such chunk was asked for twice, for no
    // saving in memory.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);

    webkit_web_context_register_uri_scheme(context, page_scheme, serve_page_request, shell, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);

    g_signal_connect(context, "download-started", G_CALLBACK(download_started), shell);
    if (shell->options.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), shell);
    }
    return context;
}

WebKitSettings* make_settings() {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_media_stream(settings, TRUE);
    webkit_settings_set_enable_fullscreen(settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // One local page, not a browser: nothing is kept for going back and forth (a language
    // change reloads the page), and no name is looked up ahead for links that leave it.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    // Deprecated since WebKitGTK 2.48, hence set by name; older releases still honour it.
    g_object_set(settings, "enable-dns-prefetching", FALSE, nullptr);
    // Drawn without GPU compositing: the screens are flat pages, and without it the web
    // process holds some 90 MiB less and the first content comes sooner (bench/desktop).
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return settings;
}

void make_window(Shell* shell) {
    const WindowConfiguration& window = shell->config.main_window;
    shell->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gtk_window = GTK_WINDOW(shell->window);
    gtk_window_set_title(gtk_window, std::string(window.title).c_str());
    gtk_window_set_default_size(gtk_window, window.width, window.height);
    GdkGeometry limits{};
    limits.min_width = window.min_width;
    limits.min_height = window.min_height;
    gtk_window_set_geometry_hints(gtk_window, nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_window_set_resizable(gtk_window, window.resizable);
    if (window.center) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
    if (window.maximized) gtk_window_maximize(gtk_window);
    g_signal_connect(shell->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    WebKitWebContext* context = make_web_context(shell);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitSettings* settings = make_settings();
    shell->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                               content, "settings", settings, "is-controlled-by-automation",
                                               shell->options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(context);

    install_command_bridge(content, shell->view, [shell] { return shell->state.get(); });
    if (startup_report_wanted()) install_startup_report(shell->window, content);
    g_signal_connect(shell->view, "decide-policy", G_CALLBACK(decide_policy), shell);
    g_signal_connect(shell->view, "notify::title", G_CALLBACK(follow_page_title), shell);
    g_signal_connect(shell->view, "permission-request", G_CALLBACK(decide_permission), shell);
    g_signal_connect(shell->view, "print", G_CALLBACK(print_with_dialog), shell);
    g_signal_connect(shell->view, "close", G_CALLBACK(close_window), shell);
    g_signal_connect(shell->view, "context-menu", G_CALLBACK(limit_context_menu), shell);
    g_signal_connect(shell->view, "button-press-event", G_CALLBACK(ignore_history_buttons), shell);
    g_signal_connect(shell->view, "button-release-event", G_CALLBACK(ignore_history_buttons), shell);
    g_signal_connect(shell->view, "key-press-event", G_CALLBACK(ignore_history_keys), shell);

    gtk_container_add(GTK_CONTAINER(shell->window), GTK_WIDGET(shell->view));
    gtk_widget_show_all(shell->window);
    gtk_widget_grab_focus(GTK_WIDGET(shell->view));
}

// The setup step runs on a thread of its own: the window's loop stays free to launch the
// web process and answer it, which is the longest step of the start. Its outcome comes
// back to the window's thread, where the page's requests are answered.
struct SetupJob {
    Shell* shell;
    std::optional<Result<std::unique_ptr<AppState>>> outcome{};
    std::string failure{};
};

gboolean finish_setup(gpointer data) {
    std::unique_ptr<SetupJob> job(static_cast<SetupJob*>(data));
    if (!job->outcome) fatal_setup_failure(job->failure);
    if (!*job->outcome) fatal_setup_failure(job->outcome->error());
    Shell* shell = job->shell;
    shell->state = std::move(**job->outcome);
    answer_held_requests(shell);
    return G_SOURCE_REMOVE;
}

gpointer run_setup(gpointer data) {
    auto* job = static_cast<SetupJob*>(data);
    try {
        job->outcome = setup_app();
    } catch (const std::exception& error) {
        job->failure = error.what();
    } catch (...) {
        job->failure = "unexpected failure";
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, finish_setup, job, nullptr);
    return nullptr;
}

void start_setup(Shell* shell) {
    GThread* thread = g_thread_new("zarvo-setup", run_setup, new SetupJob{shell});
    g_thread_unref(thread);
}

// ---- One program per database file ----

// Two programs on one file would each take the same last spot or locker; the second start is
// turned away while the first holds a lock on a file beside the database. The lock goes with
// the process, however it ends. False when another program holds it.
bool hold_database_lock(const fs::path& database) {
    const fs::path lock_path = database.string() + ".lock";
    const int descriptor = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Without a lock file (a read-only folder) nothing can be told: the program starts.
    if (descriptor < 0) return true;
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return true;  // kept open for the process's life
    ::close(descriptor);
    return false;
}

void say_already_open(const AppConfiguration& config, const fs::path& database, bool automation) {
    const std::string product(config.product_name);
    g_printerr("%s: %s is already open in another window\n", product.c_str(), database.c_str());
    // The language setting lives in the file that is taken: both languages.
    const std::string text = product + " مفتوح بالفعل في شباك تاني على ملف النادي ده.\n" + product +
                             " is already open in another window on this club's file.";
    if (automation) return;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                               text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), product.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

}  // namespace

int run_desktop(const AppConfiguration& config, ShellOptions options) {
    const fs::path database = choose_database_path();
    if (!hold_database_lock(database)) {
        say_already_open(config, database, options.automation);
        return 1;
    }
    // Lives until the process ends; the window's signals point at it.
    auto* shell = new Shell{config, options};
    make_window(shell);
    // The page is asked for at once: starting the web process takes longer than the setup
    // step, and the two overlap. Its requests wait for the setup step (serve_page_request).
    webkit_web_view_load_uri(shell->view, (std::string(shell->config.origin) + "/").c_str());
    start_setup(shell);
    gtk_main();
    return 0;
}

}  // namespace zarvo::shell
