// The clock and calendar-date arithmetic ("YYYY-MM-DD", proleptic Gregorian).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

// The club's local offset where the page passes none (UTC+2), in minutes.
inline constexpr std::int64_t club_offset_minutes = 120;
inline constexpr std::int64_t ms_per_day = 86'400'000;
inline constexpr std::int64_t ms_per_minute = 60'000;

// Milliseconds since 1970-01-01 UTC; 0 if the clock reads earlier.
std::int64_t now_ms();

// The instant at which the given day begins at `offset_minutes` east of UTC.
// Month and day are not range-checked: they roll over (2024-13-01 is 2025-01-01).
std::optional<std::int64_t> parse_date_ms(std::string_view text, std::int64_t offset_minutes);

// The calendar day that contains the instant at `offset_minutes` east of UTC.
std::string date_from_ms(std::int64_t instant, std::int64_t offset_minutes);

// The date `days` later; an unreadable date comes back exactly as given.
std::string add_days(std::string_view date, std::int64_t days);

// True for a real calendar date written exactly "YYYY-MM-DD".
bool is_valid_date(std::string_view text);

// Today's date at the club (UTC+2).
std::string club_today();

// Days from 1970-01-01 to a date that reads as one (as `parse_date_ms` reads it).
std::optional<std::int64_t> day_number(std::string_view date);

// Division rounded towards minus infinity, and the remainder that goes with it (for a
// positive divisor never negative): what weekdays and days of instants before 1970 need.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor);
std::int64_t floor_mod(std::int64_t value, std::int64_t divisor);

}  // namespace zarvo
