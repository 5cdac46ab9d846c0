// Values that many test files share: spans of time in milliseconds, the bounds of a 64-bit
// count, an instant by UTC date and time, and the id the first member a test adds gets.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "system/dates.hpp"

namespace zarvo::testing {

inline constexpr std::int64_t minute_ms = 60'000;
inline constexpr std::int64_t hour_ms = 3'600'000;
inline constexpr std::int64_t int64_max = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t int64_min = std::numeric_limits<std::int64_t>::min();

// Registration numbers members get, in order, from the first.
inline constexpr const char* member_id = "1700000000001";

// An instant of a UTC calendar day, by hour and minute.
inline std::int64_t utc(const std::string& date, std::int64_t hour = 0, std::int64_t minute = 0) {
    return *parse_date_ms(date, 0) + hour * hour_ms + minute * minute_ms;
}

}  // namespace zarvo::testing
