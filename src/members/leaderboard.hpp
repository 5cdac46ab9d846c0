// The most regular members over a period: the kiosk's leaderboard and the dashboard's block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

struct SessionContext;

struct LeaderboardRow {
    std::string member_id;
    std::string name;
    std::string phone;
    std::optional<std::string> photo;
    std::int64_t visits = 0;
    std::int64_t days = 0;        // distinct local calendar days with a visit
    std::int64_t last_visit = 0;  // the latest visit in the period

    static constexpr auto json_form() {
        return record_form("LeaderboardRow", field("memberId", &LeaderboardRow::member_id),
                           field("name", &LeaderboardRow::name), field("phone", &LeaderboardRow::phone),
                           field("photo", &LeaderboardRow::photo), field("visits", &LeaderboardRow::visits),
                           field("days", &LeaderboardRow::days), field("lastVisit", &LeaderboardRow::last_visit));
    }
};

// The period is half-open: a visit at `from` counts, one at `to` does not. `limit` is absent: 10;
// otherwise kept within 1 to 100.
Result<std::vector<LeaderboardRow>> get_leaderboard(AppState& state, const std::string& token, std::int64_t from,
                                                    std::int64_t to, std::int64_t tz_offset,
                                                    const std::optional<std::int64_t>& limit);

// The same ranking for the dashboard, which has already checked its own permission; the
// caller's gender scope limits it as it limits the leaderboard. `limit` is used as given.
// Without photos every row's photo is null and no member's photo is read.
// Its statement: ?1 from, ?2 to, ?3 the offset in seconds, ?4 the limit.
std::string top_visitors_sql(const SessionContext& session, bool with_photos);
Result<std::vector<LeaderboardRow>> top_visitors(const SessionContext& session, std::int64_t from, std::int64_t to,
                                                 std::int64_t tz_offset, std::int64_t limit, bool with_photos);

}  // namespace zarvo
