// Paper out of the window: the page on screen under its print rules, or a document the page
// composed, printed from a hidden view of its own so that only the document reaches the paper.
// Both go through GTK's print dialog on A4 (portrait, or landscape when the page asks for a
// document whose tables need the width), proposing a PDF named after the document in
// the user's documents folder; with ZARVO_PRINT_TO_PDF=<folder> in the environment they go
// straight into a new PDF file of that folder instead, with no dialog (the tests' way in).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace zarvo::shell {

struct PrintOutcome {
    bool printed = false;  // false when the dialog was cancelled
    std::string file{};    // the PDF written, when it is known
    std::string error{};   // set when the print failed: why, in one sentence of the desk's language
};

using PrintFinished = std::function<void(const PrintOutcome&)>;

enum class PaperOrientation { portrait, landscape };

// Prints what the view shows. The outcome comes on the window's thread once the pages are out.
void print_view(GtkWindow* parent, WebKitWebView* view, const std::string& title, PrintFinished finished);

// Prints a whole HTML document of the page's composing, with scripts off; its relative
// addresses resolve against the application's own address, and it loads nothing but itself,
// its data: pictures and the program's own resources (printed_document.hpp).
// A job takes one orientation, the document's.
void print_document(GtkWindow* parent, WebKitWebView* beside, const std::string& html, const std::string& title,
                    PaperOrientation orientation, PrintFinished finished);

// Whether GTK's print dialog is open, waiting for the desk.
bool print_dialog_open();

}  // namespace zarvo::shell
