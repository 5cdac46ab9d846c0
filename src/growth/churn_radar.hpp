// The churn radar: running members who show signs of leaving, scored by risk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"

namespace zarvo {

class Database;

struct ChurnEntry {
    std::string member_id;
    std::string name;
    std::string phone;
    std::optional<std::string> photo;
    std::int64_t score = 0;  // 30..100
    std::string level;       // "high" from 60, else "medium"
    std::vector<std::string> reasons;
    std::optional<std::int64_t> last_visit;
    std::int64_t days_left = 0;
    std::int64_t recent_visits = 0;    // the last 14 days
    std::int64_t previous_visits = 0;  // the 28 days before those

    static constexpr auto json_form() {
        return record_form("ChurnEntry", field("memberId", &ChurnEntry::member_id), field("name", &ChurnEntry::name),
                           field("phone", &ChurnEntry::phone), field("photo", &ChurnEntry::photo),
                           field("score", &ChurnEntry::score), field("level", &ChurnEntry::level),
                           field("reasons", &ChurnEntry::reasons), field("lastVisit", &ChurnEntry::last_visit),
                           field("daysLeft", &ChurnEntry::days_left),
                           field("recentVisits", &ChurnEntry::recent_visits),
                           field("previousVisits", &ChurnEntry::previous_visits));
    }
};

// Every candidate with what its score needs, photo left out: ?1 today, ?2 and ?3 the starts of
// the last 14 and 42 days, ?4 the gender to keep (NULL for both).
extern const std::string_view churn_candidates_sql;

// The members at risk at `now`, today being the date at `offset_minutes` east of UTC, highest
// score first and at most `limit` of them; with a gender scope only members of that gender.
// Throws DbError.
std::vector<ChurnEntry> churn_radar(const Database& db, std::int64_t now, std::int64_t offset_minutes,
                                    std::size_t limit, const std::optional<std::string>& gender_scope);

}  // namespace zarvo
