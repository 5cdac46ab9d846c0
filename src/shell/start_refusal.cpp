/*
 * Tells the person why a start stops, in a modal dialog that blocks until it is answered, and ends
 * a failed start once that is done.
 */
#include "shell/start_refusal.hpp"

#include <cstdlib>

#include "shell/fatal.hpp"

namespace zarvo::shell {

void show_start_refusal(const std::string& product, const std::string& text, GtkMessageType kind) {
    // Passed through "%s", so a percent sign in the text is shown, not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), product.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

void end_failed_start(const AppConfiguration& config, const StartFailure& failure, bool quiet) {
    const std::string product(config.product_name);
    write_fatal_message(setup_failure_message(failure, product));
    if (!quiet) show_start_refusal(product, start_failure_text(failure, product), GTK_MESSAGE_ERROR);
    std::_Exit(fatal_exit_status);
}

}  // namespace zarvo::shell
