#include "shell/printing.hpp"

#include <gtk/gtkunixprint.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

#include "app_configuration.hpp"
#include "shell/free_path.hpp"
#include "shell/printed_document.hpp"
#include "system/text.hpp"

namespace zarvo::shell {

namespace fs = std::filesystem;

namespace {

// The print rules' own margin: what the page lays out in is the paper less this on each side.
constexpr double page_margin_mm = 12.0;
// A document that has not loaded by then (a picture that never answers) is not printed.
constexpr guint document_load_limit_s = 20;
constexpr std::size_t longest_file_stem = 120;

std::optional<fs::path> pdf_folder() {
    const char* folder = std::getenv("ZARVO_PRINT_TO_PDF");
    if (!folder || !*folder) return std::nullopt;
    return fs::path(folder);
}

// Made when it is missing, as the downloads folder is: the desktop's settings may name a
// documents folder nobody has made yet, and "Print to File" into it would fail.
fs::path documents_folder() {
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    if (!special) return fs::path(g_get_home_dir());
    std::error_code failed;
    fs::create_directories(special, failed);
    return fs::is_directory(special, failed) ? fs::path(special) : fs::path(g_get_home_dir());
}

// A folder's path inside a sentence, isolated in its own direction (FSI … PDI): a Latin path
// in an Arabic sentence keeps its slashes where they belong.
std::string isolated(const std::string& text) { return "\u2068" + text + "\u2069"; }

// Why a print to a file failed when its folder is the cause, in one sentence of the desk's language.
std::optional<std::string> folder_problem(const fs::path& file) {
    if (file.empty()) return std::nullopt;
    const fs::path folder = file.parent_path();
    std::error_code failed;
    if (!fs::is_directory(folder, failed)) {
        return pick_text("الفولدر " + isolated(folder.string()) + " مش موجود، فالملف ماتكتبش.",
                         "The folder " + isolated(folder.string()) + " does not exist, so the file was not written.");
    }
    if (::access(folder.c_str(), W_OK) != 0) {
        return pick_text("مش مسموح بالكتابة في الفولدر " + isolated(folder.string()) + ".",
                         "The folder " + isolated(folder.string()) + " cannot be written to.");
    }
    return std::nullopt;
}

// Any other failure: what the printing system said, given in English only, since it says it in
// English.
std::string printer_refusal(const std::string& reason) {
    return pick_text("الطابعة ماقبلتش الطباعة.",
                     reason.empty() ? "The printer did not take the print." : "The printer did not take the print: " + reason);
}

// The document's title as a file name: no folder separators nor control characters, and not
// so long that a folder refuses it (cut between characters, never inside one).
std::string file_stem(const std::string& title) {
    gchar* valid = g_utf8_make_valid(title.c_str(), static_cast<gssize>(title.size()));
    std::string stem;
    for (const char* c = valid; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        stem += byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\' ? '-' : *c;
    }
    g_free(valid);
    const auto first = stem.find_first_not_of(" .-");
    stem = first == std::string::npos ? "" : stem.substr(first, stem.find_last_not_of(" .") - first + 1);
    if (stem.size() > longest_file_stem) {
        std::size_t cut = longest_file_stem;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return stem.empty() ? std::string("Zarvo") : stem;
}

GtkPageOrientation gtk_orientation(PaperOrientation orientation) {
    return orientation == PaperOrientation::landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT;
}

GtkPageSetup* a4(PaperOrientation orientation) {
    GtkPageSetup* setup = gtk_page_setup_new();
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_page_setup_set_paper_size(setup, a4);
    gtk_paper_size_free(a4);
    gtk_page_setup_set_orientation(setup, gtk_orientation(orientation));
    gtk_page_setup_set_top_margin(setup, page_margin_mm, GTK_UNIT_MM);
    gtk_page_setup_set_bottom_margin(setup, page_margin_mm, GTK_UNIT_MM);
    gtk_page_setup_set_left_margin(setup, page_margin_mm, GTK_UNIT_MM);
    gtk_page_setup_set_right_margin(setup, page_margin_mm, GTK_UNIT_MM);
    return setup;
}

// GTK's own "Print to File" printer, found by what it is rather than by its name, which is
// translated.
std::string file_printer_name() {
    static std::string name;
    if (name.empty()) {
        gtk_enumerate_printers(
            [](GtkPrinter* printer, gpointer data) -> gboolean {
                if (!gtk_printer_is_virtual(printer) || !gtk_printer_accepts_pdf(printer)) return FALSE;
                *static_cast<std::string*>(data) = gtk_printer_get_name(printer);
                return TRUE;
            },
            &name, nullptr, TRUE);
    }
    return name;
}

// The printer and choices of the last print the desk confirmed, offered again next time.
GtkPrintSettings* remembered_settings = nullptr;

// A4 in the document's orientation, and the file proposed for "Print to File": named after the
// document, in the documents folder (GTK's own default is the program's working folder, where
// nobody looks).
GtkPrintSettings* settings_for(const std::string& title, PaperOrientation orientation, fs::path& file) {
    GtkPrintSettings* settings = remembered_settings ? gtk_print_settings_copy(remembered_settings) : gtk_print_settings_new();
    const std::string stem = file_stem(title);
    const auto straight_to = pdf_folder();
    const fs::path folder = straight_to ? *straight_to : documents_folder();
    file = straight_to ? free_path(folder, stem, ".pdf") : folder / (stem + ".pdf");
    if (gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr)) {
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
    }
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_DIR, folder.c_str());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_BASENAME, stem.c_str());
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gtk_print_settings_set_orientation(settings, gtk_orientation(orientation));
    GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
    gtk_print_settings_set_paper_size(settings, a4);
    gtk_paper_size_free(a4);
    if (straight_to) {
        const std::string printer = file_printer_name();
        if (!printer.empty()) gtk_print_settings_set_printer(settings, printer.c_str());
    }
    return settings;
}

void remember_choices(WebKitPrintOperation* operation) {
    GtkPrintSettings* chosen = webkit_print_operation_get_print_settings(operation);
    if (!chosen) return;
    if (remembered_settings) g_object_unref(remembered_settings);
    remembered_settings = gtk_print_settings_copy(chosen);
    for (const char* key : {GTK_PRINT_SETTINGS_OUTPUT_URI, GTK_PRINT_SETTINGS_OUTPUT_DIR, GTK_PRINT_SETTINGS_OUTPUT_BASENAME}) {
        gtk_print_settings_unset(remembered_settings, key);
    }
}

// While GTK's print dialog waits for the desk: no print is under way then, however long it waits.
bool dialog_open = false;

// One print from the operation's start to its end. WebKit may end a cancelled print inside
// the dialog's own call, so the job is let go from the loop, never from one of its signals.
struct PrintJob {
    WebKitPrintOperation* operation = nullptr;
    GtkWidget* document_window = nullptr;  // the hidden document's, when it is one
    PrintFinished finished;
    PrintOutcome outcome{};
    fs::path file{};
    bool ended = false;
};

gboolean let_go(gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    g_signal_handlers_disconnect_by_data(job->operation, job);
    g_object_unref(job->operation);
    if (job->document_window) gtk_widget_destroy(job->document_window);
    delete job;
    return G_SOURCE_REMOVE;
}

void end_job(PrintJob* job) {
    if (job->ended) return;
    job->ended = true;
    if (job->outcome.printed && job->outcome.error.empty()) {
        std::error_code ignored;
        if (pdf_folder() && !fs::exists(job->file, ignored)) {
            job->outcome.error = folder_problem(job->file).value_or(pick_text("ملف الـ PDF ماتكتبش.", "The PDF was not written."));
        } else if (pdf_folder()) {
            job->outcome.file = job->file.string();
        }
    }
    if (job->finished) job->finished(job->outcome);
    g_idle_add(let_go, job);
}

// The file a print to file writes, from the choices made in the dialog; none for a printer.
fs::path file_printed_to(WebKitPrintOperation* operation) {
    GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
    const char* printer = settings ? gtk_print_settings_get_printer(settings) : nullptr;
    const char* uri = settings ? gtk_print_settings_get(settings, GTK_PRINT_SETTINGS_OUTPUT_URI) : nullptr;
    if (!printer || !uri || file_printer_name() != printer) return {};
    gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
    fs::path file = path ? fs::path(path) : fs::path();
    g_free(path);
    return file;
}

void print_failed(WebKitPrintOperation* operation, GError* error, gpointer data) {
    auto* job = static_cast<PrintJob*>(data);
    job->outcome.error = folder_problem(pdf_folder() ? job->file : file_printed_to(operation))
                             .value_or(printer_refusal(error && error->message ? error->message : ""));
}

void print_ended(WebKitPrintOperation*, gpointer data) { end_job(static_cast<PrintJob*>(data)); }

void start_print(GtkWindow* parent, WebKitWebView* view, const std::string& title, PaperOrientation orientation,
                 PrintFinished finished, GtkWidget* document_window) {
    auto* job = new PrintJob{webkit_print_operation_new(view), document_window, std::move(finished)};
    GtkPrintSettings* settings = settings_for(title, orientation, job->file);
    GtkPageSetup* page = a4(orientation);
    webkit_print_operation_set_print_settings(job->operation, settings);
    webkit_print_operation_set_page_setup(job->operation, page);
    g_object_unref(settings);
    g_object_unref(page);
    g_signal_connect(job->operation, "failed", G_CALLBACK(print_failed), job);
    g_signal_connect(job->operation, "finished", G_CALLBACK(print_ended), job);
    if (pdf_folder()) {
        job->outcome.printed = true;
        webkit_print_operation_print(job->operation);
        return;
    }
    dialog_open = true;
    const WebKitPrintOperationResponse response = webkit_print_operation_run_dialog(job->operation, parent);
    dialog_open = false;
    if (response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        job->outcome.printed = true;
        remember_choices(job->operation);
    } else {
        end_job(job);
    }
}

// ---- A composed document, in a hidden view of its own ----

struct PendingDocument {
    GtkWindow* parent;
    WebKitWebView* view;
    GtkWidget* window;
    std::string title;
    PaperOrientation orientation;
    PrintFinished finished;
    guint limit = 0;
};

void give_up_document(PendingDocument* pending, const std::string& why) {
    if (pending->limit != 0) g_source_remove(pending->limit);
    g_signal_handlers_disconnect_by_data(pending->view, pending);
    gtk_widget_destroy(pending->window);
    if (pending->finished) pending->finished(PrintOutcome{false, "", why});
    delete pending;
}

void document_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* pending = static_cast<PendingDocument*>(data);
    if (pending->limit != 0) g_source_remove(pending->limit);
    g_signal_handlers_disconnect_by_data(view, pending);
    // Printed from the loop rather than inside WebKit's signal: the dialog runs a loop of its own.
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<PendingDocument*>(data);
            start_print(pending->parent, pending->view, pending->title, pending->orientation, std::move(pending->finished),
                        pending->window);
            delete pending;
            return G_SOURCE_REMOVE;
        },
        pending);
}

std::string printed_document_address() { return std::string(app_configuration.origin) + std::string(printed_document_path); }

std::string document_not_loaded() { return pick_text("المستند ماتحمّلش للطباعة.", "The document did not load for printing."); }

gboolean document_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
    give_up_document(static_cast<PendingDocument*>(data), document_not_loaded());
    return TRUE;
}

// The document's own load is the view's one navigation: a refresh, a link or a form of the
// document's text would put another page in its place before it is printed. Responses (the
// document's own and its allowed resources') go on.
gboolean keep_the_document(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    static const char opened_key[] = "zarvo-document-opened";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !g_object_get_data(G_OBJECT(view), opened_key)) {
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (uri && uri == printed_document_address()) {
            g_object_set_data(G_OBJECT(view), opened_key, GINT_TO_POINTER(1));
            return FALSE;
        }
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

}  // namespace

void print_view(GtkWindow* parent, WebKitWebView* view, const std::string& title, PrintFinished finished) {
    start_print(parent, view, title, PaperOrientation::portrait, std::move(finished), nullptr);
}

void print_document(GtkWindow* parent, WebKitWebView* beside, const std::string& html, const std::string& title,
                    PaperOrientation orientation, PrintFinished finished) {
    // The document is the page's own composing, from data that passed through its escaping;
    // with scripts off it can do nothing but be laid out, and under its load policy it fetches
    // nothing from outside (printed_document.hpp).
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, FALSE);
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // In the main view's context (the application's own scheme for pictures and fonts, the
    // program's part in the web process) but a web process of its own: laying a document of fifty
    // sheets out and writing it to paper would otherwise hold the desk's page meanwhile.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(beside),
                                              "settings", settings, "user-content-manager", content, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    GtkWidget* window = gtk_offscreen_window_new();
    // A4 at 96 px an inch, in the document's orientation.
    const bool landscape = orientation == PaperOrientation::landscape;
    gtk_window_set_default_size(GTK_WINDOW(window), landscape ? 1123 : 794, landscape ? 794 : 1123);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);

    auto* pending = new PendingDocument{parent, view, window, title, orientation, std::move(finished)};
    g_signal_connect(view, "load-changed", G_CALLBACK(document_loaded), pending);
    g_signal_connect(view, "load-failed", G_CALLBACK(document_load_failed), pending);
    pending->limit = g_timeout_add_seconds(
        document_load_limit_s,
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<PendingDocument*>(data);
            pending->limit = 0;
            give_up_document(pending, document_not_loaded());
            return G_SOURCE_REMOVE;
        },
        pending);
    g_signal_connect(view, "decide-policy", G_CALLBACK(keep_the_document), nullptr);
    webkit_web_view_load_html(view, with_load_policy(html).c_str(), printed_document_address().c_str());
}

bool print_dialog_open() { return dialog_open; }

}  // namespace zarvo::shell
