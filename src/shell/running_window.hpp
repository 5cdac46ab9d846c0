// The running program's window, reached by a second start on the same club file. While its
// window is up, the program that has the file answers on a local socket named after the file,
// which only the same user's programs can reach (window_socket.hpp): a call brings its window to
// the front, and the answer says it did. A program that is closing answers no more, so a second
// start can tell it from one that runs.
#pragma once

#include <filesystem>
#include <functional>

namespace zarvo::shell {

struct WindowCalls;

// Answers calls for `database` from now on, each with `bring_forward`, on the window's thread;
// the caller holds the club file. Nothing (nullptr) when the socket cannot be made: the program
// runs without it and says why on standard error.
WindowCalls* answer_window_calls(const std::filesystem::path& database, std::function<void()> bring_forward);

// Answers no more. Safe with nullptr.
void stop_answering_window_calls(WindowCalls* calls);

// Asks the program that has `database` to bring its window to the front: true once it has said
// it did, false when nothing of this user's answers within a few seconds (no program, or one that
// is closing).
bool bring_running_window_forward(const std::filesystem::path& database);

}  // namespace zarvo::shell
