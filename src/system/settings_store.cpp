#include "system/settings_store.hpp"

#include <limits>

#include "db/database.hpp"
#include "system/text.hpp"

namespace zarvo {

std::optional<std::string> get_setting(const Database& db, std::string_view key) {
    try {
        Statement statement = db.prepare("SELECT value FROM settings WHERE key = ?1");
        statement.bind(1, key);
        if (!statement.step()) return std::nullopt;
        if (statement.column_type(0) != 3 /* SQLITE_TEXT */) return std::nullopt;
        return statement.text(0);
    } catch (const DbError&) {
        return std::nullopt;
    }
}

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
        if (value < (min + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == min) return std::nullopt;
    return -value;
}

std::int64_t get_setting_i64(const Database& db, std::string_view key, std::int64_t fallback) {
    const auto value = get_setting(db, key);
    if (!value) return fallback;
    return parse_i64(trim_unicode(*value)).value_or(fallback);
}

void set_setting(Database& db, std::string_view key, std::string_view value) {
    db.execute("INSERT INTO settings(key, value) VALUES(?1, ?2)\n"
               "         ON CONFLICT(key) DO UPDATE SET value = excluded.value",
               key, value);
}

}  // namespace zarvo
