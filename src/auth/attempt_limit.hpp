// Slowing down password guessing: after too many wrong passwords for one account, further
// checks are refused for a while.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zarvo {

// Failed password checks per key (a normalised e-mail, or a user id), kept in memory only:
// a restart forgets them. Thread-safe; one instance serves the whole process.
class AttemptLimit {
public:
    static constexpr std::size_t max_failures = 5;
    static constexpr std::int64_t failure_window_ms = 15 * 60'000;
    static constexpr std::int64_t lockout_ms = 60'000;

    // Whether a password check for the key may run now: refused for `lockout_ms` after the
    // latest of `max_failures` failures within `failure_window_ms`. An allowed check counts as
    // a failure from its start, so guesses sent side by side cannot all slip through while
    // their hashes are being computed; `succeeded` takes it back.
    bool try_begin(const std::string& key);

    // The password was right: every failure of the key is forgotten.
    void succeeded(const std::string& key);

    // Moves this limit's clock forward, so tests need not wait out a lockout.
    void advance_clock_for_tests(std::int64_t ms);
    // Stops this limit's clock where it stands, so a test checking a bound to the millisecond
    // is not moved past it by a slow machine; only `advance_clock_for_tests` moves it then.
    void hold_clock_for_tests();

private:
    std::int64_t now() const;
    // Drops keys with no failure left in the window, so unknown e-mails cannot fill memory.
    void forget_stale(std::int64_t now);

    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::int64_t>> failures_;
    std::int64_t clock_offset_ = 0;
    std::optional<std::int64_t> held_at_;
    std::size_t checks_since_sweep_ = 0;
};

// Sign-in, keyed by the normalised e-mail, known to the system or not: the limit itself
// must not tell which e-mails have an account.
AttemptLimit& sign_in_attempts();

// The current-password check of a password change, keyed by the user id.
AttemptLimit& password_change_attempts();

// "Too many attempts — wait a minute and try again", in the current language.
std::string too_many_attempts_text();

}  // namespace zarvo
