// Sales leads: recording, following up, closing as won when the person joins, and removing.
#include "growth/leads.hpp"

#include <array>
#include <vector>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "growth/growth.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// The statuses a save accepts. touch_lead and mark_lead_won write 'contacted' and 'won' as
// literals in their SQL, so a renamed status has to change there too.
constexpr std::array<std::string_view, 5> lead_statuses{"new", "contacted", "trial", "won", "lost"};

// Compared exactly as sent: " new" or "New" is not a status.
bool is_lead_status(std::string_view status) {
    for (const std::string_view known : lead_statuses) {
        if (status == known) return true;
    }
    return false;
}

std::string lead_not_found_text() { return pick_text("العميل المحتمل ده مش موجود", "Lead not found"); }

// Columns are read by position, 0 to 14, into an aggregate: the SELECT in get_leads, the indexes
// here and the field order of Lead must all agree. A column added in the middle of one shifts the
// rest.
Lead read_lead(const Statement& row) {
    return Lead{column_text(row, 0),          column_text(row, 1),          column_text(row, 2),
                column_optional_text(row, 3), column_optional_text(row, 4), column_text(row, 5),
                column_optional_text(row, 6), column_optional_text(row, 7), column_optional_text(row, 8),
                column_optional_text(row, 9), column_optional_int(row, 10), column_int(row, 11),
                column_int(row, 12),          column_int(row, 13),          column_optional_text(row, 14)};
}

// The LEFT JOIN keeps a lead whose recording user no longer exists; its user name then comes back
// null. Ordering by updated_at means that every save, touch or win moves a lead to the top, and
// that the cut at the limit drops those left alone longest.
Result<std::vector<Lead>> get_leads(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "leads", "view")) return *denied;

    return query_rows(session->database(),
                      "SELECT l.id, l.name, l.phone, l.source, l.interest, l.status, l.note, l.next_follow_up,\n"
                      "       l.lost_reason, l.member_id, l.last_contact, l.contacts, l.created_at, l.updated_at,\n"
                      "       u.full_name\n"
                      "FROM leads l LEFT JOIN users u ON u.id = l.user_id\n"
                      "ORDER BY l.updated_at DESC LIMIT ?1",
                      read_lead, max_listed_leads);
}

// Creates or updates according to whether a row with this id exists, and returns the id used,
// which a page that sent none needs for its next save. The permission asked for follows from that
// choice, so it can't be checked before the lookup.
Result<std::string> save_lead(AppState& state, const std::string& token, const Lead& lead) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // The form's own mistakes are reported before the permission, whoever sends them.
    const std::string name = trim_copy(lead.name);
    // Kept in ASCII digits, the form the members' phones are in, so a lead who already joined is told.
    const std::string phone = fold_digits(trim_unicode(lead.phone));
    // Tested after trimming, so a name of nothing but spaces is refused as well.
    if (name.empty() || phone.empty()) {
        return fail(pick_text("الاسم ورقم الموبايل مطلوبين", "Name and mobile number are required"));
    }
    if (!is_lead_status(lead.status)) return fail(pick_text("حالة غير معروفة", "Unknown status"));
    Database& db = session->database();
    const std::int64_t now = now_ms();

    // An empty id skips the query. An id that is sent but matches no row gives false and goes on
    // to the insert, which keeps that id.
    const bool exists = !lead.id.empty() && query_i64(db, "SELECT COUNT(*) FROM leads WHERE id = ?1", lead.id) > 0;
    if (exists) {
        if (auto denied = require_permission(*session, "leads", "edit")) return *denied;
        // The contact counters, the creator and the creation time belong to the back end.
        db.execute("UPDATE leads SET name = ?2, phone = ?3, source = ?4, interest = ?5, status = ?6, note = ?7,\n"
                   "       next_follow_up = ?8, lost_reason = ?9, member_id = ?10, updated_at = ?11\n"
                   "WHERE id = ?1",
                   lead.id, name, phone, lead.source, lead.interest, lead.status, lead.note, lead.next_follow_up,
                   lead.lost_reason, lead.member_id, now);
        write_audit(db, session->user_id, "update_lead", "leads", lead.id, lead.status);
        return lead.id;
    }

    if (auto denied = require_permission(*session, "leads", "create")) return *denied;
    // The page may choose the id of a lead that does not exist yet.
    const std::string id = lead.id.empty() ? new_id() : lead.id;
    // Twelve values fill fourteen columns: contacts starts at a literal 0, and ?12 is used twice,
    // so created_at and updated_at are equal on a fresh lead.
    db.execute("INSERT INTO leads (id, name, phone, source, interest, status, note, next_follow_up, lost_reason,\n"
               "                   member_id, contacts, user_id, created_at, updated_at)\n"
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 0, ?11, ?12, ?12)",
               id, name, phone, lead.source, lead.interest, lead.status, lead.note, lead.next_follow_up,
               lead.lost_reason, lead.member_id, session->user_id, now);
    write_audit(db, session->user_id, "create_lead", "leads", id, name);
    return id;
}

// One more contact with the lead (a message sent): a new lead becomes contacted.
Result<void> touch_lead(AppState& state, const std::string& token, const std::string& id,
                        const std::optional<std::string>& next_follow_up) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"leads", "edit"}, {"leads", "create"}})) return *denied;

    const std::int64_t now = now_ms();
    // All in one statement, so the count is raised from the stored value and the CASE sees the
    // status from before the update. A "new" lead with 0 contacts becomes "contacted" with 1; a
    // "trial" lead with 4 stays "trial" with 5. A null follow-up date keeps the stored one, so
    // clearing it takes a save_lead.
    const std::int64_t changed = session->database().execute(
        "UPDATE leads SET contacts = contacts + 1, last_contact = ?2, updated_at = ?2,\n"
        "       status = CASE WHEN status = 'new' THEN 'contacted' ELSE status END,\n"
        "       next_follow_up = COALESCE(?3, next_follow_up)\n"
        "WHERE id = ?1",
        id, now, next_follow_up);
    // No row changed means that no lead has this id.
    if (changed == 0) return fail(lead_not_found_text());
    return done;
}

Result<void> delete_lead(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "leads", "delete")) return *denied;
    Database& db = session->database();

    // The row count doubles as the existence check, so the audit entry is written only when a lead
    // was really removed.
    if (db.execute("DELETE FROM leads WHERE id = ?1", id) == 0) return fail(lead_not_found_text());
    write_audit(db, session->user_id, "delete_lead", "leads", id, std::nullopt);
    return done;
}

}  // namespace

// Turns a DbError into an error result, on which add_member returns before its commit. An id that
// matches no lead changes nothing and still succeeds, so the registration goes on. Clearing the
// follow-up date leaves a won lead with no pending reminder.
Result<void> mark_lead_won(Database& db, std::string_view lead_id, std::string_view member_id) {
    try {
        // The reason a lead was once lost stays on record.
        db.execute("UPDATE leads SET status = 'won', member_id = ?2, updated_at = ?3, next_follow_up = NULL\n"
                   "WHERE id = ?1",
                   lead_id, member_id, now_ms());
    } catch (const DbError& error) {
        return fail(error.what());
    }
    return done;
}

// The listed names follow each handler's parameters in order, leaving out the leading state:
// touch_lead's "nextFollowUp" is its next_follow_up.
void register_lead_commands(CommandTable& t) {
    t.add("get_leads", get_leads, {"token"});
    t.add("save_lead", save_lead, {"token", "lead"});
    t.add("touch_lead", touch_lead, {"token", "id", "nextFollowUp"});
    t.add("delete_lead", delete_lead, {"token", "id"});
}

}  // namespace zarvo
