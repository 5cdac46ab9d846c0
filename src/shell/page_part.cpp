/*
 * Locates the library that runs in the web process and tells the user when it is missing or
 * silent. Both faults take a similar path: a text in Arabic and English goes into an error dialog
 * and to standard error. A missing library ends the program through fatal_stop after a blocking
 * dialog, while a silent one gets a dialog that does not block, and the program carries on.
 */
#include "shell/page_part.hpp"

#include <gtk/gtk.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

#include "app_configuration.hpp"
#include "shell/fatal.hpp"

namespace zarvo::shell {

namespace fs = std::filesystem;

namespace {

fs::path page_part_file() { return page_part_folder() / ZARVO_PAGE_PART_FILE; }

// Both languages, each on its own line: the language setting lives in a file not yet opened. A
// right-to-left mark ahead of the Latin product name lays the Arabic line out right to left.
std::string in_both_languages(std::string_view arabic, std::string_view english) {
    const std::string product(app_configuration.product_name);
    return "\u200F" + product + ": " + std::string(arabic) + "\n" + product + ": " + std::string(english);
}

std::string missing_part_text(const std::string& file) {
    return in_both_languages("جزء من البرنامج مش موجود (" + file + "). نزّل البرنامج تاني بكل ملفاته.",
                             "a part of the program is missing (" + file +
                                 "). Install the program again, with the web-process folder beside it.");
}

std::string silent_part_text(const std::string& file) {
    return in_both_languages("الجزء بتاع البرنامج اللي جوه صفحته (" + file +
                                 ") ما اشتغلش، فالقوايم والتقارير الكبيرة مش هتظهر. نزّل البرنامج تاني.",
                             "the program's part inside its web view (" + file +
                                 ") did not start, so big lists and reports cannot be shown. Install the "
                                 "program again.");
}

GtkWidget* fault_dialog(GtkWindow* parent, const std::string& text) {
    // The text goes through "%s" because this call takes a printf format: a percent sign in the
    // file's path would otherwise be read as a conversion.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), std::string(app_configuration.product_name).c_str());
    return dialog;
}

}  // namespace

fs::path page_part_folder() {
    std::error_code failed;
    // The link names the running binary, so /opt/x/zarvo gives /opt/x/web-process; the working
    // directory counts only when the link cannot be read.
    const fs::path program = fs::read_symlink("/proc/self/exe", failed);
    return (failed ? fs::current_path(failed) : program.parent_path()) / "web-process";
}

void require_page_part(bool automation) {
    const fs::path file = page_part_file();
    std::error_code failed;
    // With the error_code overload a failed lookup does not throw and counts as missing.
    if (fs::is_regular_file(file, failed)) return;
    const std::string text = missing_part_text(file.string());
    if (!automation) {
        GtkWidget* dialog = fault_dialog(nullptr, text);
        // Runs its own main loop, since main calls this before run_desktop.
        gtk_dialog_run(GTK_DIALOG(dialog));
        gtk_widget_destroy(dialog);
    }
    fatal_stop(text);
}

void report_silent_page_part(WebKitWebView* view) {
    const std::string text = silent_part_text(page_part_file().string());
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (webkit_web_view_is_controlled_by_automation(view)) return;
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // A view not yet placed in a window has no toplevel to act as parent, so the dialog then
    // stands alone.
    GtkWidget* dialog = fault_dialog(gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr, text);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

}  // namespace zarvo::shell
