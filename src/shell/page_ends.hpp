// When the page's process ends, the window starts the page again; when it keeps ending, it
// stops trying and says so instead, rather than restarting without end.
#pragma once

#include <chrono>
#include <deque>

namespace zarvo::shell {

class PageEnds {
public:
    using Clock = std::chrono::steady_clock;
    // Three ends within a minute are no passing fault.
    static constexpr int ends_in_a_row = 3;
    static constexpr Clock::duration span = std::chrono::minutes(1);

    // Counts an end at `now`; true when the page is to be started again, false when this end
    // makes three within the last minute.
    bool start_again_after(Clock::time_point now) {
        ends_.push_back(now);
        while (now - ends_.front() >= span) ends_.pop_front();
        return static_cast<int>(ends_.size()) < ends_in_a_row;
    }

private:
    std::deque<Clock::time_point> ends_;
};

}  // namespace zarvo::shell
