#include "shell/running_window.hpp"

#include <glib-unix.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace zarvo::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view shown_answer = "shown\n";
// A program busy for a moment answers late; one silent this long is closing, or hung.
constexpr int answer_wait_ms = 3000;

// FNV-1a: the same name from every build of the program, so that an older program that runs is
// found by a newer one.
std::uint64_t stable_hash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : text) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

struct SocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

// In the abstract namespace: nothing on disk to be left behind, and gone with the process
// however it ends. One file reached by two paths (a link) is one name.
SocketAddress address_for(const fs::path& database) {
    std::error_code failed;
    fs::path file = fs::weakly_canonical(database, failed);
    if (failed) file = fs::absolute(database, failed);
    char name[64];
    const int length = std::snprintf(name, sizeof name, "zarvo-window-%u-%016llx", static_cast<unsigned>(::getuid()),
                                     static_cast<unsigned long long>(stable_hash(file.string())));
    SocketAddress socket;
    socket.address.sun_family = AF_UNIX;
    // The leading zero byte puts the name in the abstract namespace.
    std::memcpy(socket.address.sun_path + 1, name, static_cast<std::size_t>(length));
    socket.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(length));
    return socket;
}

// The name is no secret: only the same user's programs are answered.
bool same_user(int caller) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(caller, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

}  // namespace

struct WindowCalls {
    int socket = -1;
    guint source = 0;
    std::function<void()> bring_forward;
};

namespace {

gboolean answer_call(gint listening, GIOCondition, gpointer data) {
    auto* calls = static_cast<WindowCalls*>(data);
    const int caller = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (caller < 0) return G_SOURCE_CONTINUE;
    if (same_user(caller)) {
        calls->bring_forward();
        (void)::send(caller, shown_answer.data(), shown_answer.size(), MSG_NOSIGNAL);
    }
    ::close(caller);
    return G_SOURCE_CONTINUE;
}

// The answer, or nothing after answer_wait_ms.
bool read_shown_answer(int connected) {
    pollfd waiting{connected, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&waiting, 1, answer_wait_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready != 1) return false;
    char answer[16];
    const ssize_t got = ::recv(connected, answer, sizeof answer, 0);
    return got >= static_cast<ssize_t>(shown_answer.size()) &&
           std::string_view(answer, shown_answer.size()) == shown_answer;
}

}  // namespace

WindowCalls* answer_window_calls(const fs::path& database, std::function<void()> bring_forward) {
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening < 0) return nullptr;
    const SocketAddress address = address_for(database);
    if (::bind(listening, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0 ||
        ::listen(listening, 4) != 0) {
        ::close(listening);
        return nullptr;
    }
    auto* calls = new WindowCalls{listening, 0, std::move(bring_forward)};
    calls->source = g_unix_fd_add(listening, G_IO_IN, answer_call, calls);
    return calls;
}

void stop_answering_window_calls(WindowCalls* calls) {
    if (!calls) return;
    g_source_remove(calls->source);
    ::close(calls->socket);
    delete calls;
}

bool bring_running_window_forward(const fs::path& database) {
    const int connected = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connected < 0) return false;
    const SocketAddress address = address_for(database);
    const bool shown = ::connect(connected, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0 &&
                       read_shown_answer(connected);
    ::close(connected);
    return shown;
}

}  // namespace zarvo::shell
