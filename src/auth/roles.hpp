// The permission vocabulary, the built-in roles and their default grants, and the
// start-up seed that keeps the stored roles and permissions in step with them.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvo {

class Database;
struct SessionContext;

struct BuiltinRole {
    std::string_view name;
    std::string_view description_ar;
    std::string_view description_en;
};

// In seed order. Names are compared exactly (case-sensitive, with the space).
inline constexpr std::array<BuiltinRole, 4> builtin_roles{{
    {"Super Admin", "صلاحيات كاملة على النظام", "Full access to everything"},
    {"Admin", "إدارة الصالة والموظفين", "Runs the zarvo and the staff"},
    {"Reception", "الاستقبال: الأعضاء والحضور والمبيعات", "Front desk: members, check-in and sales"},
    {"Trainer", "المدرب: التمارين والمواعيد", "Trainer: workouts and appointments"},
}};

inline constexpr std::string_view super_admin_role_name = "Super Admin";

bool is_builtin_role(std::string_view name);

// The 23 dashboard widgets, in the order the dashboard lays them out.
inline constexpr std::array<std::string_view, 23> dashboard_widgets{
    "kpi_members",   "kpi_checkins",   "kpi_new_members", "kpi_expiring",   "kpi_revenue_today", "kpi_revenue_month",
    "kpi_pos_today", "kpi_debts",      "chart_revenue",   "chart_checkins", "heatmap_peak",      "goal_progress",
    "list_expiring", "list_at_risk",   "list_debts",      "list_low_stock", "list_birthdays",    "list_recent_checkins",
    "top_products",  "packages_split", "leaderboard",     "churn_radar",    "crowd_meter"};

using PermissionPairText = std::pair<std::string, std::string>;

// The 105 (resource, action) pairs: 82 resource pairs, then the 23 widget pairs.
std::vector<PermissionPairText> permission_vocabulary();

// "resource:action"
std::string permission_key(std::string_view resource, std::string_view action);

// The first-time keys of a built-in role; empty for any other name, "Super Admin" included.
std::vector<std::string> default_role_permissions(std::string_view role_name);

// The widgets of `widgets` that the session may see, in the given order.
std::vector<std::string> allowed_widgets(const SessionContext& session, const std::vector<std::string>& widgets);

// The keys a role holds, ordered by resource, then action. Throws DbError.
std::vector<std::string> role_permission_keys(const Database& db, std::string_view role_id);

// Nobody gives more than they hold: the refusal naming the first key of `keys` that the
// session lacks, or nothing (always nothing for a super admin).
std::optional<std::string> first_key_not_held(const SessionContext& session, const std::vector<std::string>& keys);

// "You can't grant a permission you don't have ({key})", in the current language.
std::string grant_refusal_text(std::string_view key);

// Built-in roles, the vocabulary, renamed and stale keys, the super-admin grant and
// the one-time default grants (flags rbac_defaults_v2 .. v6). Throws DbError.
void seed_roles_and_permissions(Database& db);

}  // namespace zarvo
