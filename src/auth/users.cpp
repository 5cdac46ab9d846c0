/*
 * Carries out the staff account commands against SQLite for the holder of a session token. Each
 * command turns the token into a session, checks the matching "users" permission and works on the
 * database that session gives out; a refusal comes back as an error result. A caller can't pass on
 * more than they have: a scoped session is held to its own gender scope, and newly given roles to
 * keys the caller holds. Creating and updating run their checks before the first write, group the
 * writes in one transaction, and write the audit row after the commit.
 */
#include "auth/users.hpp"

#include <algorithm>
#include <set>

#include "auth/gender_scope.hpp"
#include "auth/passwords.hpp"
#include "auth/roles.hpp"
#include "auth/session.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

std::string name_and_email_required_text() {
    return pick_text("الاسم والبريد الإلكتروني مطلوبان", "Name and email are required");
}
std::string email_in_use_text() {
    return pick_text("هذا البريد الإلكتروني مستخدم بالفعل", "This email is already in use");
}
std::string wider_visibility_text() {
    return pick_text("مش مسموح تدي صلاحية رؤية أوسع من صلاحيتك", "You can't grant wider visibility than your own");
}
// Used by update_user for two cases: a super admin being set inactive, and callers setting
// themselves inactive.
std::string cannot_disable_text() { return pick_text("لا يمكن إيقاف هذا الحساب", "This account can't be disabled"); }

// Every role must exist, and a role the target does not hold yet may carry only keys
// the caller holds. Checked before anything is written.
std::optional<Error> check_roles_to_give(const SessionContext& session, const Database& db,
                                         const std::vector<std::string>& role_ids,
                                         const std::set<std::string>& already_held) {
    for (const std::string& role_id : role_ids) {
        if (query_i64(db, "SELECT COUNT(*) FROM roles WHERE id = ?1", role_id) == 0) {
            // The same text the link's foreign key would give.
            return fail("FOREIGN KEY constraint failed");
        }
        // A role the target already has is not weighed against the caller's keys. If the target
        // holds A and the request lists A and B, only B's keys are compared, so a caller with
        // fewer keys can still save the account without stripping A from it.
        if (already_held.count(role_id)) continue;
        if (auto missing = first_key_not_held(session, role_permission_keys(db, role_id))) {
            return fail(grant_refusal_text(*missing));
        }
    }
    // No value means the whole list may be given; an empty list passes too.
    return std::nullopt;
}

// Only adds links, so update_user clears the old ones first. OR IGNORE skips a pair that collides
// with a uniqueness rule instead of failing the save. Both callers run this inside their open
// transaction.
void link_roles(Database& db, const std::string& user_id, const std::vector<std::string>& role_ids) {
    for (const std::string& role_id : role_ids) {
        db.execute("INSERT OR IGNORE INTO user_roles (user_id, role_id) VALUES (?1, ?2)", user_id, role_id);
    }
}

}  // namespace

// A user without roles, or an id that matches nobody, gives an empty list rather than an error.
std::vector<RoleRef> load_user_roles(const Database& db, const std::string& user_id) {
    Statement statement = db.prepare(
        "SELECT r.id, r.name FROM roles r JOIN user_roles ur ON r.id = ur.role_id WHERE ur.user_id = ?1 ORDER BY "
        "r.name");
    statement.bind_all(user_id);
    std::vector<RoleRef> roles;
    while (statement.step()) roles.push_back({statement.text(0), statement.text(1)});
    return roles;
}

// Works in two passes: first the user rows, then the roles of each user with one more query per
// row. A user without roles therefore still appears, with empty lists.
Result<std::vector<UserRow>> get_users(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "users", "view")) return *denied;
    Database& db = session->database();

    std::vector<UserRow> users;
    {
        // Super admins come first, then the oldest accounts. A NULL scope is reported as 'all'.
        // The column order here must match the indexes read below.
        Statement statement = db.prepare(
            "SELECT id, email, full_name, phone, is_super_admin, active, last_login, created_at, "
            "COALESCE(gender_scope, 'all')\n"
            "         FROM users ORDER BY is_super_admin DESC, created_at ASC");
        while (statement.step()) {
            UserRow row;
            row.id = statement.text(0);
            row.email = statement.text(1);
            row.full_name = statement.text(2);
            // Stays empty for a NULL column, so a missing phone differs from an empty one.
            row.phone = statement.optional_text(3);
            row.is_super_admin = statement.int64(4) == 1;
            row.active = statement.int64(5) == 1;
            row.last_login = statement.optional_int64(6);
            row.created_at = statement.int64(7);
            row.gender_scope = statement.text(8);
            users.push_back(std::move(row));
        }
    }
    for (UserRow& user : users) {
        // The loop owns the list returned by the call, so names and ids can be moved out of it.
        // Both vectors grow together: roles[i] and role_ids[i] describe the same role.
        for (RoleRef& role : load_user_roles(db, user.id)) {
            user.roles.push_back(std::move(role.name));
            user.role_ids.push_back(std::move(role.id));
        }
    }
    return users;
}

Result<std::string> add_user(AppState& state, const std::string& token, const UserInput& input) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // A copy, because the scope may be filled in below while the input is const.
    UserInput user = input;
    // A scoped manager's new staff see what the manager sees, unless asked otherwise.
    if (!user.gender_scope && session->gender_scope) user.gender_scope = session->gender_scope;
    if (auto denied = require_permission(*session, "users", "create")) return *denied;
    Database& db = session->database();

    if (user.is_super_admin && !session->is_super_admin) {
        return fail(pick_text("فقط المدير العام يمكنه إنشاء مدير عام آخر",
                              "Only a super admin can create another super admin"));
    }
    // The lowered, trimmed form is what gets stored and compared, so two spellings that differ
    // only in case or outer spaces count as one address.
    const std::string email = unicode_lower(trim_unicode(user.email));
    const std::string name = trim_copy(user.full_name);
    if (email.empty() || name.empty()) return fail(name_and_email_required_text());
    // A missing password becomes an empty string and goes through the same length check, unlike in
    // update_user, where it means no change.
    const std::string password = user.password.value_or("");
    if (!password_long_enough(password)) return fail(password_too_short_text());
    if (query_i64(db, "SELECT COUNT(*) FROM users WHERE lower(email) = ?1", email) > 0)
        return fail(email_in_use_text());
    const std::string scope = normalize_gender_scope(user.gender_scope);
    // The test is equality, not an order of widths: a scoped caller can hand out exactly their own
    // scope. A request without a scope has already been given the caller's above.
    if (session->gender_scope && scope != *session->gender_scope) return fail(wider_visibility_text());
    // A new user holds nothing yet, so the empty set puts each listed role through the key check.
    if (auto refused = check_roles_to_give(*session, db, user.role_ids, {})) return *refused;

    const std::string user_id = new_id();
    // Hashed before the transaction opens, so a failed hash returns with nothing written.
    auto hash = hash_password(password);
    if (!hash) return hash.take_error();

    // The user row goes in before the links that refer to it, and one commit covers both, so an
    // account can't be stored with only part of its roles.
    Transaction transaction(db);
    db.execute(
        "INSERT INTO users (id, email, full_name, phone, password_hash, active, created_at, is_super_admin, "
        "gender_scope)\n"
        "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
        user_id, email, name, fold_optional_digits(user.phone), *hash, user.active, now_ms(), user.is_super_admin,
        scope);
    link_roles(db, user_id, user.role_ids);
    transaction.commit();
    write_audit(db, session->user_id, "create_user", "users", user_id, email);
    return user_id;
}

// Email, name, phone, both flags and the role list are replaced by what is sent, so the caller
// must send them all. Password and gender scope change only when given.
Result<void> update_user(AppState& state, const std::string& token, const std::string& user_id, const UserInput& user) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "users", "edit")) return *denied;
    Database& db = session->database();

    if (session->gender_scope) {
        std::string target_scope = "all";
        try {
            Statement statement = db.prepare("SELECT COALESCE(gender_scope,'all') FROM users WHERE id = ?1");
            statement.bind_all(user_id);
            // An id without a row also keeps "all", so a scoped caller gets the visibility refusal
            // for it before the lookup further down.
            if (statement.step()) target_scope = statement.text(0);
        } catch (const DbError&) {
            // Unreadable counts as "all", which a scoped caller may not touch.
        }
        if (target_scope != *session->gender_scope) return fail(wider_visibility_text());
        if (user.gender_scope && normalize_gender_scope(user.gender_scope) != *session->gender_scope) {
            return fail(wider_visibility_text());
        }
    }

    bool target_is_super_admin = false;
    bool target_active = false;
    {
        Statement statement = db.prepare("SELECT is_super_admin, active FROM users WHERE id = ?1");
        statement.bind_all(user_id);
        statement.expect_row();
        // The type test comes first because SQLite converts on reading: a text '1' would also read
        // as the number 1. Only a stored integer 1 counts.
        target_is_super_admin = statement.column_type(0) == 1 /* SQLITE_INTEGER */ && statement.int64(0) == 1;
        target_active = statement.int64(1) == 1;
    }

    if (target_is_super_admin) {
        if (!session->is_super_admin) {
            return fail(pick_text("لا يمكنك تعديل حساب المدير العام", "You can't edit the super admin account"));
        }
        // Covers removing the super admin flag. With two active super admins the count of others
        // is 1 and the change passes; with one it is 0 and is refused. An inactive target was not
        // among the active ones, so its demotion can't lower their number.
        if (!user.is_super_admin && target_active) {
            auto others = query_i64_checked(
                db, "SELECT COUNT(*) FROM users WHERE is_super_admin = 1 AND active = 1 AND id != ?1", user_id);
            if (!others) return others.take_error();
            if (*others == 0) {
                return fail(pick_text("يجب أن يبقى مدير عام واحد على الأقل", "At least one super admin must remain"));
            }
        }
        // Goes by the stored flag, so removing the rights and disabling in one save is refused as
        // well. The rights must be removed in one save and the account disabled in a later one.
        if (!user.active) return fail(cannot_disable_text());
    } else {
        if (user.is_super_admin && !session->is_super_admin) {
            return fail(pick_text("فقط المدير العام يمكنه منح أو سحب صلاحية المدير العام",
                                  "Only a super admin can grant or remove super admin rights"));
        }
        if (!user.active && user_id == session->user_id) return fail(cannot_disable_text());
    }

    const std::string email = unicode_lower(trim_unicode(user.email));
    const std::string name = trim_copy(user.full_name);
    if (email.empty() || name.empty()) return fail(name_and_email_required_text());
    // The user's own row is left out, otherwise saving with an unchanged email would count as a
    // clash.
    if (query_i64(db, "SELECT COUNT(*) FROM users WHERE lower(email) = ?1 AND id != ?2", email, user_id) >= 1) {
        return fail(email_in_use_text());
    }
    // A missing or empty password keeps the current one and skips the length check.
    const bool new_password = user.password && !user.password->empty();
    if (new_password && !password_long_enough(*user.password)) return fail(password_too_short_text());

    // Read before the links are rewritten; the three role and password checks below compare
    // against this earlier state.
    std::set<std::string> held_roles;
    for (const RoleRef& role : load_user_roles(db, user_id)) held_roles.insert(role.id);
    // Compared as sets, so order and repeats don't matter: [a, b, b] equals a held {a, b} and
    // passes, while [a] is refused.
    if (user_id == session->user_id && !session->is_super_admin &&
        std::set<std::string>(user.role_ids.begin(), user.role_ids.end()) != held_roles) {
        return fail(pick_text("لا يمكنك تغيير أدوارك بنفسك", "You can't change your own roles"));
    }
    if (auto refused = check_roles_to_give(*session, db, user.role_ids, held_roles)) return *refused;
    // Setting someone else's password takes over their account, and with it their keys:
    // only allowed over an account whose keys the caller holds too.
    if (new_password && user_id != session->user_id && !session->is_super_admin) {
        // Gathers the keys of the roles held before this save; newly given roles were already
        // checked above.
        std::vector<std::string> target_keys;
        for (const std::string& role_id : held_roles) {
            for (std::string& key : role_permission_keys(db, role_id)) target_keys.push_back(std::move(key));
        }
        // Sorted across all roles, so the key named in a refusal doesn't depend on the order of
        // role ids.
        std::sort(target_keys.begin(), target_keys.end());
        if (auto missing = first_key_not_held(*session, target_keys)) return fail(grant_refusal_text(*missing));
    }

    std::optional<std::string> hash;
    if (new_password) {
        auto hashed = hash_password(*user.password);
        if (!hashed) return hashed.take_error();
        hash = std::move(*hashed);
    }

    Transaction transaction(db);
    db.execute(
        "UPDATE users SET email = ?1, full_name = ?2, phone = ?3, active = ?4, is_super_admin = ?5 WHERE id = ?6",
        email, name, fold_optional_digits(user.phone), user.active, user.is_super_admin, user_id);
    // The sessions table is matched on the token's hash, so the caller's token is hashed for the
    // comparison. When the password belongs to someone else, none of their sessions matches it and
    // all of them end.
    if (hash) {
        db.execute("UPDATE users SET password_hash = ?1 WHERE id = ?2", *hash, user_id);
        // A new password ends every session of the user but the one that set it.
        db.execute("DELETE FROM sessions WHERE user_id = ?1 AND token != ?2", user_id, session_token_hash(token));
    }
    // Links are replaced as a whole: held {a, b} with [b, c] sent ends as {b, c}. The transaction
    // keeps the moment without roles from being committed.
    db.execute("DELETE FROM user_roles WHERE user_id = ?1", user_id);
    link_roles(db, user_id, user.role_ids);
    // Never ends the caller's own session, since disabling oneself was refused above.
    if (!user.active) db.execute("DELETE FROM sessions WHERE user_id = ?1", user_id);
    // Without a scope in the request the stored one stays, so a save that omits it can't widen or
    // narrow what the user sees.
    if (user.gender_scope) {
        db.execute("UPDATE users SET gender_scope = ?1 WHERE id = ?2", normalize_gender_scope(user.gender_scope),
                   user_id);
    }
    transaction.commit();
    write_audit(db, session->user_id, "update_user", "users", user_id, email);
    return done;
}

Result<void> delete_user(AppState& state, const std::string& token, const std::string& user_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "users", "delete")) return *denied;
    Database& db = session->database();

    if (user_id == session->user_id) {
        return fail(pick_text("لا يمكنك حذف حسابك الحالي", "You can't delete your own account"));
    }
    {
        // Refused for any caller, super admins included; the rights have to be removed through
        // update_user before the account can be deleted.
        Statement statement = db.prepare("SELECT is_super_admin FROM users WHERE id = ?1");
        statement.bind_all(user_id);
        statement.expect_row();
        if (statement.column_type(0) == 1 /* SQLITE_INTEGER */ && statement.int64(0) == 1) {
            return fail(pick_text("لا يمكن حذف المدير العام", "The super admin can't be deleted"));
        }
    }
    db.execute("DELETE FROM users WHERE id = ?1", user_id);
    write_audit(db, session->user_id, "delete_user", "users", user_id, std::nullopt);
    return done;
}

}  // namespace zarvo
