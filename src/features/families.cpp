// Family groups: members who joined together share one discount, which the renewal form applies
// to whichever of them renews. A member's group is the `family_id` of its row, so a member
// belongs to one group at most.
#include "features/families.hpp"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "features/features.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// Beyond this a "discount" would all but give the renewal away.
constexpr std::int64_t max_family_discount_pct = 90;

std::string family_not_found_text() { return pick_text("العيلة مش موجودة", "Family not found"); }

bool family_exists(const Database& db, const std::string& id) {
    Statement row = db.prepare("SELECT 1 FROM family_groups WHERE id = ?1");
    row.bind_all(id);
    return row.step();
}

// A scoped desk may neither regroup nor dissolve a family that holds a member it cannot see:
// either would change that member's discount behind its back.
Result<void> ensure_family_visible(const SessionContext& session, const std::string& family_id) {
    if (!session.gender_scope) return done;
    Statement members = session.database().prepare("SELECT id FROM members WHERE family_id = ?1");
    members.bind_all(family_id);
    while (members.step()) {
        if (auto visible = ensure_member_visible(session, members.text(0)); !visible) return visible;
    }
    return done;
}

void release_family_members(Database& db, const std::string& family_id) {
    db.execute("UPDATE members SET family_id = NULL WHERE family_id = ?1", family_id);
}

// An absent, null or empty id creates the group. The listed members replace the group's
// members: whoever is left off goes back to no group, and a member of another group moves here.
Result<std::string> save_family(AppState& state, const std::string& token, const std::optional<std::string>& id,
                                const std::string& name, std::int64_t discount_pct,
                                const std::vector<std::string>& member_ids) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "edit")) return *denied;
    const std::string trimmed_name = trim_copy(name);
    if (trimmed_name.empty()) return fail(pick_text("اكتب اسم العيلة", "Enter the family name"));
    const std::int64_t pct = std::clamp<std::int64_t>(discount_pct, 0, max_family_discount_pct);
    Database& db = session->database();

    const bool editing = id && !id->empty();
    if (editing) {
        if (!family_exists(db, *id)) return fail(family_not_found_text());
        if (auto visible = ensure_family_visible(*session, *id); !visible) return visible.take_error();
    }
    for (const std::string& member_id : member_ids) {
        if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();
    }

    // All or nothing: a failure halfway would leave the group's members released and not attached again.
    const std::string family_id = editing ? *id : new_id();
    Transaction transaction(db);
    if (editing) {
        db.execute("UPDATE family_groups SET name = ?2, discount_pct = ?3 WHERE id = ?1", family_id, trimmed_name, pct);
    } else {
        db.execute("INSERT INTO family_groups (id, name, discount_pct, created_at) VALUES (?1, ?2, ?3, ?4)",
                   family_id, trimmed_name, pct, now_ms());
    }
    release_family_members(db, family_id);
    for (const std::string& member_id : member_ids) {
        db.execute("UPDATE members SET family_id = ?1 WHERE id = ?2", family_id, member_id);
    }
    write_audit(db, session->user_id, "save_family", "members", family_id, trimmed_name);
    transaction.commit();
    return family_id;
}

// Newest group first, each with its members by name. A scoped desk sees a member of the other
// gender as a place without a name, phone or figures, so the group's size stays true.
Result<std::vector<FamilyGroup>> get_families(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "view")) return *denied;
    Database& db = session->database();

    auto groups = query_rows(db, "SELECT id, name, discount_pct FROM family_groups ORDER BY created_at DESC, rowid DESC",
                             [](const Statement& row) {
                                 return FamilyGroup{column_text(row, 0), column_text(row, 1), column_int(row, 2), {}};
                             });
    if (!groups) return groups.take_error();
    std::unordered_map<std::string, std::size_t> group_at;
    for (std::size_t i = 0; i < groups->size(); ++i) group_at.emplace((*groups)[i].id, i);

    // Every group's members in one read of `idx_members_family`: a read per group would walk
    // the whole members table (past each photo, to reach `family_id`) once for every group.
    Statement rows = db.prepare(
        "SELECT family_id, id, full_name, phone_number, subscription_end_date, remaining_amount, gender "
        "FROM members WHERE family_id IS NOT NULL ORDER BY family_id, full_name, id");
    while (rows.step()) {
        const auto group = group_at.find(column_text(rows, 0));
        if (group == group_at.end()) continue;  // a group that was deleted behind the members' backs
        const bool shown = !outside_gender_scope(*session, column_optional_text(rows, 6));
        // A hidden member keeps the place and nothing else: no name, phone, end date or debt.
        (*groups)[group->second].members.push_back(
            shown ? FamilyMember{column_text(rows, 1), column_text(rows, 2), column_text(rows, 3),
                                 column_text(rows, 4), column_int(rows, 5)}
                  : FamilyMember{column_text(rows, 1), std::string(hidden_member_name), "", "", 0});
    }
    return groups;
}

// Dissolving a group leaves its members in place, without a group; nothing is audited.
Result<void> delete_family(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "edit")) return *denied;
    Database& db = session->database();

    if (!family_exists(db, id)) return fail(family_not_found_text());
    if (auto visible = ensure_family_visible(*session, id); !visible) return visible.take_error();
    Transaction transaction(db);
    release_family_members(db, id);
    db.execute("DELETE FROM family_groups WHERE id = ?1", id);
    transaction.commit();
    return done;
}

// [percentage, group name]: [0, null] for a member without a group, for an unknown member and
// for a group id that names no group. Any signed-in desk may ask: every renewal does.
Result<std::pair<std::int64_t, std::optional<std::string>>> get_member_family_discount(AppState& state,
                                                                                       const std::string& token,
                                                                                       const std::string& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();

    Statement row = session->database().prepare(
        "SELECT f.discount_pct, f.name FROM members m JOIN family_groups f ON f.id = m.family_id WHERE m.id = ?1");
    row.bind_all(member_id);
    if (!row.step()) return std::pair<std::int64_t, std::optional<std::string>>{0, std::nullopt};
    return std::pair<std::int64_t, std::optional<std::string>>{column_int(row, 0), column_text(row, 1)};
}

}  // namespace

void register_family_commands(CommandTable& t) {
    t.add("save_family", save_family, {"token", "id", "name", "discountPct", "memberIds"});
    t.add("get_families", get_families, {"token"});
    t.add("delete_family", delete_family, {"token", "id"});
    t.add("get_member_family_discount", get_member_family_discount, {"token", "memberId"});
}

}  // namespace zarvo
