#include "shell/desk_actions.hpp"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/command_bridge.hpp"
#include "shell/free_path.hpp"
#include "shell/page_scripts.hpp"
#include "shell/printing.hpp"
#include "system/external_links.hpp"
#include "system/text.hpp"

namespace zarvo::shell {

namespace fs = std::filesystem;
using nlohmann::json;

struct PrintUnderWay;

struct DeskActions {
    WebKitUserContentManager* manager = nullptr;
    WebKitWebView* view = nullptr;  // nullptr once the view is gone
    GtkWindow* window = nullptr;
    // The files this program saved for the page: the only ones whose folder it opens.
    std::set<std::string> saved{};
    // One print at a time: a second, while the first is made, would spoil the page it prints.
    std::shared_ptr<PrintUnderWay> print_under_way{};
};

namespace {

constexpr const char* desk_handler_name = "zarvoDesk";

std::string text_of(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

// A page's question, answered once, possibly later and from the loop.
struct Asking {
    WebKitScriptMessageReply* reply;
    JSCValue* message;

    void answer(const json& envelope) {
        const std::string text = text_of(envelope);
        JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        webkit_script_message_reply_unref(reply);
        g_object_unref(message);
    }
    void succeed(const json& value) { answer({{"ok", true}, {"value", value}}); }
    void fail(const std::string& error) { answer({{"ok", false}, {"error", error}}); }
};

namespace {

// ---- Printing ----

// How long a print may take, counted while no print dialog waits for the desk, before the desk
// takes it as lost and may print again: WebKit has been seen never to end a job, and the longest
// printout at club scale (some 110 pages) takes well under a minute.
constexpr guint print_limit_s = 300;
constexpr guint print_limit_tick_s = 5;

}  // namespace

// A print from the moment the desk takes it on until it ends, fails or is given up.
struct PrintUnderWay {
    DeskActions* desk;
    std::optional<Asking> asking;  // none for a print WebKit started (a page's window.print())
    guint limit = 0;
    guint waited_s = 0;
    bool ended = false;
};

namespace {

void end_print(const std::shared_ptr<PrintUnderWay>& print, const PrintOutcome& outcome) {
    if (print->ended) return;
    print->ended = true;
    if (print->limit != 0) g_source_remove(print->limit);
    print->limit = 0;
    if (print->desk->print_under_way == print) print->desk->print_under_way.reset();
    if (!print->asking) return;
    if (!outcome.error.empty()) {
        print->asking->fail(outcome.error);
    } else {
        print->asking->succeed({{"printed", outcome.printed}, {"file", outcome.file.empty() ? json() : json(outcome.file)}});
    }
}

gboolean print_limit_tick(gpointer data) {
    const auto print = *static_cast<std::shared_ptr<PrintUnderWay>*>(data);
    if (!print_dialog_open()) print->waited_s += print_limit_tick_s;
    if (print->waited_s < print_limit_s) return G_SOURCE_CONTINUE;
    print->limit = 0;
    end_print(print, PrintOutcome{false, "", pick_text("الطباعة ماخلصتش في ٥ دقايق، فاتلغت. جرّب تاني.",
                                                      "The print did not end within 5 minutes and was given up. Try again.")});
    return G_SOURCE_REMOVE;
}

// Takes the desk's one print, or nothing when a print is under way already.
std::shared_ptr<PrintUnderWay> take_print(DeskActions* desk, std::optional<Asking> asking) {
    if (desk->print_under_way) return nullptr;
    auto print = std::make_shared<PrintUnderWay>(PrintUnderWay{desk, std::move(asking)});
    desk->print_under_way = print;
    print->limit = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, print_limit_tick_s, print_limit_tick,
                                              new std::shared_ptr<PrintUnderWay>(print), [](gpointer data) {
                                                  delete static_cast<std::shared_ptr<PrintUnderWay>*>(data);
                                              });
    return print;
}

PrintFinished ending(std::shared_ptr<PrintUnderWay> print) {
    return [print = std::move(print)](const PrintOutcome& outcome) { end_print(print, outcome); };
}

struct PrintAsked {
    std::shared_ptr<PrintUnderWay> print;
    std::string title;
    std::optional<std::string> html;
    PaperOrientation orientation = PaperOrientation::portrait;
};

gboolean start_asked_print(gpointer data) {
    std::unique_ptr<PrintAsked> asked(static_cast<PrintAsked*>(data));
    DeskActions* desk = asked->print->desk;
    if (asked->print->ended) return G_SOURCE_REMOVE;
    if (!desk->view) {
        end_print(asked->print, PrintOutcome{false, "", pick_text("الشاشة بتتقفل.", "The window is closing.")});
        return G_SOURCE_REMOVE;
    }
    if (asked->html) {
        print_document(desk->window, desk->view, *asked->html, asked->title, asked->orientation, ending(asked->print));
    } else {
        print_view(desk->window, desk->view, asked->title, ending(asked->print));
    }
    return G_SOURCE_REMOVE;
}

// A print WebKit itself started (a page's window.print()): the main page, whatever frame asked,
// named by the page's title; none while another print is under way.
gboolean print_asked_by_webkit(WebKitWebView* view, WebKitPrintOperation*, gpointer data) {
    auto* desk = static_cast<DeskActions*>(data);
    if (auto print = take_print(desk, std::nullopt)) {
        const char* title = webkit_web_view_get_title(view);
        print_view(desk->window, view, title ? title : "", ending(std::move(print)));
    }
    return TRUE;
}

// ---- The folder of a saved file ----

struct FolderAsked {
    Asking asking;
    std::string folder;
    std::string error{};
};

void open_folder_off_the_window(Asking asking, std::string folder) {
    auto* asked = new FolderAsked{asking, std::move(folder)};
    // The handler is waited for a moment to learn whether it started: never on the window's thread.
    std::thread([asked] {
        if (auto opened = launch_with_system_handler(asked->folder); !opened) {
            asked->error = opened.error() == no_link_handler
                               ? pick_text("مافيش برنامج على الجهاز ده بيفتح الفولدرات", "No program on this computer opens folders")
                               : opened.error();
        }
        g_idle_add(
            [](gpointer data) -> gboolean {
                std::unique_ptr<FolderAsked> asked(static_cast<FolderAsked*>(data));
                if (asked->error.empty()) {
                    asked->asking.succeed(nullptr);
                } else {
                    asked->asking.fail(asked->error);
                }
                return G_SOURCE_REMOVE;
            },
            asked);
    }).detach();
}

gboolean on_desk_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* desk = static_cast<DeskActions*>(data);
    Asking asking{webkit_script_message_reply_ref(reply), JSC_VALUE(g_object_ref(message))};
    if (!desk->view || !is_app_uri(webkit_web_view_get_uri(desk->view)) || !jsc_value_is_string(message)) {
        asking.fail("Only the application's own pages may ask this");
        return TRUE;
    }
    char* text = jsc_value_to_string(message);
    const json asked = json::parse(text, nullptr, false);
    g_free(text);
    const auto field = [&asked](const char* key) -> std::optional<std::string> {
        if (!asked.is_object() || !asked.contains(key) || !asked[key].is_string()) return std::nullopt;
        return asked[key].get<std::string>();
    };
    const auto action = field("action");
    if (action == "print") {
        // A second press while the first print is made changes nothing of it: the page is told
        // it is still printing, and nothing has failed.
        auto print = take_print(desk, asking);
        if (!print) {
            asking.succeed({{"printed", false}, {"busy", true}});
            return TRUE;
        }
        // Started from the loop: the print dialog runs a loop of its own.
        const bool landscape = asked.contains("landscape") && asked["landscape"].is_boolean() && asked["landscape"].get<bool>();
        g_idle_add(start_asked_print, new PrintAsked{std::move(print), field("title").value_or(""), field("html"),
                                                     landscape ? PaperOrientation::landscape : PaperOrientation::portrait});
        return TRUE;
    }
    if (action == "openFolder") {
        const auto path = field("path");
        if (!path || !desk->saved.contains(*path)) {
            asking.fail(pick_text("هذا الملف لم يحفظه البرنامج", "This file was not saved by the program"));
            return TRUE;
        }
        open_folder_off_the_window(asking, fs::path(*path).parent_path().string());
        return TRUE;
    }
    asking.fail("Unknown request");
    return TRUE;
}

// ---- Downloads ----

fs::path downloads_folder() {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    return special ? fs::path(special) : fs::path(g_get_home_dir()) / "Downloads";
}

// The suggested name without any folder part, and "name (2).ext" when it is taken.
fs::path unique_download_path(const std::string& suggested) {
    std::string name = fs::path(suggested).filename().string();
    for (char& c : name) {
        if (static_cast<unsigned char>(c) < 0x20) c = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "download";
    const fs::path folder = downloads_folder();
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    return free_path(folder, fs::path(name).stem().string(), fs::path(name).extension().string());
}

struct DownloadWatch {
    DeskActions* desk;
    std::string suggested{};
    fs::path destination{};
    std::string error{};
};

gboolean decide_download_destination(WebKitDownload* download, gchar* suggested_filename, gpointer data) {
    auto* watch = static_cast<DownloadWatch*>(data);
    watch->suggested = suggested_filename ? suggested_filename : "";
    watch->destination = unique_download_path(watch->suggested);
    gchar* uri = g_filename_to_uri(watch->destination.c_str(), nullptr, nullptr);
    if (!uri) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

void download_failed(WebKitDownload*, GError* error, gpointer data) {
    auto* watch = static_cast<DownloadWatch*>(data);
    watch->error = error && error->message ? error->message : "the download failed";
}

void tell_page(WebKitWebView* view, const json& detail) {
    const std::string script = "window.dispatchEvent(new CustomEvent('zarvo-download', { detail: " + text_of(detail) + " }));";
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// WebKit ends every download with "finished", a failed one after "failed".
void download_finished(WebKitDownload* download, gpointer data) {
    std::unique_ptr<DownloadWatch> watch(static_cast<DownloadWatch*>(data));
    g_signal_handlers_disconnect_by_data(download, watch.get());
    DeskActions* desk = watch->desk;
    if (!desk->view) return;
    if (!watch->error.empty()) {
        tell_page(desk->view, {{"suggested", watch->suggested}, {"ok", false}, {"error", watch->error}});
        return;
    }
    const std::string path = watch->destination.string();
    desk->saved.insert(path);
    tell_page(desk->view, {{"suggested", watch->suggested},
                           {"ok", true},
                           {"name", watch->destination.filename().string()},
                           {"folder", watch->destination.parent_path().string()},
                           {"path", path}});
}

// ---- Files chosen for an import ----

struct Choosing {
    WebKitFileChooserRequest* request;
    GtkFileChooserNative* chooser;
};

void files_chosen(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<Choosing> choosing(static_cast<Choosing*>(data));
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        GPtrArray* names = g_ptr_array_new();
        for (GSList* file = files; file; file = file->next) g_ptr_array_add(names, file->data);
        g_ptr_array_add(names, nullptr);
        webkit_file_chooser_request_select_files(choosing->request, reinterpret_cast<const gchar* const*>(names->pdata));
        g_ptr_array_free(names, TRUE);
        g_slist_free_full(files, g_free);
    } else {
        webkit_file_chooser_request_cancel(choosing->request);
    }
    g_object_unref(choosing->request);
    g_object_unref(choosing->chooser);
}

// The kinds of file the field reads first, named by their extensions, then every file.
gboolean choose_files(WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) {
    auto* desk = static_cast<DeskActions*>(data);
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(nullptr, desk->window, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                                nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), webkit_file_chooser_request_get_select_multiple(request));
    if (GtkFileFilter* kinds = webkit_file_chooser_request_get_mime_types_filter(request)) {
        std::string label;
        if (const gchar* const* types = webkit_file_chooser_request_get_mime_types(request)) {
            for (; *types; ++types) {
                const std::string_view type(*types);
                if (!type.starts_with(".")) continue;
                label += (label.empty() ? "" : ", ") + std::string(type.substr(1));
            }
        }
        const std::string name = pick_text("الملفات المقبولة", "Files it reads") + (label.empty() ? "" : " (" + label + ")");
        gtk_file_filter_set_name(kinds, name.c_str());
        // The request owns the filter; the chooser takes a reference of its own.
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), kinds);
    }
    GtkFileFilter* everything = gtk_file_filter_new();
    gtk_file_filter_set_name(everything, pick_text("كل الملفات", "All files").c_str());
    gtk_file_filter_add_pattern(everything, "*");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), everything);
    auto* choosing = new Choosing{WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request)), chooser};
    g_signal_connect(chooser, "response", G_CALLBACK(files_chosen), choosing);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    return TRUE;
}

}  // namespace

DeskActions* install_desk_actions(WebKitUserContentManager* manager, WebKitWebView* view, GtkWindow* window) {
    WebKitUserScript* script = webkit_user_script_new(desk_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, desk_handler_name, nullptr);

    auto* desk = new DeskActions{WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager)), view, window};
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&desk->view));
    g_signal_connect(manager, "script-message-with-reply-received::zarvoDesk", G_CALLBACK(on_desk_message), desk);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(choose_files), desk);
    g_signal_connect(view, "print", G_CALLBACK(print_asked_by_webkit), desk);
    return desk;
}

void watch_download(DeskActions* desk, WebKitDownload* download) {
    auto* watch = new DownloadWatch{desk};
    g_signal_connect(download, "decide-destination", G_CALLBACK(decide_download_destination), watch);
    g_signal_connect(download, "failed", G_CALLBACK(download_failed), watch);
    g_signal_connect(download, "finished", G_CALLBACK(download_finished), watch);
}

void close_desk_actions(DeskActions* desk) {
    // A print still being made ends with the window: its end finds nothing left to tell.
    if (const auto print = desk->print_under_way) {
        print->ended = true;
        if (print->limit != 0) g_source_remove(print->limit);
        print->limit = 0;
    }
    if (desk->view) {
        g_signal_handlers_disconnect_by_data(desk->view, desk);
        g_object_remove_weak_pointer(G_OBJECT(desk->view), reinterpret_cast<gpointer*>(&desk->view));
    }
    g_signal_handlers_disconnect_by_data(desk->manager, desk);
    g_object_unref(desk->manager);
    delete desk;
}

}  // namespace zarvo::shell
