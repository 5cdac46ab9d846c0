/*
 * Reads and writes the settings table, where numbers are kept as text. A numeric read goes from
 * the stored text through trimming and strict parsing to a clamp against the range table. Reads
 * turn trouble into an absent value or a fallback, while writes let DbError through to the caller.
 */
#include "system/settings_store.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "db/database.hpp"
#include "system/text.hpp"

namespace zarvo {

std::optional<std::string> get_setting(const Database& db, std::string_view key) {
    try {
        Statement statement = db.prepare("SELECT value FROM settings WHERE key = ?1");
        statement.bind(1, key);
        if (!statement.step()) return std::nullopt;
        // A NULL, a number or a blob in the value column counts as no setting.
        if (statement.column_type(0) != 3 /* SQLITE_TEXT */) return std::nullopt;
        return statement.text(0);
    } catch (const DbError&) {
        return std::nullopt;
    }
}

// Trims nothing itself: a space anywhere, an empty text or a lone sign gives nothing.
std::optional<std::int64_t> parse_i64(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos == text.size()) return std::nullopt;
    // Accumulate as a negative number so the smallest value fits too.
    std::int64_t value = 0;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Tests before multiplying, as signed overflow is undefined. With value at
        // -922337203685477580, a next digit of 8 reaches exactly the minimum and passes, while 9
        // is refused.
        if (value < (min + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // The minimum has no positive counterpart: "-9223372036854775808" parses, but the same digits
    // without the minus are refused.
    if (value == min) return std::nullopt;
    return -value;
}

std::int64_t get_setting_i64(const Database& db, std::string_view key, std::int64_t fallback) {
    const auto value = get_setting(db, key);
    if (!value) return fallback;
    return parse_i64(trim_unicode(*value)).value_or(fallback);
}

namespace {

// Each bound is what a club could mean; anything past it is a slip of the keyboard that
// would move end dates by centuries or prices past what a sum can hold.
constexpr std::array<SettingRange, 14> numeric_settings{{
    {"qr_card_fee", 0, 100'000},
    {"day_pass_price", 0, 1'000'000},
    {"checkin_cooldown_min", 0, 1'440},
    {"at_risk_days", 1, 365},
    {"max_freeze_days", 0, 3'650},
    {"referral_reward_days", 0, 365},
    {"streak_min_visits", 1, 7},
    {"low_sessions_alert", 0, 1'000},
    {"monthly_target", 0, 1'000'000'000'000},
    {"tax_percent", 0, 100},
    {"loyalty_points_per_100_currency", 0, 10'000},
    {"loyalty_points_per_currency_unit", 1, 10'000},
    {"zarvo_capacity", 1, 100'000},
    {"avg_stay_min", 30, 240},
}};

}  // namespace

// The pointer leads into a constant table, so it stays valid and must not be freed. Null is how
// callers recognise a setting that is not numeric.
const SettingRange* numeric_setting_range(std::string_view key) {
    for (const SettingRange& range : numeric_settings) {
        if (range.key == key) return &range;
    }
    return nullptr;
}

std::int64_t get_numeric_setting(const Database& db, std::string_view key, std::int64_t fallback) {
    const std::int64_t value = get_setting_i64(db, key, fallback);
    const SettingRange* range = numeric_setting_range(key);
    if (!range) return value;
    // The fallback is clamped as well, so one outside the range is not returned as given. A stored
    // tax_percent of 250 reads as 100; the row itself is not changed.
    return std::clamp(value, range->lowest, range->highest);
}

void set_setting(Database& db, std::string_view key, std::string_view value) {
    // The upsert relies on key being unique in the table; without that constraint SQLite rejects
    // the ON CONFLICT clause.
    db.execute("INSERT INTO settings(key, value) VALUES(?1, ?2)\n"
               "         ON CONFLICT(key) DO UPDATE SET value = excluded.value",
               key, value);
}

void remove_setting(Database& db, std::string_view key) { db.execute("DELETE FROM settings WHERE key = ?1", key); }

}  // namespace zarvo
