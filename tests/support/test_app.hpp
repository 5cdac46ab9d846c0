// Drives commands by name with JSON, as a screen would, on a fresh temporary database.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"

namespace zarvo::testing {

// The answer of one call: the result as JSON, or the error text.
struct Reply {
    bool ok = false;
    Json value;         // when ok
    std::string error;  // when not ok
};

// A temporary folder removed when the object ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class TestApp {
public:
    // Starts the system on a new database file in its own temporary folder.
    TestApp();
    // Starts the system on an existing file (for upgrade tests); the folder is kept by the caller.
    explicit TestApp(const std::filesystem::path& db_path);

    // Calls a command with its arguments written as JSON text ("{}" when empty).
    Reply call(std::string_view command, std::string_view arguments_json = "{}");
    Reply call(std::string_view command, const Json& arguments);

    // Calls and expects success; fails the test with the error text otherwise.
    Json ok(std::string_view command, const Json& arguments = Json::object());
    // Calls and expects failure; returns the error text.
    std::string error(std::string_view command, const Json& arguments = Json::object());

    AppState& state() { return *state_; }
    Database& db() { return state_->db; }
    const std::filesystem::path& folder() const { return dir_->path(); }

private:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<AppState> state_;
};

}  // namespace zarvo::testing
