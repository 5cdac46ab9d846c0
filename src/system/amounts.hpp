// The bounds every command puts on money and on the page's time-zone offset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "system/result.hpp"

namespace zarvo {

// Amounts, prices and discounts are kept within this bound so sums of a few of them never overflow.
inline constexpr std::int64_t max_money_amount = 1'000'000'000'000;
bool money_in_range(std::int64_t amount);
// "Invalid amount", in the current language.
std::string invalid_amount_text();

// A page's offset from UTC in minutes; a whole day either way covers every real zone.
inline constexpr std::int64_t max_tz_offset_minutes = 24 * 60;
// "Invalid time-zone offset" for an offset beyond a day either way, else nothing.
std::optional<Error> check_tz_offset(std::int64_t tz_offset_minutes);

}  // namespace zarvo
