#include "shell/second_start.hpp"

#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <utility>

#include "shell/assets.hpp"
#include "shell/running_window.hpp"
#include "shell/start_refusal.hpp"
#include "system/database_lock.hpp"

namespace zarvo::shell {

namespace fs = std::filesystem;

namespace {

// A closing program finishes its running commands first: a backup of a big club's file takes
// some seconds. Longer than this, and it is not closing but stuck.
constexpr gint64 closing_wait_us = 30 * G_USEC_PER_SEC;
constexpr guint look_every_ms = 100;
// Asking the other program whether its window is back up (it may have been starting, not
// closing) is rarer than looking at the lock.
constexpr int looks_per_call = 10;
constexpr int mark_size = 160;

enum class Turn { waiting, ours, shown_elsewhere, refused };

struct Waiting {
    fs::path database;
    gint64 given_up_at = 0;
    int looks = 0;
    Turn turn = Turn::waiting;
    DatabaseLock lock;
    GMainLoop* loop = nullptr;
};

gboolean look_at_file(gpointer data) {
    auto* waiting = static_cast<Waiting*>(data);
    waiting->lock = hold_database_lock(waiting->database);
    if (waiting->lock.outcome == DatabaseLock::Outcome::held) {
        waiting->turn = Turn::ours;
    } else if (waiting->lock.outcome == DatabaseLock::Outcome::unusable) {
        waiting->turn = Turn::refused;
    } else if (++waiting->looks % looks_per_call == 0 && bring_running_window_forward(waiting->database)) {
        waiting->turn = Turn::shown_elsewhere;
    } else if (g_get_monotonic_time() < waiting->given_up_at) {
        return G_SOURCE_CONTINUE;
    }
    g_main_loop_quit(waiting->loop);
    return G_SOURCE_REMOVE;
}

GdkPixbuf* load_mark() {
    const assets::StoredAsset* logo = assets::find_asset("/logo.png");
    const std::optional<std::string> bytes = logo ? assets::decompress(*logo) : std::nullopt;
    if (!bytes) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_set_size(loader, mark_size, mark_size);
    GdkPixbuf* mark = nullptr;
    if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        mark = gdk_pixbuf_loader_get_pixbuf(loader);
        if (mark) g_object_ref(mark);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return mark;
}

std::string waiting_text(const std::string& product) {
    // As already_open_text: a right-to-left mark lays out the Arabic line that begins with the
    // Latin name.
    return "\u200F" + product + " مستني الشباك التاني على ملف النادي ده لحد ما يخلّص قفل…\n" + product +
           " is waiting for its other window on this club's file to finish closing…";
}

// The program's mark, and what it waits for, in the middle of the screen.
GtkWidget* show_mark(const std::string& product) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* shown = GTK_WINDOW(window);
    gtk_window_set_title(shown, product.c_str());
    gtk_window_set_decorated(shown, FALSE);
    gtk_window_set_type_hint(shown, GDK_WINDOW_TYPE_HINT_SPLASHSCREEN);
    gtk_window_set_position(shown, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(shown, FALSE);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 20);
    gtk_container_set_border_width(GTK_CONTAINER(column), 36);
    if (GdkPixbuf* mark = load_mark()) {
        gtk_box_pack_start(GTK_BOX(column), gtk_image_new_from_pixbuf(mark), FALSE, FALSE, 0);
        g_object_unref(mark);
    }
    GtkWidget* text = gtk_label_new(waiting_text(product).c_str());
    gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
    gtk_box_pack_start(GTK_BOX(column), text, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), column);
    gtk_widget_show_all(window);
    return window;
}

// How the wait ended, and the lock file's last answer.
std::pair<Turn, DatabaseLock> wait_for_closing_program(const std::string& product, const fs::path& database,
                                                        const DatabaseLock& first) {
    GtkWidget* mark = show_mark(product);
    Waiting waiting{database, g_get_monotonic_time() + closing_wait_us, 0, Turn::waiting, first};
    waiting.loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add(look_every_ms, look_at_file, &waiting);
    g_main_loop_run(waiting.loop);
    g_main_loop_unref(waiting.loop);
    gtk_widget_destroy(mark);
    return {waiting.turn, waiting.lock};
}

// Why this start goes no further: a line and the person's text on the standard error and, unless
// `quiet` (a test drives the program), the text in a dialog.
void say_not_started(const std::string& product, const fs::path& database, const DatabaseLock& lock, bool quiet) {
    const std::string text = lock_refusal_text(lock, product);
    g_printerr("%s: %s\n%s\n", product.c_str(), lock_refusal_line(lock, database).c_str(), text.c_str());
    if (quiet) return;
    show_start_refusal(product, text,
                       lock.outcome == DatabaseLock::Outcome::held_elsewhere ? GTK_MESSAGE_INFO : GTK_MESSAGE_ERROR);
}

void say_shown_elsewhere(const std::string& product, const fs::path& database) {
    g_printerr("%s: %s is already open in another window, brought to the front\n", product.c_str(), database.c_str());
}

}  // namespace

bool take_club_file(const AppConfiguration& config, const fs::path& database, bool quiet) {
    const DatabaseLock lock = hold_database_lock(database);
    if (lock.outcome == DatabaseLock::Outcome::held) return true;
    const std::string product(config.product_name);
    // A lock file that cannot be used tells nothing of another program: the start stops.
    if (lock.outcome == DatabaseLock::Outcome::unusable) {
        say_not_started(product, database, lock, quiet);
        return false;
    }
    if (bring_running_window_forward(database)) {
        say_shown_elsewhere(product, database);
        return false;
    }
    g_printerr("%s: %s is still held by a program that is closing; waiting for it\n", product.c_str(), database.c_str());
    const auto [turn, last] = wait_for_closing_program(product, database, lock);
    switch (turn) {
    case Turn::ours:
        return true;
    case Turn::shown_elsewhere:
        say_shown_elsewhere(product, database);
        return false;
    case Turn::refused:
    case Turn::waiting:
    default:
        say_not_started(product, database, last, quiet);
        return false;
    }
}

}  // namespace zarvo::shell
