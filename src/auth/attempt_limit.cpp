/*
 * Limits repeated attempts per key by remembering when recent ones were made. An attempt counts as
 * a failure from the moment it is let through, and only a later call to succeeded clears the key,
 * so callers must report success. One mutex guards the times, the sweep counter and the test
 * clock.
 */
#include "auth/attempt_limit.hpp"

#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

// A sweep costs a pass over every key; once in this many checks keeps it cheap.
constexpr std::size_t checks_between_sweeps = 1'024;

}  // namespace

bool AttemptLimit::try_begin(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::int64_t time = now();
    // The sweep may erase this very key, so it runs before the reference below is taken.
    if (++checks_since_sweep_ >= checks_between_sweeps) forget_stale(time);

    std::deque<std::int64_t>& times = failures_[key];
    while (!times.empty() && times.front() <= time - failure_window_ms) times.pop_front();
    // A refused attempt is not recorded, so retrying does not prolong the lockout.
    if (times.size() >= max_failures && time < times.back() + lockout_ms) return false;
    times.push_back(time);
    // Only the latest failures decide; older ones would never be looked at again.
    if (times.size() > max_failures) times.pop_front();
    return true;
}

void AttemptLimit::succeeded(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    failures_.erase(key);
}

void AttemptLimit::advance_clock_for_tests(std::int64_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    clock_offset_ += ms;
}

void AttemptLimit::hold_clock_for_tests() {
    std::lock_guard<std::mutex> lock(mutex_);
    held_at_ = now_ms();
}

// The offset also applies to a held clock, so tests can freeze time and still step it forward.
std::int64_t AttemptLimit::now() const { return held_at_.value_or(now_ms()) + clock_offset_; }

// Takes no lock itself: the caller must already hold mutex_, which is not recursive.
void AttemptLimit::forget_stale(std::int64_t now) {
    checks_since_sweep_ = 0;
    for (auto it = failures_.begin(); it != failures_.end();) {
        const bool stale = it->second.empty() || it->second.back() <= now - failure_window_ms;
        it = stale ? failures_.erase(it) : std::next(it);
    }
}

AttemptLimit& sign_in_attempts() {
    static AttemptLimit limit;
    return limit;
}

AttemptLimit& password_change_attempts() {
    static AttemptLimit limit;
    return limit;
}

std::string too_many_attempts_text() {
    return pick_text("محاولات كتير — استنى دقيقة وجرّب تاني", "Too many attempts — wait a minute and try again");
}

}  // namespace zarvo
