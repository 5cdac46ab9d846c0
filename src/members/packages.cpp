/*
 * Lists, adds, edits and deletes packages, and keeps their values within bounds that members can
 * safely inherit. Writers pass the session, then the permission, then, for add and update, the
 * value check, and only then write the row and its audit entry. Reading needs just the session.
 * Deleting also touches the members table, so it runs both statements in one transaction and
 * writes the audit entry after the commit.
 */
#include "members/packages.hpp"

#include "auth/session.hpp"
#include "db/ledger.hpp"
#include "members/freezes.hpp"
#include "members/members.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// Columns are read by position, so this order must match the select list in `get_packages`. A
// column added in the middle of one and not the other would shift every later value into the wrong
// field.
Package map_package_row(const Statement& row) {
    Package package;
    package.id = column_text(row, 0);
    package.name = column_text(row, 1);
    package.price = column_int(row, 2);
    package.duration_days = column_int(row, 3);
    package.notes = column_optional_text(row, 4);
    package.created_at = column_int(row, 5);
    package.active = column_int(row, 6);
    package.sessions = column_int(row, 7);
    package.max_freeze_days = column_int(row, 8);
    return package;
}

std::string package_not_found_text() { return pick_text("الباقة غير موجودة", "Package not found"); }

// Every value a package hands on to its members must stay usable: a duration or freeze allowance
// out of these bounds would move end dates beyond any calendar the member form can save.
std::optional<Error> check_package(const Package& package) {
    // A package's price is what a member pays for it; below zero it would pay members to join.
    if (package.price < 0 || !money_in_range(package.price)) return fail(invalid_amount_text());
    // Both ends of each range are allowed: 1 and 3650 days pass, 0 and 3651 are refused. Sessions
    // and freeze days may be 0 because zero has a meaning there (no visit limit, the general
    // setting), while a package of 0 days would cover no time at all.
    const bool details_valid = package.duration_days >= 1 && package.duration_days <= longest_package_days &&
                               package.sessions >= 0 && package.sessions <= most_package_sessions &&
                               package.max_freeze_days >= 0 && package.max_freeze_days <= longest_freeze_days;
    if (details_valid) return std::nullopt;
    // One message covers all three values; a bad price has its own and is reported first.
    return fail(pick_text("بيانات الباقة غير صحيحة", "Invalid package details"));
}

}  // namespace

// Cheapest first, with paused packages included: the raw `active` number is passed on for the
// caller to judge.
Result<std::vector<Package>> get_packages(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    Statement statement = session->database().prepare(
        "SELECT id, name, price, duration_days, notes, created_at, active, sessions, max_freeze_days\n"
        "  FROM packages ORDER BY price ASC");
    std::vector<Package> packages;
    while (statement.step()) packages.push_back(map_package_row(statement));
    return packages;
}

// The id comes from the caller, but the creation time is taken here and `package.created_at` is
// ignored.
Result<void> add_package(AppState& state, const std::string& token, const Package& package) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "packages", "create")) return *denied;
    if (auto invalid = check_package(package)) return *invalid;
    Database& db = session->database();
    db.execute("INSERT INTO packages (id, name, price, duration_days, notes, created_at, active, sessions,\n"
               "                      max_freeze_days)\n"
               "     VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
               package.id, package.name, package.price, package.duration_days, package.notes, now_ms(),
               package.active, package.sessions, package.max_freeze_days);
    write_audit(db, session->user_id, "create_package", "packages", package.id, package.name);
    return done;
}

// Replaces every stored value except the id and creation time, so callers must send the whole
// package: one sent with `sessions` at its default of 0 loses its visit limit. The id is bound as
// ?6, ahead of sessions (?7) and freeze days (?8), so the arguments follow the numbers and not the
// order in the SQL text.
Result<void> update_package(AppState& state, const std::string& token, const Package& package) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "packages", "edit")) return *denied;
    if (auto invalid = check_package(package)) return *invalid;
    Database& db = session->database();
    // Members on the package keep what was copied to them when they joined; the new visit
    // count reaches them at their next renewal.
    const auto changed = db.execute("UPDATE packages SET name = ?1, price = ?2, duration_days = ?3, notes = ?4, active = ?5,\n"
               "       sessions = ?7, max_freeze_days = ?8\n"
               " WHERE id = ?6",
               package.name, package.price, package.duration_days, package.notes, package.active, package.id,
               package.sessions, package.max_freeze_days);
    if (changed == 0) return fail(package_not_found_text());
    write_audit(db, session->user_id, "update_package", "packages", package.id, package.name);
    return done;
}

Result<void> delete_package(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "packages", "delete")) return *denied;
    Database& db = session->database();
    // Members are detached before the package row goes, so no member is left pointing at a deleted
    // package. An unknown id returns before the commit.
    Transaction transaction(db);
    // Members keep their price, dates and sessions and become custom subscriptions.
    db.execute("UPDATE members SET package_id = NULL WHERE package_id = ?1", id);
    if (db.execute("DELETE FROM packages WHERE id = ?1", id) == 0) return fail(package_not_found_text());
    transaction.commit();
    // Only the id is known here, so the entry carries no package name.
    write_audit(db, session->user_id, "delete_package", "packages", id, std::nullopt);
    return done;
}

}  // namespace zarvo
