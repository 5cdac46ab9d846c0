// The visit log: one member's visits, everybody's latest visits, one day with details, and
// removing a visit recorded by mistake.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

struct AttendanceLog {
    std::optional<std::int64_t> id;
    std::string member_id;
    std::int64_t timestamp = 0;
    std::string method;

    static constexpr auto json_form() {
        return record_form("AttendanceLog", field("id", &AttendanceLog::id),
                           field("memberId", &AttendanceLog::member_id),
                           field("timestamp", &AttendanceLog::timestamp), field("method", &AttendanceLog::method));
    }
};

// One visit of a day list, with the member and the staff user who recorded it.
struct AttendanceRow {
    std::int64_t id = 0;
    std::string member_id;
    std::int64_t timestamp = 0;
    std::string method;
    std::string member_name;
    std::string member_phone;
    std::optional<std::string> member_photo;
    std::string subscription_end_date;
    std::optional<std::string> user_name;

    static constexpr auto json_form() {
        return record_form("AttendanceRow", field("id", &AttendanceRow::id),
                           field("memberId", &AttendanceRow::member_id),
                           field("timestamp", &AttendanceRow::timestamp), field("method", &AttendanceRow::method),
                           field("memberName", &AttendanceRow::member_name),
                           field("memberPhone", &AttendanceRow::member_phone),
                           field("memberPhoto", &AttendanceRow::member_photo),
                           field("subscriptionEndDate", &AttendanceRow::subscription_end_date),
                           field("userName", &AttendanceRow::user_name));
    }
};

// The newest visits of all members are listed up to this many.
inline constexpr std::int64_t attendance_list_cap = 5000;

Result<std::vector<AttendanceLog>> get_attendance_logs(AppState& state, const std::string& token,
                                                       const std::optional<std::string>& member_id);
// The day list's statement: ?1 and ?2 the inclusive ends. Without photos `memberPhoto` is
// NULL and the photo column is never read. `scope_clause` is `gender_filter_clause` for the session.
std::string daily_attendance_sql(bool with_photos, std::string_view scope_clause);

// Photos are sent unless `withPhotos` is false; the attendance screen asks without.
Result<JsonArrayText> get_daily_attendance(AppState& state, const std::string& token, std::int64_t start_timestamp,
                                           std::int64_t end_timestamp, const std::optional<bool>& with_photos);
Result<void> delete_attendance(AppState& state, const std::string& token, std::int64_t id);

}  // namespace zarvo
