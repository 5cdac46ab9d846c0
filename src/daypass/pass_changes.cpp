// Removing a pass sold by mistake, and linking a visitor's passes to the member the visitor became.
#include <optional>
#include <string>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "daypass/daypass.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "features/features.hpp"
#include "members/members.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

struct StoredPass {
    std::optional<std::string> phone;
    std::string gender;
};

// Nothing when the id names no pass; a failed read is thrown.
std::optional<StoredPass> find_pass(const Database& db, const std::string& id) {
    Statement row = db.prepare("SELECT phone, gender FROM day_passes WHERE id = ?1");
    row.bind_all(id);
    if (!row.step()) return std::nullopt;
    return StoredPass{row.optional_text(0), row.text(1)};
}

std::string not_allowed_text() { return pick_text("مش مسموح لك", "Not allowed"); }

Result<void> delete_day_pass(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "daypass", "delete")) return *denied;
    Database& db = session->database();

    std::optional<StoredPass> pass;
    try {
        pass = find_pass(db, id);
    } catch (const DbError&) {
        return fail(visitor_not_found_text());
    }
    if (!pass) return fail(visitor_not_found_text());
    if (outside_gender_scope(*session, pass->gender)) return fail(not_allowed_text());

    // The pass's own payment leaves the cashbox with it; day-pass income booked by hand stays.
    Transaction transaction(db);
    db.execute("DELETE FROM payments WHERE kind = 'day_pass' AND ref_id = ?1", id);
    db.execute("DELETE FROM day_passes WHERE id = ?1", id);
    write_audit(db, session->user_id, "delete_day_pass", "daypass", id, std::nullopt);
    transaction.commit();
    return done;
}

// Called once the visitor was saved as a member: the pass, and every pass under the same phone
// that no member claims yet, now belong to that member. Passes without a phone are never linked
// by name: two walk-ins may share one.
Result<void> mark_day_pass_converted(AppState& state, const std::string& token, const std::string& id,
                                     const std::string& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"daypass", "create"}, {"members", "create"}})) {
        return *denied;
    }
    Database& db = session->database();

    const std::optional<StoredPass> pass = find_pass(db, id);
    if (!pass) return fail(visitor_not_found_text());
    auto members_named = query_i64_checked(db, "SELECT COUNT(*) FROM members WHERE id = ?1", member_id);
    if (!members_named) return members_named.take_error();
    if (*members_named == 0) return fail(member_not_found_text());
    if (outside_gender_scope(*session, pass->gender)) return fail(not_allowed_text());
    if (auto hidden = ensure_member_visible(*session, member_id); !hidden) return hidden.take_error();

    Transaction transaction(db);
    db.execute("UPDATE day_passes SET member_id = ?1 WHERE id = ?2", member_id, id);
    if (pass->phone && !pass->phone->empty()) {
        db.execute("UPDATE day_passes SET member_id = ?1 WHERE phone = ?2 AND member_id IS NULL", member_id,
                   *pass->phone);
    }
    write_audit(db, session->user_id, "convert_day_pass", "daypass", id, member_id);
    transaction.commit();
    return done;
}

}  // namespace

void register_day_pass_change_commands(CommandTable& t) {
    t.add("delete_day_pass", delete_day_pass, {"token", "id"});
    t.add("mark_day_pass_converted", mark_day_pass_converted, {"token", "id", "memberId"});
}

}  // namespace zarvo
