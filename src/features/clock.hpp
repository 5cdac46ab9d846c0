// The staff time clock's arithmetic, apart from the clock itself so that every rule can be
// checked at any instant.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// An open row older than this is a forgotten clock-out, not the shift still running: the next
// clock event opens a new row and leaves the forgotten one for a manager to see.
inline constexpr std::int64_t open_shift_limit_ms = 16 * 3'600'000;

// The local calendar day of a clock event; the club's own offset (UTC+2) when the page sends none.
std::string clock_day(std::int64_t now, std::optional<std::int64_t> tz_offset_minutes);

// Whole minutes between clock-in and clock-out, truncated; 0 while the row is open.
std::int64_t worked_minutes(std::int64_t check_in, std::optional<std::int64_t> check_out);

// The minute of the day a shift start "H:M" names (hour × 60 + minute), nothing when it cannot
// be read: each side of the first colon must be a signed decimal and nothing else.
std::optional<std::int64_t> shift_start_minute(std::string_view shift_start);

// Minutes between the shift start and a clock-in at the offset's local time; 0 when on time,
// without a shift or with one that cannot be read.
std::int64_t late_minutes(std::int64_t check_in, const std::optional<std::string>& shift_start,
                          std::int64_t offset_minutes);

}  // namespace zarvo
