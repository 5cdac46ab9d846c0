// The activity (audit) log as the administration screens read it, and the staff list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// One audit entry, filled by get_audit_logs and named for JSON by json_form; a new field needs a
// place in both.
struct AuditLogRow {
    std::int64_t id = 0;
    std::optional<std::string> user_id;
    // The name the user has when the log is read, not when the entry was written; empty when
    // user_id is empty or matches no user.
    std::optional<std::string> user_name;
    std::string action;
    std::string resource_type;
    std::optional<std::string> resource_id;
    std::optional<std::string> details;
    std::int64_t timestamp = 0;

    // Ties each JSON name to its member explicitly, so a member can be renamed without changing
    // the JSON.
    static constexpr auto json_form() {
        return record_form("AuditLogRow", field("id", &AuditLogRow::id), field("userId", &AuditLogRow::user_id),
                           field("userName", &AuditLogRow::user_name), field("action", &AuditLogRow::action),
                           field("resourceType", &AuditLogRow::resource_type),
                           field("resourceId", &AuditLogRow::resource_id), field("details", &AuditLogRow::details),
                           field("timestamp", &AuditLogRow::timestamp));
    }
};

inline constexpr std::int64_t default_audit_rows = 300;
inline constexpr std::int64_t max_audit_rows = 5000;

// Newest entries first; needs the audit view permission. A limit out of range is adjusted, not
// refused.
Result<std::vector<AuditLogRow>> get_audit_logs(AppState& state, const std::string& token,
                                                std::optional<std::int64_t> limit);

// [id, full name] of every user, by name.
Result<std::vector<std::pair<std::string, std::string>>> get_staff_list(AppState& state, const std::string& token);

}  // namespace zarvo
