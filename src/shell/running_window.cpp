/*
 * Both ends of the call between two starts on one club file: the running program listens on a
 * socket whose path is derived from the database's, and a second start derives the path the same
 * way and calls it. A GLib watch answers the calls, so they are served only while the main loop
 * runs. The WindowCalls record ties the watch, its callback and the stop together.
 */
#include "shell/running_window.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>

#include "app_configuration.hpp"
#include "shell/window_socket.hpp"

namespace zarvo::shell {

namespace fs = std::filesystem;

namespace {

// A program busy for a moment answers late; one silent this long is closing, or hung.
constexpr std::chrono::milliseconds answer_wait{3000};

void say_unreachable(const std::string& reason) {
    g_printerr("%s: a second start on this club file cannot reach this window: %s\n",
               std::string(app_configuration.product_name).c_str(), reason.c_str());
}

}  // namespace

struct WindowCalls {
    int socket = -1;
    fs::path path;
    guint source = 0;
    std::function<void()> bring_forward;
};

namespace {

gboolean answer_call(gint listening, GIOCondition, gpointer data) {
    auto* calls = static_cast<WindowCalls*>(data);
    answer_window_call(listening, calls->bring_forward);
    // Keeps the watch for the next call, whatever became of this one.
    return G_SOURCE_CONTINUE;
}

}  // namespace

WindowCalls* answer_window_calls(const fs::path& database, std::function<void()> bring_forward) {
    const Result<fs::path> path = window_socket_path(database);
    if (!path) {
        say_unreachable(path.error());
        return nullptr;
    }
    const Result<int> listening = listen_for_window_calls(*path);
    if (!listening) {
        say_unreachable(listening.error());
        return nullptr;
    }
    auto* calls = new WindowCalls{*listening, *path, 0, std::move(bring_forward)};
    // The watch holds a bare pointer to the record, which must therefore outlive the source.
    calls->source = g_unix_fd_add(*listening, G_IO_IN, answer_call, calls);
    return calls;
}

void stop_answering_window_calls(WindowCalls* calls) {
    if (!calls) return;
    // The source goes first: left in place, it would watch a closed descriptor and hand a deleted
    // record to answer_call.
    g_source_remove(calls->source);
    ::close(calls->socket);
    // Still this program's: the club file, held until the process ends, lets no other bind there.
    ::unlink(calls->path.c_str());
    delete calls;
}

bool bring_running_window_forward(const fs::path& database) {
    const Result<fs::path> path = window_socket_path(database);
    return path && call_running_window(*path, answer_wait);
}

}  // namespace zarvo::shell
