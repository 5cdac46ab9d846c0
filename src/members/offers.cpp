/*
 * Lists, adds, edits and deletes offers in the database of the caller's session. Each function
 * first resolves the token to a session; the three writers then ask for their own permission on
 * "offers", and add and update also check the range of the value, before the offers table is
 * touched. A refusal comes back as a failed Result, and the audit entry is written only after the
 * change has succeeded.
 */
#include "auth/session.hpp"
#include "db/ledger.hpp"
#include "members/members.hpp"
#include "members/packages.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

std::string offer_not_found_text() { return pick_text("العرض غير موجود", "Offer not found"); }

}  // namespace

// Needs a session but no offers permission. Inactive offers are in the list too, so a caller that
// wants only usable ones must look at `active`.
Result<std::vector<Offer>> get_offers(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    Statement statement = session->database().prepare(
        "SELECT id, name, offer_type, value, active, created_at FROM offers ORDER BY created_at DESC");
    std::vector<Offer> offers;
    while (statement.step()) {
        Offer offer;
        offer.id = column_text(statement, 0);
        offer.name = column_text(statement, 1);
        offer.offer_type = column_text(statement, 2);
        offer.value = column_int(statement, 3);
        // Only a stored 1 reads as active; a 0 or a 2 gives false.
        offer.active = column_int(statement, 4) == 1;
        offer.created_at = column_int(statement, 5);
        offers.push_back(std::move(offer));
    }
    return offers;
}

// `offer.created_at` is ignored: the row gets the current time, which puts a new offer at the head
// of the list.
Result<void> add_offer(AppState& state, const std::string& token, const Offer& offer) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "offers", "create")) return *denied;
    if (!money_in_range(offer.value)) return fail(invalid_amount_text());
    Database& db = session->database();
    db.execute("INSERT INTO offers (id, name, offer_type, value, active, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               offer.id, offer.name, offer.offer_type, offer.value, offer.active, now_ms());
    write_audit(db, session->user_id, "create_offer", "offers", offer.id, offer.name);
    return done;
}

Result<void> update_offer(AppState& state, const std::string& token, const Offer& offer) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "offers", "edit")) return *denied;
    if (!money_in_range(offer.value)) return fail(invalid_amount_text());
    Database& db = session->database();
    const auto changed = db.execute("UPDATE offers SET name = ?1, offer_type = ?2, value = ?3, active = ?4 WHERE id = ?5", offer.name,
               offer.offer_type, offer.value, offer.active, offer.id);
    // The row count doubles as the existence test: zero means no offer has this id, and the
    // function leaves before the audit entry.
    if (changed == 0) return fail(offer_not_found_text());
    write_audit(db, session->user_id, "update_offer", "offers", offer.id, offer.name);
    return done;
}

Result<void> delete_offer(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "offers", "delete")) return *denied;
    Database& db = session->database();
    // Clearing the members' references and deleting the offer belong together. With an unknown id
    // the function returns before the commit, so neither step is committed.
    Transaction transaction(db);
    // Members keep the discount already stored with them and lose only the reference.
    db.execute("UPDATE members SET offer_id = NULL WHERE offer_id = ?1", id);
    if (db.execute("DELETE FROM offers WHERE id = ?1", id) == 0) return fail(offer_not_found_text());
    transaction.commit();
    write_audit(db, session->user_id, "delete_offer", "offers", id, std::nullopt);
    return done;
}

}  // namespace zarvo
