// The staff time clock: clocking in and out from the account menu, shift start times, and the
// attendance report with the minutes worked and the minutes late.
#include "features/clock.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "commands/json_codec.hpp"
#include "db/database.hpp"
#include "features/features.hpp"
#include "members/row_columns.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/settings_store.hpp"

namespace zarvo {

namespace {

// The report's name for rows of a user who has since been deleted.
constexpr std::string_view departed_user_name = "—";

}  // namespace

std::string clock_day(std::int64_t now, std::optional<std::int64_t> tz_offset_minutes) {
    return date_from_ms(now, tz_offset_minutes.value_or(club_offset_minutes));
}

std::int64_t worked_minutes(std::int64_t check_in, std::optional<std::int64_t> check_out) {
    std::int64_t elapsed = 0;
    // Rows written by hand or by a clock set wildly wrong must not overflow the report.
    if (!check_out || __builtin_sub_overflow(*check_out, check_in, &elapsed)) return 0;
    return elapsed / ms_per_minute;
}

std::optional<std::int64_t> shift_start_minute(std::string_view shift_start) {
    const std::size_t colon = shift_start.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto hour = parse_i64(shift_start.substr(0, colon));
    const auto minute = parse_i64(shift_start.substr(colon + 1));
    if (!hour || !minute) return std::nullopt;
    std::int64_t start = 0;
    if (__builtin_mul_overflow(*hour, 60, &start) || __builtin_add_overflow(start, *minute, &start)) {
        return std::nullopt;
    }
    return start;
}

std::int64_t late_minutes(std::int64_t check_in, const std::optional<std::string>& shift_start,
                          std::int64_t offset_minutes) {
    if (!shift_start) return 0;
    const auto start = shift_start_minute(*shift_start);
    if (!start) return 0;
    // The offset is bounded to a day either way, so this sum cannot overflow.
    constexpr std::int64_t minutes_per_day = ms_per_day / ms_per_minute;
    std::int64_t minute_of_day = (check_in / ms_per_minute + offset_minutes) % minutes_per_day;
    if (minute_of_day < 0) minute_of_day += minutes_per_day;
    std::int64_t late = 0;
    if (__builtin_sub_overflow(minute_of_day, *start, &late)) return 0;
    return late > 0 ? late : 0;
}

namespace {

// Written out while its statement still holds the texts, so they are not copied.
struct StaffAttendanceRow {
    std::string_view user_id;
    std::string_view name;
    std::string_view date;
    std::int64_t check_in = 0;
    std::optional<std::int64_t> check_out;
    std::int64_t minutes = 0;
    std::int64_t late_min = 0;

    static constexpr auto json_form() {
        return record_form("StaffAttendanceRow", field("userId", &StaffAttendanceRow::user_id),
                           field("name", &StaffAttendanceRow::name), field("date", &StaffAttendanceRow::date),
                           field("checkIn", &StaffAttendanceRow::check_in),
                           field("checkOut", &StaffAttendanceRow::check_out),
                           field("minutes", &StaffAttendanceRow::minutes),
                           field("lateMin", &StaffAttendanceRow::late_min));
    }
};

struct OpenRow {
    std::string id;
    std::int64_t check_in = 0;
};

// The caller's running shift: the latest open row young enough to be one, whatever its date, so
// a night shift that crosses midnight still closes on the clock-out.
std::optional<OpenRow> running_shift(const Database& db, const std::string& user_id, std::int64_t now) {
    Statement row = db.prepare(
        "SELECT id, check_in FROM staff_attendance\n"
        " WHERE user_id = ?1 AND check_out IS NULL AND check_in > ?2\n"
        " ORDER BY check_in DESC LIMIT 1");
    row.bind_all(user_id, now - open_shift_limit_ms);
    if (!row.step()) return std::nullopt;
    return OpenRow{column_text(row, 0), column_int(row, 1)};
}

Result<std::string> clock_in_out(AppState& state, const std::string& token,
                                 const std::optional<std::int64_t>& tz_offset) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (tz_offset) {
        if (auto refused = check_tz_offset(*tz_offset)) return *refused;
    }
    Database& db = session->database();
    const std::int64_t now = now_ms();

    if (const auto open = running_shift(db, session->user_id, now)) {
        db.execute("UPDATE staff_attendance SET check_out = ?2 WHERE id = ?1", open->id, now);
        return std::string("out");
    }
    db.execute("INSERT INTO staff_attendance (id, user_id, date, check_in) VALUES (?1, ?2, ?3, ?4)", new_id(),
               session->user_id, clock_day(now, tz_offset), now);
    return std::string("in");
}

// The offset is accepted for the page's sake but not needed: the running shift is found by its
// age, not by its date.
Result<std::optional<std::int64_t>> my_clock_state(AppState& state, const std::string& token,
                                                   const std::optional<std::int64_t>& /*tz_offset*/) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    const auto open = running_shift(session->database(), session->user_id, now_ms());
    if (!open) return std::optional<std::int64_t>{};
    return std::optional<std::int64_t>{open->check_in};
}

Result<void> set_user_shift(AppState& state, const std::string& token, const std::string& user_id,
                            const std::optional<std::string>& shift_start) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "users", "edit")) return *denied;

    // Stored as typed: a start that cannot be read only means no lateness is counted.
    std::optional<std::string> stored;
    if (shift_start && !shift_start->empty()) stored = *shift_start;
    if (session->database().execute("UPDATE users SET shift_start = ?2 WHERE id = ?1", user_id, stored) == 0) {
        return fail("Query returned no rows");
    }
    return done;
}

Result<std::map<std::string, std::string>> get_user_shifts(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "users", "view")) return *denied;

    auto shifts = query_rows(session->database(), "SELECT id, shift_start FROM users WHERE shift_start IS NOT NULL",
                             [](const Statement& row) { return std::pair(column_text(row, 0), column_text(row, 1)); });
    if (!shifts) return shifts.take_error();
    return std::map<std::string, std::string>(shifts->begin(), shifts->end());
}

// Each row is written out as it is read, its texts straight from the statement: the staff screen
// reads the report every time it opens, and what the command added to its statement was mostly
// a list of records in between and the copies of their texts.
Result<JsonArrayText> get_staff_attendance(AppState& state, const std::string& token, const std::string& from_date,
                                           const std::string& to_date, const std::optional<std::int64_t>& tz_offset) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "users", "view")) return *denied;
    const std::int64_t offset = tz_offset.value_or(club_offset_minutes);
    if (auto refused = check_tz_offset(offset)) return *refused;

    try {
        Statement statement = session->database().prepare(
            "SELECT s.user_id, COALESCE(u.full_name, u.email), s.date, s.check_in, s.check_out,\n"
            "       u.shift_start\n"
            "  FROM staff_attendance s LEFT JOIN users u ON u.id = s.user_id\n"
            " WHERE s.date >= ?1 AND s.date <= ?2\n"
            " ORDER BY s.date DESC, s.check_in");
        statement.bind_all(from_date, to_date);
        JsonArrayWriter rows;
        // Lateness belongs to the day's arrival: coming back from a break is not being late again.
        // Rows run by date and then by clock-in, so the first row seen of a user on the date being
        // read is the arrival.
        std::string day;
        std::vector<std::string> arrived;  // the users already seen on `day`: a few of the staff
        StaffAttendanceRow row;
        while (statement.step()) {
            row.user_id = column_text_view(statement, 0);
            row.name = column_optional_text_view(statement, 1).value_or(departed_user_name);
            row.date = column_text_view(statement, 2);
            row.check_in = column_int(statement, 3);
            row.check_out = column_optional_int(statement, 4);
            const std::optional<std::string_view> shift_start = column_optional_text_view(statement, 5);
            row.minutes = worked_minutes(row.check_in, row.check_out);
            if (row.date != day) {
                day.assign(row.date);
                arrived.clear();
            }
            row.late_min = 0;
            if (std::find(arrived.begin(), arrived.end(), row.user_id) == arrived.end()) {
                arrived.emplace_back(row.user_id);
                if (shift_start) row.late_min = late_minutes(row.check_in, std::string(*shift_start), offset);
            }
            rows.add(row);
        }
        return std::move(rows).finish();
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

}  // namespace

void register_clock_commands(CommandTable& t) {
    t.add("clock_in_out", clock_in_out, {"token", "tzOffset"});
    t.add("my_clock_state", my_clock_state, {"token", "tzOffset"});
    t.add("set_user_shift", set_user_shift, {"token", "userId", "shiftStart"});
    t.add("get_user_shifts", get_user_shifts, {"token"});
    t.add("get_staff_attendance", get_staff_attendance, {"token", "fromDate", "toDate", "tzOffset"});
}

}  // namespace zarvo
