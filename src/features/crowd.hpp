// The crowd meter: how full the club is now and how busy each hour of today is likely to be.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"

namespace zarvo {

struct CrowdHour {
    std::int64_t hour = 0;  // local hour, 0..23
    double expected = 0;    // check-ins expected in that hour today, one decimal

    static constexpr auto json_form() {
        return record_form("CrowdHour", field("hour", &CrowdHour::hour), field("expected", &CrowdHour::expected));
    }
};

struct CrowdStatus {
    std::int64_t inside = 0;
    std::int64_t capacity = 1;
    std::int64_t pct = 0;  // 0..100
    std::string level;     // "quiet", "normal", "busy" or "packed"
    std::vector<CrowdHour> today;
    std::vector<std::int64_t> best_hours;  // quietest first
    std::optional<std::int64_t> peak_hour;

    static constexpr auto json_form() {
        return record_form("CrowdStatus", field("inside", &CrowdStatus::inside),
                           field("capacity", &CrowdStatus::capacity), field("pct", &CrowdStatus::pct),
                           field("level", &CrowdStatus::level), field("today", &CrowdStatus::today),
                           field("bestHours", &CrowdStatus::best_hours), field("peakHour", &CrowdStatus::peak_hour));
    }
};

// The meter at `now`, `tz_offset_minutes` east of UTC (within a day either way), from the people
// inside, the capacity (at least 1) and the check-in instants of the 56 days before now.
CrowdStatus crowd_status(std::int64_t inside, std::int64_t capacity, const std::vector<std::int64_t>& check_ins,
                         std::int64_t now, std::int64_t tz_offset_minutes);

}  // namespace zarvo
