// The calendar rules every screen's dates rest on: reading, rolling over and writing days.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>

#include "system/dates.hpp"
#include "system/ids.hpp"

namespace zarvo {
namespace {

// Tables of inputs and expected results pin down how date text becomes an instant in UTC
// milliseconds, how an instant becomes a local day again, and how days are added to a date. Shifts
// near the 64-bit limits are tried separately, and the last test checks the shape and freshness of
// generated ids. The tests share no state, so they can run in any order.
struct ParseCase {
    const char* text;
    // Minutes that local time is ahead of UTC. At 120, local midnight of 2024-03-01 is 22:00 UTC
    // the day before, so the expected instant is 120 * 60,000 = 7,200,000 ms smaller than at 0.
    std::int64_t offset;
    std::optional<std::int64_t> expected;
};

TEST(Dates, ParseDateReadsDaysAndRollsOverOutOfRangeParts) {
    // Surrounding blanks go before the ten-byte cut, including the no-break and ideographic
    // spaces. Month 0 counts back into the year before, so "2024-00-10" is 2023-12-10, and
    // "2023-02-29" is 1 March.
    const ParseCase cases[] = {
        {"2024-03-01", 0, 1'709'251'200'000},
        {"2024-03-01", 120, 1'709'244'000'000},
        {"  2024-03-01\t\n", 0, 1'709'251'200'000},
        {"\u00A02024-03-01\u3000", 0, 1'709'251'200'000},
        {"2024-03-01T10:00:00", 0, 1'709'251'200'000},
        // Only the first ten bytes count: "+2024-03-0" is day 0 of March.
        {"+2024-03-01", 0, 1'709'164'800'000},
        {"2024-13-01", 0, 1'735'689'600'000},
        {"2024-00-10", 0, 1'702'166'400'000},
        {"2023-02-29", 0, 1'677'628'800'000},
        {"2024-15-01", 0, 1'709'251'200'000},
        {"2024-3-1", 0, std::nullopt},
        {"2024-3-15x", 0, std::nullopt},
        {"2024/03/01", 0, std::nullopt},
        {"2024--03-1", 0, std::nullopt},
        {"2024-+-03-", 0, std::nullopt},
        {"", 0, std::nullopt},
        // The tenth byte would split the "é".
        {"2024-03-0\u00e9", 0, std::nullopt},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parse_date_ms(c.text, c.offset), c.expected) << "\"" << c.text << "\" at " << c.offset;
    }
}

TEST(Dates, DateFromInstantWritesTheLocalDay) {
    // The instant -1 must fall on the day before 1970, so the division into days has to round
    // down, not towards zero. Years are padded to four characters with the minus sign counted,
    // hence "-001".
    const struct {
        std::int64_t instant;
        std::int64_t offset;
        const char* expected;
    } cases[] = {
        {0, 0, "1970-01-01"},
        {-1, 0, "1969-12-31"},
        {1'709'251'199'999, 0, "2024-02-29"},
        {1'709'251'199'999, 120, "2024-03-01"},
        {1'709'244'000'000, 120, "2024-03-01"},
        {1'709'243'999'999, 120, "2024-02-29"},
        {-62'167'219'200'001, 0, "-001-12-31"},
        {253'402'300'800'000, 0, "10000-01-01"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(date_from_ms(c.instant, c.offset), c.expected) << c.instant << " at " << c.offset;
    }
}

TEST(Dates, AddDaysNormalisesReadableDatesAndReturnsOthersUnchanged) {
    // A shift of 0 still rewrites a readable date: 30 February 2024 comes out as 1 March.
    // Unreadable text comes back with even its outer spaces intact.
    const struct {
        const char* date;
        std::int64_t days;
        const char* expected;
    } cases[] = {
        {"2024-02-28", 1, "2024-02-29"},
        {"2024-03-01", -1, "2024-02-29"},
        {"2023-12-31", 1, "2024-01-01"},
        {" 2024-01-01", 0, "2024-01-01"},
        {"2024-03-05T10:00", 1, "2024-03-06"},
        {"2024-02-30", 0, "2024-03-01"},
        {"no date here", 3, "no date here"},
        {" 2024/01/01 ", 3, " 2024/01/01 "},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(add_days(c.date, c.days), c.expected) << "\"" << c.date << "\" + " << c.days;
    }
}

TEST(Dates, AbsurdShiftsNeverOverflow) {
    // Each function has its own way out when the sum does not fit: the date unchanged, no value,
    // or some non-empty text.
    EXPECT_EQ(add_days("2024-01-01", INT64_MAX), "2024-01-01");
    EXPECT_EQ(add_days("2024-01-01", INT64_MIN), "2024-01-01");
    EXPECT_FALSE(parse_date_ms("2024-01-01", INT64_MAX).has_value());
    EXPECT_FALSE(date_from_ms(INT64_MAX, INT64_MAX).empty());
}

TEST(Ids, NewIdIsAFreshVersionFourUuid) {
    std::set<std::string> seen;
    for (int i = 0; i < 500; ++i) {
        const std::string id = new_id();
        ASSERT_EQ(id.size(), 36u) << id;
        for (std::size_t pos = 0; pos < id.size(); ++pos) {
            if (pos == 8 || pos == 13 || pos == 18 || pos == 23) {
                ASSERT_EQ(id[pos], '-') << id;
            } else {
                ASSERT_TRUE((id[pos] >= '0' && id[pos] <= '9') || (id[pos] >= 'a' && id[pos] <= 'f')) << id;
            }
        }
        // Position 14 holds the version digit. Position 19 starts with the bits 10, which leaves
        // only 8, 9, a or b.
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        EXPECT_TRUE(seen.insert(id).second) << "repeated id " << id;
    }
}

}  // namespace
}  // namespace zarvo
