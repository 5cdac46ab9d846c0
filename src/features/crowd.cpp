// The crowd meter. People inside are those who checked in within one average stay; the hourly
// forecast is the mean of the same weekday over the last eight weeks.
#include "features/crowd.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/query.hpp"
#include "features/features.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"

namespace zarvo {
namespace {

constexpr std::int64_t weeks_forecast = 8;
constexpr std::int64_t forecast_window_ms = weeks_forecast * 7 * ms_per_day;
// The hours the forecast bars, the peak and the quiet hours consider.
constexpr std::int64_t first_open_hour = 7;
constexpr std::int64_t last_open_hour = 23;
constexpr std::size_t quiet_hours_offered = 3;

struct LocalTime {
    std::int64_t weekday;  // 0 is Sunday
    std::int64_t hour;
};

// 1 January 1970 (day 0) was a Thursday. The offset is bounded, so nothing here overflows.
LocalTime local_time(std::int64_t instant, std::int64_t tz_offset_minutes) {
    constexpr std::int64_t minutes_a_day = ms_per_day / ms_per_minute;
    const std::int64_t minute = floor_div(instant, ms_per_minute) + tz_offset_minutes;
    return {floor_mod(floor_div(minute, minutes_a_day) + 4, 7), floor_mod(minute, minutes_a_day) / 60};
}

std::string crowd_level(std::int64_t share) {
    if (share >= 80) return "packed";
    if (share >= 50) return "busy";
    if (share >= 20) return "normal";
    return "quiet";
}

Result<CrowdStatus> get_crowd(AppState& state, const std::string& token, const std::optional<std::int64_t>& tz_offset) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    const std::int64_t tz = tz_offset.value_or(club_offset_minutes);
    if (auto refused = check_tz_offset(tz)) return *refused;
    const Database& db = session->database();
    const std::int64_t now = now_ms();

    const std::int64_t stay_minutes = std::clamp<std::int64_t>(get_numeric_setting(db, "avg_stay_min", 90), 30, 240);
    const std::int64_t inside = query_i64(
        db, "SELECT COUNT(DISTINCT member_id) FROM attendance_logs WHERE timestamp >= ?1",
        now - stay_minutes * ms_per_minute);
    const std::int64_t capacity = std::max<std::int64_t>(get_numeric_setting(db, "zarvo_capacity", 60), 1);

    std::vector<std::int64_t> check_ins;
    Statement rows = db.prepare("SELECT timestamp FROM attendance_logs WHERE timestamp >= ?1");
    rows.bind_all(now - forecast_window_ms);
    while (rows.step()) check_ins.push_back(rows.int64(0));
    return crowd_status(inside, capacity, check_ins, now, tz);
}

}  // namespace

CrowdStatus crowd_status(std::int64_t inside, std::int64_t capacity, const std::vector<std::int64_t>& check_ins,
                         std::int64_t now, std::int64_t tz_offset_minutes) {
    CrowdStatus status;
    status.inside = inside;
    status.capacity = std::max<std::int64_t>(capacity, 1);
    // 128-bit so that no count or capacity can overflow the share.
    const auto share = static_cast<std::int64_t>(std::clamp<__int128>(
        static_cast<__int128>(inside) * 100 / status.capacity, 0, 100));
    status.pct = share;
    status.level = crowd_level(share);

    const LocalTime local_now = local_time(now, tz_offset_minutes);
    std::array<std::int64_t, 24> counters{};
    for (const std::int64_t instant : check_ins) {
        const LocalTime local = local_time(instant, tz_offset_minutes);
        if (local.weekday == local_now.weekday) ++counters[static_cast<std::size_t>(local.hour)];
    }
    for (std::int64_t hour = 0; hour < 24; ++hour) {
        // The mean of eight weeks with one decimal, halves away from zero.
        const double per_week = static_cast<double>(counters[static_cast<std::size_t>(hour)]) / weeks_forecast;
        status.today.push_back({hour, std::round(per_week * 10) / 10});
    }

    const auto open_begin = status.today.begin() + first_open_hour;
    const auto open_end = status.today.begin() + last_open_hour + 1;
    // The latest of equal peaks: the busiest time is the one still to come the longest.
    auto peak = open_begin;
    for (auto hour = open_begin; hour != open_end; ++hour) {
        if (hour->expected >= peak->expected) peak = hour;
    }
    if (peak->expected > 0) status.peak_hour = peak->hour;

    std::vector<CrowdHour> quietest(open_begin, open_end);
    std::stable_sort(quietest.begin(), quietest.end(),
                     [](const CrowdHour& a, const CrowdHour& b) { return a.expected < b.expected; });
    for (const CrowdHour& hour : quietest) {
        if (status.best_hours.size() == quiet_hours_offered) break;
        if (hour.hour > local_now.hour) status.best_hours.push_back(hour.hour);
    }
    return status;
}

void register_crowd_commands(CommandTable& t) {
    t.add("get_crowd", get_crowd, {"token", "tzOffset"});
}

}  // namespace zarvo
