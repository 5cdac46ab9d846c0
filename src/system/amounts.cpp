/*
 * Checks money and time-zone offsets against symmetric limits and supplies the refusal texts.
 */
#include "system/amounts.hpp"

#include "system/text.hpp"

namespace zarvo {

// Negating the limit, not the amount, keeps the lowest int64 from overflowing.
bool money_in_range(std::int64_t amount) { return amount >= -max_money_amount && amount <= max_money_amount; }

std::string invalid_amount_text() { return pick_text("المبلغ غير صحيح", "Invalid amount"); }

std::optional<Error> check_tz_offset(std::int64_t tz_offset_minutes) {
    // Exactly 1440 or -1440 passes; 1441 is refused.
    if (tz_offset_minutes < -max_tz_offset_minutes || tz_offset_minutes > max_tz_offset_minutes) {
        return fail(pick_text("فرق التوقيت غير صحيح", "Invalid time-zone offset"));
    }
    return std::nullopt;
}

}  // namespace zarvo
