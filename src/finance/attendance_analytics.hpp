// When and how often members come: visits by weekday and hour, by local day, the members who
// came most, and the busiest hour and weekday of a period.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/json_codec.hpp"
#include "db/database.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

struct TopMemberRow {
    std::string member_id;
    std::string name;
    std::string phone;
    std::int64_t visits = 0;
    std::int64_t last_visit = 0;  // epoch ms of the latest visit in the period

    static constexpr auto json_form() {
        return record_form("TopMemberRow", field("memberId", &TopMemberRow::member_id),
                           field("name", &TopMemberRow::name), field("phone", &TopMemberRow::phone),
                           field("visits", &TopMemberRow::visits), field("lastVisit", &TopMemberRow::last_visit));
    }
};

// Row w, element h: visits on local weekday w (0 = Sunday) in local hour h.
using VisitHeatmap = std::vector<std::vector<std::int64_t>>;

struct AttendanceAnalytics {
    std::int64_t total = 0;
    std::int64_t unique_members = 0;
    double avg_per_day = 0;  // one decimal
    VisitHeatmap heatmap = VisitHeatmap(7, std::vector<std::int64_t>(24, 0));
    std::vector<std::pair<std::string, std::int64_t>> daily;  // dates with visits, ascending
    std::vector<TopMemberRow> top_members;
    std::optional<std::int64_t> busiest_hour;
    std::optional<std::int64_t> busiest_day;

    static constexpr auto json_form() {
        return record_form("AttendanceAnalytics", field("total", &AttendanceAnalytics::total),
                           field("uniqueMembers", &AttendanceAnalytics::unique_members),
                           field("avgPerDay", &AttendanceAnalytics::avg_per_day),
                           field("heatmap", &AttendanceAnalytics::heatmap), field("daily", &AttendanceAnalytics::daily),
                           field("topMembers", &AttendanceAnalytics::top_members),
                           field("busiestHour", &AttendanceAnalytics::busiest_hour),
                           field("busiestDay", &AttendanceAnalytics::busiest_day));
    }
};

// The statements the builder runs, for the benchmark to time as its floor: the period's
// visits in time order (?1 from, ?2 to) and the member rows of the most frequent visitors
// (?1 member id; a gender scope is appended to it).
struct AttendanceAnalyticsStatements {
    std::string visits;
    std::string member;
};
const AttendanceAnalyticsStatements& attendance_analytics_statements();

// The analysis of [from, to) at `tz_offset_minutes` east of UTC, over every member's visits.
// `top_members_scope` is appended to the member lookup of the top list (a gender scope from
// `gender_filter_clause` over "m.gender", or empty): only the top list is narrowed. Validates
// nothing: a reversed period gives an empty analysis. Fails with the database's text.
Result<AttendanceAnalytics> build_attendance_analytics(const Database& db, std::int64_t from, std::int64_t to,
                                                       std::int64_t tz_offset_minutes,
                                                       std::string_view top_members_scope = {});

Result<AttendanceAnalytics> get_attendance_analytics(AppState& state, const std::string& token, std::int64_t from,
                                                     std::int64_t to, std::int64_t tz_offset);

}  // namespace zarvo
