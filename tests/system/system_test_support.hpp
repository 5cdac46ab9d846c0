// Small readers shared by the application core's tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "support/test_app.hpp"
#include "system/settings_store.hpp"

namespace zarvo::testing {

struct AuditRow {
    std::string action;
    std::string resource_type;
    std::optional<std::string> resource_id;
    std::optional<std::string> details;
};

// The audit rows of one action, oldest first.
inline std::vector<AuditRow> audit_rows(TestApp& app, const std::string& action) {
    std::vector<AuditRow> rows;
    Statement statement = app.db().prepare(
        "SELECT action, resource_type, resource_id, details FROM audit_logs WHERE action = ?1 ORDER BY id");
    statement.bind(1, action);
    while (statement.step()) {
        rows.push_back({statement.text(0), statement.text(1), statement.optional_text(2), statement.optional_text(3)});
    }
    return rows;
}

// A stored setting, or "<none>" when the key has no row.
inline std::string setting(TestApp& app, const char* key) { return get_setting(app.db(), key).value_or("<none>"); }

}  // namespace zarvo::testing
