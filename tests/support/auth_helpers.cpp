/*
 * Creates staff accounts and sessions by writing to the database directly, so a test gets a token
 * without going through the sign-in form. Both sign-in helpers first create a user and then open a
 * session for it. Each database step takes db_lock for itself, so a caller must not hold that
 * lock.
 */
#include "support/auth_helpers.hpp"

#include <mutex>
#include <stdexcept>

#include "auth/passwords.hpp"
#include "auth/session.hpp"
#include "auth/sign_in.hpp"
#include "db/database.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"

namespace zarvo::testing {

namespace {

// One bcrypt hash per test run: each costs a noticeable fraction of a second.
const std::string& test_password_hash() {
    // Hashed on the first call and shared by every account afterwards. If hashing throws, the
    // static stays unset and the next call tries again.
    static const std::string hash = [] {
        auto hashed = hash_password(test_password);
        if (!hashed) throw std::runtime_error("hashing failed: " + hashed.error());
        return *hashed;
    }();
    return hash;
}

std::string create_user(TestApp& app, const std::string& email, const std::string& name, bool super_admin,
                        const std::string& gender_scope) {
    const std::string id = new_id();
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    app.db().execute(
        "INSERT INTO users (id, email, full_name, password_hash, active, created_at, is_super_admin, gender_scope)\n"
        "         VALUES (?1, ?2, ?3, ?4, 1, ?5, ?6, ?7)",
        id, email, name, test_password_hash(), now_ms(), super_admin, gender_scope);
    return id;
}

std::string open_session(TestApp& app, const std::string& user_id) {
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    return start_session(app.db(), user_id).token;
}

}  // namespace

std::string sign_in_admin(TestApp& app) {
    // The first manager gets the well-known address; any further one a fresh address.
    std::string email = test_admin_email;
    {
        // The block releases the lock before create_user takes it again; std::mutex cannot be
        // locked twice by one thread.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement taken = app.db().prepare("SELECT 1 FROM users WHERE email = ?1");
        taken.bind_all(email);
        if (taken.step()) email = "manager-" + new_id().substr(0, 8) + "@club.test";
    }
    return open_session(app, create_user(app, email, "Club Manager", true, "all"));
}

std::string sign_in_with_keys(TestApp& app, const std::string& admin_token, std::vector<std::string> keys,
                              std::string gender_scope) {
    (void)admin_token;  // the accounts are written directly; the token shows who set them up
    // One suffix goes into the email, the name and the role, so repeated calls in one test get
    // separate accounts and their rows are easy to match up.
    const std::string suffix = new_id().substr(0, 8);
    const std::string role_id = new_id();
    const std::string user_id =
        create_user(app, "staff-" + suffix + "@club.test", "Staff " + suffix, false, gender_scope);
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Database& db = app.db();
        db.execute("INSERT INTO roles (id, name, description, created_at) VALUES (?1, ?2, NULL, ?3)", role_id,
                   "Test role " + suffix, now_ms());
        for (const std::string& key : keys) {
            // "sales:view" splits at the first colon into the resource "sales" and the action
            // "view".
            const auto colon = key.find(':');
            if (colon == std::string::npos) throw std::invalid_argument("not a permission key: " + key);
            const std::string resource = key.substr(0, colon), action = key.substr(colon + 1);
            Statement known = db.prepare("SELECT id FROM permissions WHERE resource = ?1 AND action = ?2");
            known.bind_all(resource, action);
            // The permission must already be in the table. A misspelt key stops the test here
            // instead of giving an account that quietly lacks the right.
            if (!known.step()) throw std::invalid_argument("no such permission: " + key);
            // OR IGNORE lets the same key appear twice in the list.
            db.execute("INSERT OR IGNORE INTO role_permissions (role_id, permission_id) VALUES (?1, ?2)", role_id,
                       known.text(0));
        }
        db.execute("INSERT INTO user_roles (user_id, role_id) VALUES (?1, ?2)", user_id, role_id);
    }
    return open_session(app, user_id);
}

std::string user_id_of(TestApp& app, const std::string& token) {
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    Statement statement = app.db().prepare("SELECT user_id FROM sessions WHERE token = ?1");
    // The sessions table is searched by the token's hash, so the plain token handed to the test
    // would not match a row.
    statement.bind_all(session_token_hash(token));
    statement.expect_row();
    return statement.text(0);
}

}  // namespace zarvo::testing
