// With ZARVO_REPORT_STARTUP=1 the program writes a line to standard error at each step of its
// start ("zarvo-startup: <step> <monotonic microseconds>"), so that the desktop benchmark can
// time the start, and tell which step it waits for, without driving the page.
#pragma once

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zarvo::shell {

inline bool startup_report_wanted() {
    static const bool wanted = [] {
        const char* value = std::getenv("ZARVO_REPORT_STARTUP");
        return value && std::string_view(value) == "1";
    }();
    return wanted;
}

// Any thread; a step is meant to be reported once (see report_startup_step_once).
inline void report_startup_step(const char* step) {
    if (!startup_report_wanted()) return;
    std::fprintf(stderr, "zarvo-startup: %s %lld\n", step, static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stderr);
}

// For a step that happens again and again (a page request, a command): its first time only.
inline void report_startup_step_once(std::atomic<bool>& reported, const char* step) {
    if (!startup_report_wanted() || reported.exchange(true)) return;
    report_startup_step(step);
}

}  // namespace zarvo::shell
