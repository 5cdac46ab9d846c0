#include "shell/desktop_shell.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "auth/kiosk_lock.hpp"
#include "shell/command_bridge.hpp"
#include "shell/desk_actions.hpp"
#include "shell/kiosk_hold.hpp"
#include "shell/page_part.hpp"
#include "shell/page_protocol.hpp"
#include "shell/page_recovery.hpp"
#include "shell/running_window.hpp"
#include "shell/second_start.hpp"
#include "shell/start_refusal.hpp"
#include "shell/startup_report.hpp"
#include "shell/startup_trace.hpp"
#include "shell/view_policies.hpp"
#include "system/startup.hpp"
#include "system/text.hpp"

namespace zarvo::shell {

namespace fs = std::filesystem;

namespace {

struct SetupJob;

struct Shell {
    AppConfiguration config;
    ShellOptions options;
    GtkWidget* window = nullptr;  // nullptr once destroyed, and so is the view
    WebKitWebView* view = nullptr;
    CommandBridge* bridge = nullptr;
    DeskActions* desk = nullptr;
    std::unique_ptr<AppState> state{};
    // The setup step while it runs (see start_setup).
    GThread* setup_thread = nullptr;
    std::shared_ptr<SetupJob> setup{};
    // The page's requests, held while the setup step runs.
    PageRequests pages{};
    // The stored kiosk lock as the window last learnt it: while it is set the window is held
    // (kiosk_hold.hpp) and refuses to close.
    bool kiosk_locked = false;
    KioskHold* hold = nullptr;  // goes with the window
    // A second start on the same file brings the window to the front through these.
    WindowCalls* window_calls = nullptr;
    bool ending = false;
};

// ---- Window behaviour ----

void follow_page_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    const char* title = webkit_web_view_get_title(view);
    const std::string fallback(shell->config.main_window.title);
    gtk_window_set_title(GTK_WINDOW(shell->window), title && *title ? title : fallback.c_str());
}

// ---- Closing, and the kiosk that cannot be closed ----

// A start while this program closes waits for it (second_start.hpp): from now on it is told
// the window is gone.
void stop_answering_second_starts(Shell* shell) {
    stop_answering_window_calls(shell->window_calls);
    shell->window_calls = nullptr;
}

// Every end of the program takes this road: the bridge takes no new call, and the window goes,
// which ends the window's loop; run_desktop then closes the rest in order.
void end_program(Shell* shell) {
    if (shell->ending) return;
    shell->ending = true;
    stop_answering_second_starts(shell);
    if (shell->bridge) stop_taking_commands(shell->bridge);
    if (shell->window) {
        gtk_widget_destroy(shell->window);
    } else {
        gtk_main_quit();
    }
}

void window_destroyed(GtkWidget*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    shell->window = nullptr;
    shell->view = nullptr;
    shell->hold = nullptr;
    stop_answering_second_starts(shell);
    if (shell->bridge) stop_taking_commands(shell->bridge);
    gtk_main_quit();
}

// The window manager's close (its button, Alt+F4) and the page's own window.close(): a member
// alone at a locked kiosk must not leave the club's computer to whoever stands there.
gboolean ask_to_close(GtkWidget*, GdkEvent*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->kiosk_locked) return TRUE;
    end_program(shell);
    return TRUE;
}

void close_window(WebKitWebView*, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (!shell->kiosk_locked) end_program(shell);
}

// A session's logout and the computer's shutdown end the program as its close does, the kiosk
// locked or not.
gboolean end_on_signal(gpointer data) {
    end_program(static_cast<Shell*>(data));
    return G_SOURCE_CONTINUE;
}

void end_on_signals(Shell* shell) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(number, end_on_signal, shell);
}

void follow_kiosk_lock(Shell* shell, bool locked) {
    shell->kiosk_locked = locked;
    if (shell->hold) hold_kiosk(shell->hold, locked);
}

// The page's own full-screen mode (the kiosk's button) may end with Escape; the window stays
// full screen while the kiosk is locked.
gboolean keep_window_full_screen(WebKitWebView*, gpointer data) { return static_cast<Shell*>(data)->kiosk_locked; }

// ---- The page when its process ends ----

// The locked kiosk, or the page that was shown.
std::string page_to_restart(const Shell* shell) {
    const std::string origin(shell->config.origin);
    if (shell->kiosk_locked) return origin + "/kiosk";
    const char* shown = shell->view ? webkit_web_view_get_uri(shell->view) : nullptr;
    return is_app_uri(shown) ? shown : origin + "/";
}

// The language setting is read by the setup step; before it, nothing is known.
std::optional<bool> interface_in_english(const Shell* shell) {
    if (!shell->state) return std::nullopt;
    return ui_english.load();
}

// ---- Downloads ----

void download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    if (shell->desk) {
        watch_download(shell->desk, download);
    } else {
        webkit_download_cancel(download);
    }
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
    // One web process at a time for the window's pages: a new one only once the last has ended
    // (page_recovery.hpp); a printed document has one of its own (printing.hpp). The view only ever leaves
    // its own origin for blank documents and the page's own downloads, and a process swap for
    // those would start a second one beside it. (The process-model and process-count calls have
    // done nothing since WebKitGTK 2.26; this switch is what is left of them.)
    WebKitWebContext* context =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data_manager,
                                        "process-swap-on-cross-site-navigation-enabled", FALSE, nullptr));
    g_object_unref(data_manager);
    // A handful of local files, not the web: a modest memory cache, so that a chunk that the
    // page announces ahead (module preload) and then imports is handed over once. With the
    // cache off (the document-viewer model) every such chunk was asked for twice, for no
    // saving in memory.
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);

    // The program's part inside the web process (page_part.hpp), from the folder beside it.
    webkit_web_context_set_web_extensions_directory(context, page_part_folder().c_str());
    serve_app_pages(context, shell->pages);

    g_signal_connect(context, "download-started", G_CALLBACK(download_started), shell);
    if (startup_report_wanted()) report_web_process_launch(context);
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
    g_signal_connect(shell->window, "destroy", G_CALLBACK(window_destroyed), shell);
    g_signal_connect(shell->window, "delete-event", G_CALLBACK(ask_to_close), shell);
    shell->hold = watch_for_kiosk_hold(gtk_window);
    if (startup_report_wanted()) report_window_mapping(shell->window);
    gtk_widget_show(shell->window);
}

// The web view inside the window, and the page asked for at once: starting the web process
// takes longer than the setup step, and the two overlap. Its requests wait for the setup step
// (page_protocol.hpp).
void make_view(Shell* shell) {
    WebKitWebContext* context = make_web_context(shell);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitSettings* settings = make_settings();
    shell->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                               content, "settings", settings, "is-controlled-by-automation",
                                               shell->options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_object_unref(context);

    shell->desk = install_desk_actions(content, shell->view, GTK_WINDOW(shell->window));
    shell->bridge = install_command_bridge(
        content, shell->view,
        BridgeHooks{[shell] { return shell->state.get(); }, [shell](bool locked) { follow_kiosk_lock(shell, locked); }});
    if (startup_report_wanted()) report_first_content(content);
    recover_page_when_its_process_ends(shell->view, PageRecoveryHooks{[shell] { return page_to_restart(shell); },
                                                                       [shell] { return interface_in_english(shell); }});
    apply_view_policies(shell->view);
    g_signal_connect(shell->view, "notify::title", G_CALLBACK(follow_page_title), shell);
    g_signal_connect(shell->view, "close", G_CALLBACK(close_window), shell);
    g_signal_connect(shell->view, "leave-fullscreen", G_CALLBACK(keep_window_full_screen), shell);
    keep_view_within_kiosk_hold(shell->hold, shell->view);

    gtk_container_add(GTK_CONTAINER(shell->window), GTK_WIDGET(shell->view));
    gtk_widget_show(GTK_WIDGET(shell->view));
    gtk_widget_grab_focus(GTK_WIDGET(shell->view));
    webkit_web_view_load_uri(shell->view, (std::string(shell->config.origin) + "/").c_str());
    report_startup_step("view-made");
}

// The setup step runs on a thread of its own: the window's loop stays free to launch the
// web process and answer it, which is the longest step of the start. Its outcome comes
// back to the window's thread, where the page's requests are answered; or, when the program
// ends first, run_desktop waits for it and closes what it opened.
struct SetupJob {
    Shell* shell;  // window's thread only; nullptr once the program's end has taken the outcome
    fs::path database;
    std::optional<Result<std::unique_ptr<AppState>>> outcome{};
    std::string failure{};
    bool kiosk_locked = false;
    // Set by the setup thread, read on the window's: the setup has ended and failed.
    std::atomic<bool> failed{false};
};

// On the window's thread, once the setup thread has ended.
void take_setup_outcome(Shell* shell) {
    g_thread_join(shell->setup_thread);
    shell->setup_thread = nullptr;
    const std::shared_ptr<SetupJob> job = std::move(shell->setup);
    job->shell = nullptr;
    if (!job->outcome || !*job->outcome) {
        // The dialog alone: the empty window behind it would only wait for a page that never comes.
        if (shell->window) gtk_widget_hide(shell->window);
        const std::string error = job->outcome ? job->outcome->error() : job->failure;
        end_failed_start(shell->config, StartFailure{StartFailure::Kind::not_opened, job->database, error},
                         shell->options.automation);
    }
    shell->state = std::move(**job->outcome);
    shell->kiosk_locked = job->kiosk_locked;
}

// Making the web view takes a good part of a second on a slow machine (WebKit's graphics set-up
// and its network process): the empty window is put on the screen first, and the view made
// right after its first frame.
gboolean make_view_when_idle(gpointer data) {
    auto* shell = static_cast<Shell*>(data);
    // A start whose setup has failed already is told at once, without making the page first
    // (seconds on a busy machine) only to throw it away.
    if (shell->setup && shell->setup->failed.load()) {
        take_setup_outcome(shell);
        return G_SOURCE_REMOVE;
    }
    if (!shell->view && shell->window && !shell->ending) make_view(shell);
    return G_SOURCE_REMOVE;
}

// Below the priority at which GTK lays out and draws: the window's first frame comes first.
gboolean make_view_after_first_frame(GtkWidget*, GdkEvent*, gpointer data) {
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, make_view_when_idle, data, nullptr);
    return FALSE;
}

// A window manager that keeps the window unmapped a while (another workspace) does not hold
// the page back for long.
constexpr guint view_at_the_latest_ms = 200;

gboolean finish_setup(gpointer data) {
    const std::unique_ptr<std::shared_ptr<SetupJob>> job(static_cast<std::shared_ptr<SetupJob>*>(data));
    Shell* shell = (*job)->shell;
    if (!shell) return G_SOURCE_REMOVE;
    take_setup_outcome(shell);
    // A restart comes back on a locked kiosk: full screen before the page shows it.
    follow_kiosk_lock(shell, shell->kiosk_locked);
    answer_page_requests(shell->pages);
    return G_SOURCE_REMOVE;
}

gpointer run_setup(gpointer data) {
    const std::unique_ptr<std::shared_ptr<SetupJob>> held(static_cast<std::shared_ptr<SetupJob>*>(data));
    SetupJob& job = **held;
    try {
        job.outcome = setup_app(job.database);
        if (*job.outcome) job.kiosk_locked = kiosk_locked(***job.outcome);
    } catch (const std::exception& error) {
        job.failure = error.what();
    } catch (...) {
        job.failure = "unexpected failure";
    }
    job.failed = !job.outcome || !*job.outcome;
    report_startup_step("setup-done");
    g_idle_add_full(G_PRIORITY_DEFAULT, finish_setup, new std::shared_ptr<SetupJob>(*held), nullptr);
    return nullptr;
}

void start_setup(Shell* shell, const fs::path& database) {
    shell->setup = std::make_shared<SetupJob>(shell, database);
    shell->setup_thread = g_thread_new("zarvo-setup", run_setup, new std::shared_ptr<SetupJob>(shell->setup));
}

// After the window's loop has ended: no new call is taken, those running finish, a setup step
// still running is waited for, and the database is closed whole (its log folded into the file
// and removed), so that a closed zarvo.db may be copied alone.
void close_everything(Shell* shell) {
    if (shell->bridge) close_command_bridge(shell->bridge);
    shell->bridge = nullptr;
    if (shell->desk) close_desk_actions(shell->desk);
    shell->desk = nullptr;
    if (shell->setup_thread) take_setup_outcome(shell);
    drop_held_page_requests(shell->pages);
    if (shell->state) close_app_state(*shell->state);
    shell->state.reset();
}

}  // namespace

int run_desktop(const AppConfiguration& config, ShellOptions options) {
    const fs::path database = choose_database_path();
    if (const auto failure = check_club_file(database)) end_failed_start(config, *failure, options.automation);
    if (!take_club_file(config, database, options.automation)) return 1;
    report_startup_step("database-lock");
    // Lives until the window's loop has ended; the window's signals point at it.
    const auto shell = std::make_unique<Shell>(Shell{config, options});
    end_on_signals(shell.get());
    make_window(shell.get());
    shell->window_calls = answer_window_calls(database, [shell = shell.get()] {
        if (shell->window) bring_to_front(GTK_WINDOW(shell->window));
    });
    report_startup_step("window-made");
    start_setup(shell.get(), database);
    g_signal_connect(shell->window, "map-event", G_CALLBACK(make_view_after_first_frame), shell.get());
    g_timeout_add(view_at_the_latest_ms, make_view_when_idle, shell.get());
    gtk_main();
    close_everything(shell.get());
    return 0;
}

}  // namespace zarvo::shell
