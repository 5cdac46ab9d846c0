// Handing WhatsApp, web, e-mail and phone links to the system's link handler.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/auth_helpers.hpp"
#include "support/scoped_state.hpp"
#include "support/test_app.hpp"
#include "system/external_links.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> launched;

Result<void> record_link(const std::string& link) {
    launched.push_back(link);
    return done;
}

Result<void> refuse_to_start(const std::string&) { return fail("No such file or directory (os error 2)"); }

// This process's children that have ended and were never reaped (zombies). Read from /proc, not
// by waiting: a wait would reap a child of another part of the process.
int ended_children_left() {
    int left = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat_file(entry.path() / "stat");
        std::string stat;
        if (!std::getline(stat_file, stat)) continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == ::getpid() && state == 'Z') ++left;
    }
    return left;
}

// Puts a recording launcher in place for one test and the previous one back afterwards.
class RecordedLinks : public ::testing::Test {
protected:
    void SetUp() override {
        launched.clear();
        previous_ = set_link_launcher(record_link);
    }
    void TearDown() override { set_link_launcher(previous_); }

private:
    LinkLauncher previous_ = nullptr;
};

TEST_F(RecordedLinks, TheFiveLinkKindsPassUnchangedAndEverythingElseIsRefused) {
    testing::TestApp app;
    const std::string token = testing::sign_in_with_keys(app, testing::sign_in_admin(app), {});

    const std::vector<std::string> allowed = {
        "https://wa.me/201001234567?text=Hello%20there",
        "https://web.whatsapp.com/send?phone=201001234567&text=Hi there",
        "http://",
        "whatsapp://send?phone=201001234567",
        "mailto:owner@club.test",
        "tel:+201001234567",
    };
    for (const std::string& url : allowed) {
        EXPECT_TRUE(app.ok("open_external", {{"token", token}, {"url", url}}).is_null()) << url;
    }
    EXPECT_EQ(launched, allowed);

    const std::vector<std::string> refused = {
        "HTTPS://wa.me/20100",
        "ftp://files.club.test",
        "javascript:alert(1)",
        "file:///etc/passwd",
        "tel",
        " https://wa.me/20100",
        "",
        "https://wa.me/20100?text=\"quoted\"",
        "https://wa.me/20100\n",
        "https://wa.me/20100\r--flag",
        "https://wa.me/20100\t",
        std::string("https://wa.me/20100\0x", 21),
        "https://wa.me/20100\x1b[2J",
        "https://wa.me/20100\x7f",
        "https://wa.me/20100\xC2\x85",
    };
    for (const std::string& url : refused) {
        EXPECT_EQ(app.error("open_external", {{"token", token}, {"url", url}}), "Link not allowed") << url;
    }
    EXPECT_EQ(launched.size(), allowed.size());
    EXPECT_EQ(app.error("open_external", {{"token", "expired"}, {"url", "https://x"}}), "SESSION_INVALID");
}

TEST_F(RecordedLinks, AHandlerThatCannotStartReportsTheSystemsMessage) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    set_link_launcher(refuse_to_start);
    EXPECT_EQ(app.error("open_external", {{"token", token}, {"url", "https://x"}}),
              "No such file or directory (os error 2)");
}

// Runs with PATH pointing at a folder of our own for the length of one test.
class HandlerOnPath : public ::testing::Test {
protected:

    // An xdg-open of our own: a shell script of the given lines (PATH holds only this folder).
    void install_handler(const std::string& lines) {
        {
            std::ofstream script(folder_.path() / "xdg-open");
            script << "#!/bin/sh\n" << lines << "\n";
        }
        fs::permissions(folder_.path() / "xdg-open", fs::perms::owner_all);
    }

    testing::TempDir folder_;

private:
    testing::ScopedVariable path_{"PATH", folder_.path().string()};
};

TEST_F(HandlerOnPath, TheLinkReachesTheHandlerAsOneArgumentWithNoShellAndNoZombie) {
    const fs::path seen = folder_.path() / "seen";
    install_handler("printf '%s|%s' \"$#\" \"$1\" > '" + seen.string() + ".part'\n/bin/mv '" + seen.string() + ".part' '" +
                    seen.string() + "'");

    const std::string link = "https://wa.me/20100?text=a b;touch pwned $(id) `id` 'x'";
    ASSERT_TRUE(launch_with_system_handler(link));

    for (int i = 0; i < 500 && !fs::exists(seen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(seen);
    std::stringstream received;
    received << in.rdbuf();
    EXPECT_EQ(received.str(), "1|" + link);
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));

    // The handler was handed to init, and what started it was reaped.
    EXPECT_EQ(ended_children_left(), 0);
}

TEST_F(HandlerOnPath, AMissingHandlerIsReportedWithTheSystemsMessage) {
    const auto result = launch_with_system_handler("https://wa.me/20100");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
}

TEST_F(HandlerOnPath, TheHandlersExitSaysWhetherTheLinkOpened) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    struct Case {
        int exit_code;
        std::string english;  // empty: the link opened
        std::string arabic;
    };
    const std::vector<Case> cases = {
        {0, "", ""},
        // Worded by the page, which tells it from a program that is there and failed.
        {3, "NO_LINK_HANDLER", "NO_LINK_HANDLER"},
        {4, "The program for this link failed to open it", "البرنامج اللي بيفتح الرابط ده فشل يفتحه"},
        {2, "The link could not be opened (the link handler ended with code 2)",
         "الرابط ماتفتحش (برنامج فتح الروابط خرج بكود 2)"},
    };
    for (const Case& c : cases) {
        install_handler("exit " + std::to_string(c.exit_code));
        for (const bool english : {true, false}) {
            const testing::ScopedLanguage language(english);
            const auto reply = app.call("open_external", {{"token", token}, {"url", "whatsapp://send?phone=2010"}});
            if (c.english.empty()) {
                EXPECT_TRUE(reply.ok) << reply.error;
            } else {
                EXPECT_EQ(reply.error, english ? c.english : c.arabic) << "exit " << c.exit_code;
            }
        }
    }
    // Every handler was reaped on the way.
    EXPECT_EQ(ended_children_left(), 0);
}

TEST_F(HandlerOnPath, AHandlerStillRunningAfterTwoSecondsCountsAsOpenedHoldsNoLockAndIsReapedLater) {
    testing::TestApp app;
    const std::string token = testing::sign_in_admin(app);
    const fs::path pid_file = folder_.path() / "pid";
    // A browser started in the foreground: xdg-open stays until it is closed.
    install_handler("echo $$ > '" + pid_file.string() + ".part'\n/bin/mv '" + pid_file.string() + ".part' '" +
                    pid_file.string() + "'\nexec /bin/sleep 10");

    const auto started = std::chrono::steady_clock::now();
    auto opening = std::async(std::launch::async, [&] {
        return app.call("open_external", {{"token", token}, {"url", "https://web.whatsapp.com/send?phone=2010"}});
    });
    for (int i = 0; i < 500 && !fs::exists(pid_file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(pid_file));
    pid_t handler = 0;
    std::ifstream(pid_file) >> handler;
    ASSERT_GT(handler, 0);

    // Another desk's write goes through while the handler is waited for.
    app.ok("set_qr_card_fee", {{"token", token}, {"fee", 25}});
    EXPECT_EQ(opening.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
        << "the write waited for the handler";

    const auto reply = opening.get();
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(reply.ok) << reply.error;
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(6));

    // Closed later, the handler is reaped: no zombie is left (a zombie still answers kill 0).
    ASSERT_EQ(::kill(handler, SIGTERM), 0);
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = ::kill(handler, 0) != 0 && errno == ESRCH;
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace zarvo
