// The local socket through which a second start on a club file reaches the program that has the
// file (running_window.hpp). It is a file in a folder that only this user may enter, so no other
// account can take its name or answer in the program's place; and a caller takes an answer only
// from a program of its own account, and waits for it a bounded time.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "system/result.hpp"

namespace zarvo::shell {

// Where the socket for `database` lies: in the user's runtime folder ($XDG_RUNTIME_DIR) when it
// is a folder of this user's that no one else may enter; otherwise in the program's own folder,
// "run" in the per-user data folder (or /tmp/zarvo-<uid> without one), made so when missing.
// The socket is named after the club file (one file reached by two paths is one name). The
// error says why there is no private place.
Result<std::filesystem::path> window_socket_path(const std::filesystem::path& database);

// Listens at `socket` (non-blocking). A socket file already there is one a program on the same
// file left when it ended: the caller holds the club file, so no program answers there, and the
// file is replaced. The error names the socket and the system's reason.
Result<int> listen_for_window_calls(const std::filesystem::path& socket);

// Takes one waiting call: a call from a program of this user's runs `bring_forward` and is
// answered that the window is shown; any other is closed unanswered.
void answer_window_call(int listening, const std::function<void()>& bring_forward);

// Calls the program listening at `socket`: true once it has answered that its window is shown.
// A program of another account is not asked; connecting and the answer together take at most
// `wait`.
bool call_running_window(const std::filesystem::path& socket, std::chrono::milliseconds wait);

}  // namespace zarvo::shell
