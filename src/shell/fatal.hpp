// The texts with which start-up ends the program. Nothing is shown to the user: the
// desktop program has no console, so these lines are for whoever runs it from a shell.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zarvo {

// The status of a program that stops on a fault of its own start-up.
inline constexpr int fatal_exit_status = 101;

[[noreturn]] inline void fatal_stop(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(fatal_exit_status);
}

[[noreturn]] inline void fatal_setup_failure(const std::string& error_text) {
    fatal_stop("Failed to setup app: error encountered during setup hook: " + error_text);
}

}  // namespace zarvo
