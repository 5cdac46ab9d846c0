#include "shell/window_socket.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include "system/startup.hpp"

namespace zarvo::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view shown_answer = "shown\n";
using Clock = std::chrono::steady_clock;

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

std::string socket_name(const fs::path& database) {
    std::error_code failed;
    fs::path file = fs::weakly_canonical(database, failed);
    if (failed) file = fs::absolute(database, failed);
    char name[40];
    std::snprintf(name, sizeof name, "zarvo-window-%016llx",
                  static_cast<unsigned long long>(stable_hash(file.string())));
    return name;
}

Error failure_at(const std::string& what, const fs::path& path) {
    return fail(what + " " + path.string() + ": " + std::strerror(errno));
}

// A folder only this user may enter: theirs, not a link, with no access for anyone else.
bool is_private_folder(const struct stat& folder) {
    return S_ISDIR(folder.st_mode) && folder.st_uid == ::getuid() && (folder.st_mode & 0777) == 0700;
}

std::optional<fs::path> runtime_folder() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    struct stat seen {};
    if (!folder || folder[0] != '/' || ::stat(folder, &seen) != 0 || !is_private_folder(seen)) return std::nullopt;
    return fs::path(folder);
}

// The program's own folder, made private when it is new. One that exists is taken only when it
// is this user's and not a link; left open to others (by hand), it is closed again.
Result<fs::path> own_folder() {
    const std::optional<fs::path> data = user_data_folder();
    const fs::path folder = data ? *data / "run" : fs::path("/tmp") / ("zarvo-" + std::to_string(::getuid()));
    // With the club's file elsewhere, the per-user folder may first be made here: as private as
    // choose_database_path makes it.
    std::error_code ignored;
    fs::create_directories(folder.parent_path().parent_path(), ignored);
    ::mkdir(folder.parent_path().c_str(), 0700);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return failure_at("cannot make the folder", folder);
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (opened < 0) return failure_at("cannot open the folder", folder);
    struct stat seen {};
    const bool ours = ::fstat(opened, &seen) == 0 && seen.st_uid == ::getuid() &&
                      ((seen.st_mode & 0777) == 0700 || ::fchmod(opened, 0700) == 0);
    ::close(opened);
    if (!ours) return fail("the folder " + folder.string() + " is not this user's alone");
    return folder;
}

struct SocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

// A path too long for the address stays empty, which the system refuses.
SocketAddress address_of(const fs::path& socket) {
    SocketAddress address;
    address.address.sun_family = AF_UNIX;
    const std::string& path = socket.native();
    if (path.size() >= sizeof address.address.sun_path) return address;
    std::memcpy(address.address.sun_path, path.data(), path.size());
    address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return address;
}

bool same_user(int connected) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(connected, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

int milliseconds_until(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// True once `events` are ready on `socket`, false when the deadline passes first.
bool wait_for(int socket, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd waiting{socket, events, 0};
        const int ready = ::poll(&waiting, 1, milliseconds_until(deadline));
        if (ready == 1) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// Connected by the deadline. A program with every place in its queue taken (busy, or hung)
// refuses at once rather than making the caller wait: it is asked again until the deadline.
bool connect_by(int socket, const SocketAddress& address, Clock::time_point deadline) {
    constexpr auto ask_again_after = std::chrono::milliseconds(20);
    for (;;) {
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == EINPROGRESS) {
            int failure = 0;
            socklen_t size = sizeof failure;
            return wait_for(socket, POLLOUT, deadline) &&
                   ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &size) == 0 && failure == 0;
        }
        if (errno != EAGAIN || Clock::now() + ask_again_after >= deadline) return false;
        std::this_thread::sleep_for(ask_again_after);
    }
}

bool read_shown_answer(int connected, Clock::time_point deadline) {
    std::string answer;
    char received[16];
    while (answer.size() < shown_answer.size() && wait_for(connected, POLLIN, deadline)) {
        const ssize_t got = ::recv(connected, received, sizeof received, 0);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
        if (got > 0) answer.append(received, static_cast<std::size_t>(got));
    }
    return answer.starts_with(shown_answer);
}

}  // namespace

Result<fs::path> window_socket_path(const fs::path& database) {
    fs::path folder;
    if (const std::optional<fs::path> runtime = runtime_folder()) {
        folder = *runtime;
    } else {
        Result<fs::path> own = own_folder();
        if (!own) return own.take_error();
        folder = *own;
    }
    const fs::path socket = folder / socket_name(database);
    if (socket.native().size() >= sizeof(sockaddr_un::sun_path)) {
        return fail("the socket's path is too long for the system: " + socket.string());
    }
    return socket;
}

Result<int> listen_for_window_calls(const fs::path& socket) {
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listening < 0) return failure_at("cannot make a socket for", socket);
    const SocketAddress address = address_of(socket);
    const auto bind_socket = [&] {
        return ::bind(listening, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0;
    };
    struct stat left {};
    bool bound = bind_socket();
    if (!bound && errno == EADDRINUSE && ::lstat(socket.c_str(), &left) == 0 && S_ISSOCK(left.st_mode) &&
        ::unlink(socket.c_str()) == 0) {
        bound = bind_socket();
    }
    if (!bound || ::listen(listening, 4) != 0) {
        Error error = failure_at(bound ? "cannot listen at" : "cannot bind", socket);
        ::close(listening);
        return error;
    }
    return listening;
}

void answer_window_call(int listening, const std::function<void()>& bring_forward) {
    const int caller = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (caller < 0) return;
    if (same_user(caller)) {
        bring_forward();
        (void)::send(caller, shown_answer.data(), shown_answer.size(), MSG_NOSIGNAL);
    }
    ::close(caller);
}

bool call_running_window(const fs::path& socket, std::chrono::milliseconds wait) {
    const Clock::time_point deadline = Clock::now() + wait;
    const int connected = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (connected < 0) return false;
    const bool shown = connect_by(connected, address_of(socket), deadline) && same_user(connected) &&
                       read_shown_answer(connected, deadline);
    ::close(connected);
    return shown;
}

}  // namespace zarvo::shell
