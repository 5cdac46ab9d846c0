// Visit challenges: the records of the challenges page, and the progress that a check-in
// reports for the challenge in force.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"
#include "members/checkin.hpp"

namespace zarvo {

class Database;

struct ChallengeLeader {
    std::string member_id;
    std::string name;   // "—" for a member outside the caller's gender scope
    std::string phone;  // empty for such a member
    std::int64_t progress = 0;

    static constexpr auto json_form() {
        return record_form("ChallengeLeader", field("memberId", &ChallengeLeader::member_id),
                           field("name", &ChallengeLeader::name), field("phone", &ChallengeLeader::phone),
                           field("progress", &ChallengeLeader::progress));
    }
};

struct ChallengeRow {
    std::string id;
    std::string title;
    std::int64_t target = 0;
    std::string start_date;
    std::string end_date;
    std::optional<std::string> prize;
    std::int64_t participants = 0;
    std::int64_t completed = 0;
    std::vector<ChallengeLeader> leaders;

    static constexpr auto json_form() {
        return record_form("ChallengeRow", field("id", &ChallengeRow::id), field("title", &ChallengeRow::title),
                           field("target", &ChallengeRow::target), field("startDate", &ChallengeRow::start_date),
                           field("endDate", &ChallengeRow::end_date), field("prize", &ChallengeRow::prize),
                           field("participants", &ChallengeRow::participants),
                           field("completed", &ChallengeRow::completed), field("leaders", &ChallengeRow::leaders));
    }
};

// The instants a challenge counts visits in: from the start of its first day to the start of
// the day after its last, both in the club's time (UTC+2). An unreadable start date counts
// from 0, an unreadable end date has no upper bound.
struct ChallengeWindow {
    std::int64_t from = 0;
    std::int64_t to = 0;  // exclusive
};
ChallengeWindow challenge_window(std::string_view start_date, std::string_view end_date);

// The member's standing in the challenge in force on the club's day of `now` (the latest
// start wins). `counted` is false for a check-in answered as a duplicate. Nothing when no
// challenge is in force or it cannot be read; never fails.
std::optional<ChallengeProgress> challenge_progress_at(const Database& db, std::string_view member_id, bool counted,
                                                       std::int64_t now) noexcept;
// The same at the current time: what a check-in reports once its visit is committed.
std::optional<ChallengeProgress> checkin_challenge_progress(const Database& db, std::string_view member_id,
                                                            bool counted) noexcept;

}  // namespace zarvo
