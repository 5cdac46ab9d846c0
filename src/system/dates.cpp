/*
 * Converts between dates as text, day counts from 1970-01-01 and instants in milliseconds. Text is
 * parsed into a day count, shifting and comparing work on that integer, and the way back splits
 * the count into year, month and day before formatting. Offsets apply only where instants meet
 * days. The functions share no mutable state, and only the clock read depends on anything beyond
 * the arguments.
 */
#include "system/dates.hpp"

#include <chrono>
#include <cstdio>
#include <limits>

#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {

// C++ division truncates towards zero, so an inexact quotient with differing signs is lowered by
// one: -1 / 86400000 gives 0, then -1, the day before 1970-01-01. The divisor must not be zero.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
    std::int64_t quotient = value / divisor;
    if (value % divisor != 0 && (value < 0) != (divisor < 0)) --quotient;
    return quotient;
}

std::int64_t floor_mod(std::int64_t value, std::int64_t divisor) {
    return value - floor_div(value, divisor) * divisor;
}

namespace {

// Days from 1970-01-01 to the given civil date; month and day roll over.
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
    // Years are counted from March, which puts the leap day last. 2024-01-01 becomes year 2023,
    // era 5, yoe 23, mp 10, doy 306 and doe 8706, giving day 19723.
    const std::int64_t year = m < 3 ? y - 1 : y;
    const std::int64_t era = floor_div(year, 400);
    const std::int64_t yoe = year - era * 400;
    const std::int64_t mp = (m + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const std::int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct CivilDate {
    std::int64_t year, month, day;
};

CivilDate civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = floor_div(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Leap days are taken out before dividing by 365. On an era's last day, 146096, the sum is
    // 145999 and yields year 399; without the final term it would be 146000 and yield 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula of days_from_civil: doy 306 gives mp 10, which is January, and day
    // 1.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = era * 400 + yoe + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

std::string format_civil(const CivilDate& date) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", static_cast<long long>(date.year),
                  static_cast<long long>(date.month), static_cast<long long>(date.day));
    return buffer;
}

std::optional<std::int64_t> parse_date_piece(std::string_view piece) {
    // Only an optional "+" and ASCII digits; "-" is the separator and never reaches a piece.
    if (!piece.empty() && piece[0] == '-') return std::nullopt;
    return parse_i64(piece);
}

struct ParsedDay {
    std::int64_t days;
};

// Only the first ten bytes after trimming are read, so "2024-05-01T10:00" counts as 2024-05-01,
// while "2024-5-1" is too short.
std::optional<ParsedDay> parse_day_number(std::string_view text) {
    const std::string_view trimmed = trim_unicode(text);
    if (trimmed.size() < 10) return std::nullopt;
    // Byte 10 must begin a character: the cut may not split a multi-byte one.
    if (trimmed.size() > 10 && (static_cast<unsigned char>(trimmed[10]) & 0xC0) == 0x80) return std::nullopt;
    const std::string_view head = trimmed.substr(0, 10);
    std::string_view pieces[3];
    std::size_t count = 0;
    std::size_t start = 0;
    // Runs one step past the end so that the last piece, which no "-" follows, is stored too.
    for (std::size_t i = 0; i <= head.size(); ++i) {
        if (i == head.size() || head[i] == '-') {
            // Checked before the write, since a fourth piece would land outside the array.
            if (count == 3) return std::nullopt;
            pieces[count++] = head.substr(start, i - start);
            start = i + 1;
        }
    }
    if (count != 3) return std::nullopt;
    const auto year = parse_date_piece(pieces[0]);
    const auto month = parse_date_piece(pieces[1]);
    const auto day = parse_date_piece(pieces[2]);
    if (!year || !month || !day) return std::nullopt;
    // Ten bytes hold at most eight digits per piece, so the arithmetic cannot overflow.
    return ParsedDay{days_from_civil(*year, *month, *day)};
}

}  // namespace

std::int64_t now_ms() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return ms < 0 ? 0 : static_cast<std::int64_t>(ms);
}

std::optional<std::int64_t> parse_date_ms(std::string_view text, std::int64_t offset_minutes) {
    const auto parsed = parse_day_number(text);
    if (!parsed) return std::nullopt;
    std::int64_t start = 0, shift = 0, result = 0;
    // East of UTC a day begins earlier, so the shift is subtracted: 1970-01-02 at 120 minutes is
    // 86400000 - 7200000 = 79200000.
    if (__builtin_mul_overflow(parsed->days, ms_per_day, &start) ||
        __builtin_mul_overflow(offset_minutes, ms_per_minute, &shift) ||
        __builtin_sub_overflow(start, shift, &result)) {
        return std::nullopt;
    }
    return result;
}

std::string date_from_ms(std::int64_t instant, std::int64_t offset_minutes) {
    std::int64_t shift = 0;
    std::int64_t local = 0;
    // Absurd offsets saturate instead of overflowing.
    if (__builtin_mul_overflow(offset_minutes, ms_per_minute, &shift) ||
        __builtin_add_overflow(instant, shift, &local)) {
        // The offset's sign gives the direction of either overflow, because the addition can
        // overflow only when both operands share a sign.
        local = (offset_minutes < 0) ? std::numeric_limits<std::int64_t>::min() / 2
                                     : std::numeric_limits<std::int64_t>::max() / 2;
    }
    return format_civil(civil_from_days(floor_div(local, ms_per_day)));
}

std::string add_days(std::string_view date, std::int64_t days) {
    const auto parsed = parse_day_number(date);
    // A shift past any calendar a club could use is treated like an unreadable date.
    constexpr std::int64_t limit = 1'000'000'000'000;
    // Both bounds are tested before the addition below, which therefore cannot overflow.
    if (!parsed || days > limit || days < -limit) return std::string(date);
    return format_civil(civil_from_days(parsed->days + days));
}

bool is_valid_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    const auto parsed = parse_day_number(text);
    // Rolled-over dates fail the round trip: 2023-02-29 comes back as 2023-03-01 and differs from
    // the text.
    return parsed && format_civil(civil_from_days(parsed->days)) == text;
}

// The offset is constant, so the date changes at 22:00 UTC all year.
std::string club_today() { return date_from_ms(now_ms(), club_offset_minutes); }

std::optional<std::int64_t> day_number(std::string_view date) {
    const auto starts = parse_date_ms(date, 0);
    if (!starts) return std::nullopt;
    return floor_div(*starts, ms_per_day);
}

}  // namespace zarvo
