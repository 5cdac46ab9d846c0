#include "system/external_links.hpp"

#include <errno.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "auth/session.hpp"
#include "system/backup.hpp"
#include "system/commands.hpp"
#include "system/text.hpp"

extern char** environ;

namespace zarvo {

namespace {

LinkLauncher current_launcher = launch_with_system_handler;

constexpr std::array<std::string_view, 5> allowed_prefixes = {"https://", "http://", "whatsapp://", "mailto:", "tel:"};

// A control character could smuggle a second line or a terminal escape to the handler.
bool has_control_character(std::string_view link) {
    for (std::size_t i = 0; i < link.size(); ++i) {
        const auto byte = static_cast<unsigned char>(link[i]);
        if (byte < 0x20 || byte == 0x7F) return true;
        // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F in UTF-8.
        if (byte == 0xC2 && i + 1 < link.size()) {
            const auto next = static_cast<unsigned char>(link[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return true;
        }
    }
    return false;
}

Result<void> os_failure(int error_number) { return fail(io_error_text(std::error_code(error_number, std::generic_category()))); }

// Looks the program up in PATH before forking, so the child has nothing left to do but
// system calls that are safe after fork in a program with threads.
std::string find_program(std::string_view name) {
    const char* path_variable = std::getenv("PATH");
    const std::string_view search = path_variable && *path_variable ? path_variable : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= search.size()) {
        const std::size_t end = std::min(search.find(':', start), search.size());
        const std::string_view folder = end > start ? search.substr(start, end - start) : std::string_view(".");
        std::string candidate;
        candidate.reserve(folder.size() + 1 + name.size());
        candidate.append(folder).append("/").append(name);
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

void report_errno_and_exit(int pipe_fd, int error_number) {
    [[maybe_unused]] const ssize_t written = ::write(pipe_fd, &error_number, sizeof error_number);
    ::_exit(127);
}

// Long enough for xdg-open to find out that nothing on the computer takes the link, and short
// enough that the desk is not left waiting: a browser it has to start keeps it running for the
// browser's whole life.
constexpr std::chrono::milliseconds verdict_wait{2000};
constexpr std::chrono::milliseconds verdict_step{10};

// xdg-open's own exit codes: 3, no program handles this kind of link; 4, the program failed.
Result<void> handler_verdict(int status) {
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 0) return done;
    if (code == 3) return fail(std::string(no_link_handler));
    if (code == 4) {
        return fail(pick_text("البرنامج اللي بيفتح الرابط ده فشل يفتحه", "The program for this link failed to open it"));
    }
    const std::string number = std::to_string(code);
    return fail(pick_text("الرابط ماتفتحش (برنامج فتح الروابط خرج بكود " + number + ")",
                          "The link could not be opened (the link handler ended with code " + number + ")"));
}

// A handler still running is reaped by a thread of its own when it ends, so it never stays a
// zombie; a thread that cannot be started leaves it to be reaped with the program's end.
void reap_later(pid_t handler) {
    try {
        std::thread([handler] {
            int status = 0;
            while (::waitpid(handler, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
    }
}

}  // namespace

LinkLauncher set_link_launcher(LinkLauncher launcher) {
    const LinkLauncher previous = current_launcher;
    current_launcher = launcher ? launcher : launch_with_system_handler;
    return previous;
}

bool is_allowed_link(std::string_view link) {
    bool allowed_scheme = false;
    for (const std::string_view prefix : allowed_prefixes) allowed_scheme = allowed_scheme || link.starts_with(prefix);
    return allowed_scheme && link.find('"') == std::string_view::npos && !has_control_character(link);
}

Result<void> launch_with_system_handler(const std::string& link) {
    const std::string program = find_program("xdg-open");
    if (program.empty()) return os_failure(ENOENT);

    char program_name[] = "xdg-open";
    char* const arguments[] = {program_name, const_cast<char*>(link.c_str()), nullptr};
    // The handler starts with every signal let through and SIGPIPE as the system sets it,
    // whatever this program's threads block or ignore.
    sigset_t no_signals;
    ::sigemptyset(&no_signals);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigemptyset(&default_action.sa_mask);

    // The handler's start is reported through this pipe: it closes unread when the exec
    // succeeds, and carries errno when it does not.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return os_failure(errno);

    const pid_t handler = ::fork();
    if (handler < 0) {
        const int error_number = errno;
        ::close(report[0]);
        ::close(report[1]);
        return os_failure(error_number);
    }
    if (handler == 0) {
        // Only calls that are safe after fork in a program with threads from here on.
        ::setsid();
        ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);
        ::sigaction(SIGPIPE, &default_action, nullptr);
        // A browser started from here may live long after this program: it takes none of its files.
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
        ::execve(program.c_str(), arguments, environ);
        report_errno_and_exit(report[1], errno);
    }

    ::close(report[1]);
    int error_number = 0;
    ssize_t received;
    do {
        received = ::read(report[0], &error_number, sizeof error_number);
    } while (received < 0 && errno == EINTR);
    ::close(report[0]);

    int status = 0;
    if (received == static_cast<ssize_t>(sizeof error_number)) {
        while (::waitpid(handler, &status, 0) < 0 && errno == EINTR) {
        }
        return os_failure(error_number);
    }

    // Whether the link opened is only known from the handler's exit: waited for on this thread
    // (the caller holds no lock by now), up to the verdict time.
    const auto deadline = std::chrono::steady_clock::now() + verdict_wait;
    while (true) {
        const pid_t ended = ::waitpid(handler, &status, WNOHANG);
        if (ended == handler) return handler_verdict(status);
        if (ended < 0 && errno != EINTR) return done;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(verdict_step);
    }
    reap_later(handler);
    return done;
}

Result<void> open_url(const std::string& link) { return current_launcher(link); }

Result<void> open_external(AppState& state, const std::string& token, const std::string& url) {
    {
        auto session = require_session(state, token);
        if (!session) return session.take_error();
    }
    // The session's lock is given back first: the handler is waited for, up to two seconds, and
    // no other desk may wait behind it meanwhile.
    if (!is_allowed_link(url)) return fail(pick_text("رابط غير مسموح", "Link not allowed"));
    return open_url(url);
}

}  // namespace zarvo
