// The texts with which start-up ends the program, on the standard error: for whoever runs it
// from a shell, and for the tests. A start that fails on the club's file also tells the person:
// its text in both languages follows its line here, and the desktop program shows that text in
// a dialog before it ends (see start_refusal.hpp); the other faults of start-up are the
// installation's, and are written here only.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "system/start_failure.hpp"

namespace zarvo {

// The status of a program that stops on a fault of its own start-up.
inline constexpr int fatal_exit_status = 101;

inline void write_fatal_message(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
}

[[noreturn]] inline void fatal_stop(const std::string& message) {
    write_fatal_message(message);
    std::_Exit(fatal_exit_status);
}

// The setup failure's line, then what the person is told of it.
inline std::string setup_failure_message(const StartFailure& failure, std::string_view product) {
    return "Failed to setup app: error encountered during setup hook: " + start_failure_line(failure) + "\n" +
           start_failure_text(failure, product);
}

[[noreturn]] inline void fatal_setup_failure(const StartFailure& failure, std::string_view product) {
    fatal_stop(setup_failure_message(failure, product));
}

}  // namespace zarvo
