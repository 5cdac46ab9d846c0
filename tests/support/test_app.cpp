/*
 * Opens an application state on a database file and turns each command's answer into a Reply.
 * Arguments reach dispatch_command as JSON, and its bytes come back parsed on success or as plain
 * error text; ok() and error() add an expectation to call(). The state is declared after the
 * temporary folder, so it is destroyed before the folder is removed.
 */
#include "support/test_app.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "commands/command_table.hpp"
#include "system/startup.hpp"

namespace zarvo::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zarvo-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern then holds the
    // real name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

TestApp::TestApp() : dir_(std::make_unique<TempDir>()) {
    auto opened = open_app_state(dir_->path() / "zarvo.db");
    if (!opened) throw std::runtime_error("start-up failed: " + opened.error());
    state_ = std::move(opened.value());
}

TestApp::TestApp(const fs::path& db_path) : dir_(std::make_unique<TempDir>()) {
    auto opened = open_app_state(db_path);
    if (!opened) throw std::runtime_error("start-up failed: " + opened.error());
    state_ = std::move(opened.value());
}

Reply TestApp::call(std::string_view command, const Json& arguments) {
    const auto reply = dispatch_command(*state_, command, Payload{&arguments});
    if (!reply) return Reply{false, Json(), command_not_found_text(command)};
    if (!reply->ok) return Reply{false, Json(), std::string(reply->body.data(), reply->body.size())};
    return Reply{true, Json::parse(reply->body), {}};
}

Reply TestApp::call(std::string_view command, std::string_view arguments_json) {
    return call(command, Json::parse(arguments_json));
}

Json TestApp::ok(std::string_view command, const Json& arguments) {
    Reply reply = call(command, arguments);
    // EXPECT lets the test run on, so after a failure the caller gets a null value.
    EXPECT_TRUE(reply.ok) << command << " failed: " << reply.error;
    return reply.value;
}

std::string TestApp::error(std::string_view command, const Json& arguments) {
    Reply reply = call(command, arguments);
    EXPECT_FALSE(reply.ok) << command << " succeeded with " << reply.value.dump();
    return reply.error;
}

}  // namespace zarvo::testing
