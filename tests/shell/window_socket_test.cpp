// The socket through which a second start reaches the program that has the club file: in a folder
// only this user may enter, answered only to this user, and never waited on without end.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/window_socket.hpp"
#include "support/scoped_state.hpp"
#include "support/test_app.hpp"

namespace zarvo::shell {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::ScopedVariable;
using testing::TempDir;

constexpr uid_t another_account = 65534;
constexpr milliseconds short_wait{300};

struct stat file_status(const fs::path& path) {
    struct stat seen {};
    EXPECT_EQ(::lstat(path.c_str(), &seen), 0) << path;
    return seen;
}

// A socket at `path` that takes calls into its queue and never answers them.
int deaf_listener(const fs::path& path, int queue) {
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    EXPECT_EQ(::listen(listening, queue), 0);
    return listening;
}

// Answers the calls that come to `listening` until `stop`, as the program's window does.
class AnsweringWindow {
public:
    explicit AnsweringWindow(int listening)
        : thread_([this, listening] {
              while (!stop_) {
                  pollfd waiting{listening, POLLIN, 0};
                  if (::poll(&waiting, 1, 50) == 1) answer_window_call(listening, [this] { ++brought_forward_; });
              }
          }) {}
    ~AnsweringWindow() {
        stop_ = true;
        thread_.join();
    }
    int brought_forward() const { return brought_forward_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> brought_forward_{0};
    std::thread thread_;
};

// Runs with a runtime folder and a data folder of its own, both put back afterwards.
class WindowSocketPlace : public ::testing::Test {
protected:
    void runtime_folder(const std::optional<fs::path>& folder) {
        runtime_.reset();
        runtime_.emplace("XDG_RUNTIME_DIR", folder ? std::optional<std::string>(folder->string()) : std::nullopt);
    }
    fs::path own_folder() const { return dir_.path() / "data" / "com.lorvexa.app" / "run"; }
    fs::path database() const { return dir_.path() / "zarvo.db"; }

    TempDir dir_;
    ScopedVariable data_home_{"XDG_DATA_HOME", (dir_.path() / "data").string()};
    std::optional<ScopedVariable> runtime_;
};

TEST_F(WindowSocketPlace, TheSocketLiesInAFolderOnlyThisUserMayEnter) {
    struct Case {
        const char* what;
        std::optional<std::string> runtime;  // made with the mode below, under the test's folder
        mode_t runtime_mode;
        bool in_runtime_folder;
    };
    const Case cases[] = {
        {"the user's private runtime folder", "runtime", 0700, true},
        {"a runtime folder others may enter", "open-runtime", 0755, false},
        {"a runtime folder others may write in", "shared-runtime", 01777, false},
        {"no runtime folder", std::nullopt, 0, false},
        {"a runtime folder that is not there", "missing", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<fs::path> runtime;
        if (c.runtime) {
            runtime = dir_.path() / *c.runtime;
            if (c.runtime_mode != 0) {
                fs::create_directories(*runtime);
                ::chmod(runtime->c_str(), c.runtime_mode);
            }
        }
        runtime_folder(runtime);
        const Result<fs::path> socket = window_socket_path(database());
        ASSERT_TRUE(socket) << socket.error();
        const fs::path folder = c.in_runtime_folder ? *runtime : own_folder();
        EXPECT_EQ(socket->parent_path(), folder);
        EXPECT_TRUE(socket->filename().string().starts_with("zarvo-window-")) << *socket;
        for (const fs::path& made : {folder, folder.parent_path()}) {
            const struct stat seen = file_status(made);
            EXPECT_TRUE(S_ISDIR(seen.st_mode)) << made;
            EXPECT_EQ(seen.st_mode & 0777, 0700u) << made;
            EXPECT_EQ(seen.st_uid, ::getuid()) << made;
        }
    }
}

TEST_F(WindowSocketPlace, OneFileByTwoPathsIsOneSocketAndTwoFilesAreTwo) {
    runtime_folder(std::nullopt);
    { std::ofstream(database()) << ""; }
    fs::create_directory_symlink(dir_.path(), dir_.path() / "linked");
    const Result<fs::path> direct = window_socket_path(database());
    const Result<fs::path> linked = window_socket_path(dir_.path() / "linked" / "zarvo.db");
    const Result<fs::path> other = window_socket_path(dir_.path() / "other.db");
    ASSERT_TRUE(direct && linked && other);
    EXPECT_EQ(*direct, *linked);
    EXPECT_NE(*direct, *other);
}

TEST_F(WindowSocketPlace, TheProgramsOwnFolderIsClosedToOthersAndNeverALink) {
    runtime_folder(std::nullopt);
    fs::create_directories(own_folder());
    ::chmod(own_folder().c_str(), 0755);
    ASSERT_TRUE(window_socket_path(database()));
    EXPECT_EQ(file_status(own_folder()).st_mode & 0777, 0700u) << "a folder left open is closed again";

    // A link in its place, even to a private folder, is no place for the socket.
    fs::remove(own_folder());
    fs::create_directories(dir_.path() / "elsewhere");
    ::chmod((dir_.path() / "elsewhere").c_str(), 0700);
    fs::create_directory_symlink(dir_.path() / "elsewhere", own_folder());
    const Result<fs::path> through_link = window_socket_path(database());
    ASSERT_FALSE(through_link);
    EXPECT_NE(through_link.error().find(own_folder().string()), std::string::npos) << through_link.error();

    // Nor is a folder of another account's.
    if (::getuid() != 0) return;
    fs::remove(own_folder());
    fs::create_directories(own_folder());
    ::chmod(own_folder().c_str(), 0700);
    ASSERT_EQ(::chown(own_folder().c_str(), another_account, another_account), 0);
    const Result<fs::path> theirs = window_socket_path(database());
    ASSERT_FALSE(theirs);
    EXPECT_EQ(theirs.error(), "the folder " + own_folder().string() + " is not this user's alone");
}

class WindowCall : public ::testing::Test {
protected:
    TempDir dir_;
    fs::path socket_ = dir_.path() / "zarvo-window-test";
};

TEST_F(WindowCall, TheRunningWindowIsBroughtForwardAndALeftSocketFileIsReplaced) {
    // A program killed on this file left its socket file behind.
    ::close(deaf_listener(socket_, 1));
    ASSERT_TRUE(S_ISSOCK(file_status(socket_).st_mode));
    EXPECT_FALSE(call_running_window(socket_, short_wait)) << "nothing answers at a left socket file";

    const Result<int> listening = listen_for_window_calls(socket_);
    ASSERT_TRUE(listening) << listening.error();
    {
        AnsweringWindow window(*listening);
        EXPECT_TRUE(call_running_window(socket_, milliseconds(30'000)));
        EXPECT_EQ(window.brought_forward(), 1);
    }
    ::close(*listening);
}

TEST_F(WindowCall, ABindThatFailsSaysWhereAndWhy) {
    fs::create_directory(socket_);
    const Result<int> listening = listen_for_window_calls(socket_);
    ASSERT_FALSE(listening);
    EXPECT_EQ(listening.error(), "cannot bind " + socket_.string() + ": Address already in use");
}

TEST_F(WindowCall, AProgramThatNeverAnswersIsWaitedForABoundedTime) {
    // Its queue has room: the call is taken in and never answered.
    const int listening = deaf_listener(socket_, 4);
    EXPECT_FALSE(call_running_window(socket_, short_wait));
    // Its queue is full: the system turns further calls away at once.
    std::vector<int> queued;
    for (;;) {
        const int caller = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket_.c_str());
        const bool taken = ::connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        queued.push_back(caller);
        if (!taken) break;
        ASSERT_LT(queued.size(), 64u) << "the queue never filled";
    }
    EXPECT_FALSE(call_running_window(socket_, short_wait));
    for (const int caller : queued) ::close(caller);
    ::close(listening);
}

// Another account may not make the socket in this user's folder, and one that answers where this
// user's program would (a folder open to all, as /tmp) is not believed. Tests run as root, which
// can become another account; as anyone else there is none to become.
TEST_F(WindowCall, AnotherAccountCanNeitherTakeTheSocketNorAnswerForTheWindow) {
    if (::getuid() != 0) GTEST_SKIP() << "only root can run a program as another account";
    TempDir home;
    const ScopedVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedVariable data_home("XDG_DATA_HOME", (home.path() / "data").string());
    const Result<fs::path> own_socket = window_socket_path(home.path() / "zarvo.db");
    ASSERT_TRUE(own_socket) << own_socket.error();
    ::chmod(dir_.path().c_str(), 01777);

    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    const pid_t squatter = ::fork();
    ASSERT_GE(squatter, 0);
    if (squatter == 0) {
        ::close(told[0]);
        if (::setgid(another_account) != 0 || ::setuid(another_account) != 0) ::_exit(2);
        const char took_own = listen_for_window_calls(*own_socket) ? 'y' : 'n';
        const Result<int> listening = listen_for_window_calls(socket_);
        const char ready = listening ? took_own : 'x';
        (void)!::write(told[1], &ready, 1);
        if (!listening) ::_exit(3);
        // Answers "shown" to whoever calls, twice, as the squatter would.
        for (int call = 0; call < 2; ++call) {
            pollfd waiting{*listening, POLLIN, 0};
            if (::poll(&waiting, 1, 60'000) != 1) ::_exit(4);
            const int caller = ::accept(*listening, nullptr, nullptr);
            (void)!::send(caller, "shown\n", 6, MSG_NOSIGNAL);
            ::close(caller);
        }
        ::_exit(0);
    }
    ::close(told[1]);
    char ready = 0;
    ASSERT_EQ(::read(told[0], &ready, 1), 1);
    ::close(told[0]);
    EXPECT_EQ(ready, 'n') << "another account made the socket in this user's folder";

    if (ready != 'x') {
        // It does answer "shown" to a caller that takes anyone's word...
        const int caller = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket_.c_str());
        ASSERT_EQ(::connect(caller, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        char answer[8] = {};
        EXPECT_EQ(::recv(caller, answer, sizeof answer, MSG_WAITALL), 6);
        EXPECT_STREQ(answer, "shown\n");
        ::close(caller);
        // ...but not to the second start of this user's.
        EXPECT_FALSE(call_running_window(socket_, milliseconds(30'000)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(squatter, &status, 0), squatter);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace zarvo::shell
