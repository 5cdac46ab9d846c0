// Handing WhatsApp, web, e-mail and phone links to the system's link handler.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"
#include "system/external_links.hpp"

namespace zarvo {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> launched;

Result<void> record_link(const std::string& link) {
    launched.push_back(link);
    return done;
}

Result<void> refuse_to_start(const std::string&) { return fail("No such file or directory (os error 2)"); }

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
    void SetUp() override {
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        ::setenv("PATH", folder_.path().c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

    testing::TempDir folder_;

private:
    std::string saved_path_;
};

TEST_F(HandlerOnPath, TheLinkReachesTheHandlerAsOneArgumentWithNoShellAndNoZombie) {
    const fs::path seen = folder_.path() / "seen";
    {
        std::ofstream script(folder_.path() / "xdg-open");
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << seen.string() << ".part'\n/bin/mv '" << seen.string()
               << ".part' '" << seen.string() << "'\n";
    }
    fs::permissions(folder_.path() / "xdg-open", fs::perms::owner_all);

    const std::string link = "https://wa.me/20100?text=a b;touch pwned $(id) `id` 'x'";
    ASSERT_TRUE(launch_with_system_handler(link));

    for (int i = 0; i < 500 && !fs::exists(seen); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(seen);
    std::stringstream received;
    received << in.rdbuf();
    EXPECT_EQ(received.str(), "1|" + link);
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));

    // The handler was handed to init: this process has no child left to reap.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(HandlerOnPath, AMissingHandlerIsReportedWithTheSystemsMessage) {
    const auto result = launch_with_system_handler("https://wa.me/20100");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace zarvo
