#include "finance/attendance_analytics.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "finance/cash_report.hpp"
#include "finance/commands.hpp"
#include "finance/member_id_map.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"

namespace zarvo {
namespace {

constexpr std::size_t top_member_limit = 15;
constexpr std::int64_t seconds_per_day = 86'400;
constexpr std::int64_t seconds_per_hour = 3'600;

// The index of the largest sum, the later of equal sums winning; nothing when every sum is 0.
template <std::size_t N>
std::optional<std::int64_t> busiest(const std::array<std::int64_t, N>& sums) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < N; ++i) {
        if (sums[i] >= sums[best]) best = i;
    }
    if (sums[best] <= 0) return std::nullopt;
    return static_cast<std::int64_t>(best);
}

// One visitor's visits in the period.
struct Tally {
    std::int64_t visits = 0;
    std::int64_t last_visit = 0;
};

using VisitorTallies = MemberIdMap<Tally>;

// Local days, weekdays and hours of visits that come in time order. The local clock is that
// of the database's date functions: the instant in whole seconds (rounded toward zero, as the
// database divides) shifted by the offset, so the figures match a statement grouping by
// `date` and `strftime`.
class LocalClock {
public:
    explicit LocalClock(std::int64_t tz_offset_minutes)
        : offset_seconds_(std::clamp<std::int64_t>(tz_offset_minutes, -max_offset_minutes, max_offset_minutes) * 60) {}

    // Moves to the instant's local day when it lies outside the current one; true when it moved.
    bool move_to(std::int64_t instant) {
        local_seconds_ = instant / 1000 + offset_seconds_;
        if (has_day_ && local_seconds_ >= day_start_ && local_seconds_ < day_start_ + seconds_per_day) return false;
        has_day_ = true;
        day_ = floor_div(local_seconds_, seconds_per_day);
        day_start_ = day_ * seconds_per_day;
        // 0 = Sunday; 1970-01-01 was a Thursday. Worked out once a day rather than once a visit.
        weekday_ = static_cast<std::size_t>(day_ + 4 - floor_div(day_ + 4, 7) * 7);
        return true;
    }

    std::int64_t day() const { return day_; }
    std::size_t weekday() const { return weekday_; }
    std::size_t hour() const { return static_cast<std::size_t>((local_seconds_ - day_start_) / seconds_per_hour); }

private:
    // Far past any real zone, and small enough that no instant in seconds overflows with it.
    static constexpr std::int64_t max_offset_minutes = 1'000'000'000;
    std::int64_t offset_seconds_;
    std::int64_t local_seconds_ = 0;
    bool has_day_ = false;
    std::int64_t day_ = 0;
    std::int64_t day_start_ = 0;
    std::size_t weekday_ = 0;
};

// The members with the most visits, most first; equal counts put the more recent visitor
// first. Members that no longer exist, or fall outside the scope, are passed over.
Result<std::vector<TopMemberRow>> top_members(const Database& db, const VisitorTallies& tallies,
                                              std::string_view scope) {
    std::vector<std::pair<std::string_view, Tally>> ranked;
    ranked.reserve(static_cast<std::size_t>(tallies.size()));
    tallies.for_each([&](std::string_view id, const Tally& tally) { ranked.emplace_back(id, tally); });
    const auto before = [](const auto& a, const auto& b) {
        if (a.second.visits != b.second.visits) return a.second.visits > b.second.visits;
        if (a.second.last_visit != b.second.last_visit) return a.second.last_visit > b.second.last_visit;
        return a.first < b.first;
    };
    std::vector<TopMemberRow> rows;
    try {
        Statement member = db.prepare(attendance_analytics_statements().member + std::string(scope));
        // A month of a big club has some twenty thousand visitors and the list wants fifteen, so
        // only the next fifteen are put in order at a time, for when some are passed over.
        std::size_t ordered = 0;
        for (std::size_t i = 0; i < ranked.size() && rows.size() < top_member_limit; ++i) {
            if (i == ordered) {
                ordered = std::min(ranked.size(), ordered + top_member_limit);
                std::partial_sort(ranked.begin() + static_cast<std::ptrdiff_t>(i),
                                  ranked.begin() + static_cast<std::ptrdiff_t>(ordered), ranked.end(), before);
            }
            const auto& [id, tally] = ranked[i];
            member.reset();
            member.bind_all(id);
            if (!member.step()) continue;
            rows.push_back(TopMemberRow{member.text(0), member.text(1), member.text(2), tally.visits, tally.last_visit});
        }
    } catch (const DbError& error) {
        return fail(error.what());
    }
    return rows;
}

}  // namespace

const AttendanceAnalyticsStatements& attendance_analytics_statements() {
    static const AttendanceAnalyticsStatements statements{
        // Served in time order by the index on (timestamp, member_id, user_id) alone. Grouping
        // by a local date computed in SQL sorts every visit; here the visits come sorted and
        // are counted by day, hour and member in one pass.
        "SELECT timestamp, member_id FROM attendance_logs\n"
        " WHERE timestamp >= ?1 AND timestamp < ?2\n"
        " ORDER BY timestamp",
        "SELECT m.id, m.full_name, m.phone_number FROM members m WHERE m.id = ?1",
    };
    return statements;
}

Result<AttendanceAnalytics> build_attendance_analytics(const Database& db, std::int64_t from, std::int64_t to,
                                                       std::int64_t tz_offset_minutes,
                                                       std::string_view top_members_scope) {
    AttendanceAnalytics result;
    std::array<std::int64_t, 24> hour_sums{};
    std::array<std::int64_t, 7> weekday_sums{};
    VisitorTallies tallies;
    LocalClock clock(tz_offset_minutes);
    try {
        Statement visits = db.prepare(attendance_analytics_statements().visits);
        visits.bind_all(from, to);
        while (visits.step()) {
            const std::int64_t at = visits.int64(0);
            if (clock.move_to(at) || result.daily.empty()) {
                result.daily.emplace_back(date_from_ms(local_day_start(clock.day(), 0), 0), 0);
            }
            ++result.daily.back().second;
            const std::size_t weekday = clock.weekday();
            const std::size_t hour = clock.hour();
            ++result.heatmap[weekday][hour];
            ++weekday_sums[weekday];
            ++hour_sums[hour];

            Tally& tally = tallies.find_or_add(visits.text_view(1)).first;
            ++tally.visits;
            tally.last_visit = std::max(tally.last_visit, at);
        }
    } catch (const DbError& error) {
        return fail(error.what());
    }
    auto top = top_members(db, tallies, top_members_scope);
    if (!top) return top.take_error();
    result.top_members = std::move(*top);

    for (const auto& [date, count] : result.daily) result.total += count;
    result.unique_members = static_cast<std::int64_t>(tallies.size());
    const double days = std::max(1.0, (static_cast<double>(to) - static_cast<double>(from)) / ms_per_day);
    result.avg_per_day = std::round(static_cast<double>(result.total) / days * 10) / 10;
    result.busiest_hour = busiest(hour_sums);
    result.busiest_day = busiest(weekday_sums);
    return result;
}

Result<AttendanceAnalytics> get_attendance_analytics(AppState& state, const std::string& token, std::int64_t from,
                                                     std::int64_t to, std::int64_t tz_offset) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // The dashboard's peak-hours block reads the heat map through this command too, so its
    // widget admits a dashboard user; the dashboard alone does not.
    const bool allowed = has_permission(*session, "reports", "view") || has_permission(*session, "attendance", "view") ||
                         (has_permission(*session, "dashboard", "view") && has_permission(*session, "widget", "heatmap_peak"));
    if (!allowed) return fail(permission_denied_text("reports", "view"));
    if (auto refused = check_report_period(from, to)) return *refused;
    if (auto refused = check_tz_offset(tz_offset)) return *refused;
    // Visits count for the whole club; only the names in the top list follow the scope.
    const UnmappedReads unmapped(session->database());  // a period's visits, read once
    return build_attendance_analytics(session->database(), from, to, tz_offset,
                                      gender_filter_clause(*session, "m.gender"));
}

void register_attendance_analytics_commands(CommandTable& t) {
    t.add("get_attendance_analytics", get_attendance_analytics, {"token", "from", "to", "tzOffset"});
}

}  // namespace zarvo
