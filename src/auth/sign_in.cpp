/*
 * Creates the first manager account, signs users in and out, and describes a signed-in user to the
 * client. Both create_first_admin() and login() end in start_session(), which stores a new session
 * and builds its reply with load_login_response(); check_session() builds the same reply for an
 * existing token. The database lock guards the shared connection, and the helpers that take a
 * Database expect their caller to hold the access they need. Passwords are compared as hashes, and
 * sessions are stored under the hash of their token.
 */
#include "auth/sign_in.hpp"

#include <algorithm>
#include <mutex>
#include <optional>

#include "auth/attempt_limit.hpp"
#include "auth/passwords.hpp"
#include "auth/session.hpp"
#include "auth/users.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

// Disabled super admins are not counted. needs_setup() and create_first_admin() share this text so
// that both agree on when the first run is still open.
constexpr const char* count_active_super_admins = "SELECT COUNT(*) FROM users WHERE is_super_admin = 1 AND active = 1";

// One text serves both an unknown e-mail and a wrong password, so the message does not tell which
// it was.
std::string wrong_credentials_text() {
    return pick_text("البريد الإلكتروني أو كلمة المرور غير صحيحة", "Incorrect email or password");
}

// E-mails are compared and stored trimmed and lower-cased.
std::string normalize_email(std::string_view email) { return unicode_lower(trim_unicode(email)); }

struct Account {
    std::string id;
    std::string password_hash;
    bool active = false;
};

// SQLite's built-in lower() folds ASCII letters only; other letters match because
// normalize_email() lowers them before they are stored.
constexpr const char* account_by_email = "SELECT id, password_hash, active FROM users WHERE lower(email) = ?1";
constexpr const char* account_by_id = "SELECT id, password_hash, active FROM users WHERE id = ?1";

// The first row of one of the two statements above.
std::optional<Account> find_account(const Database& db, const char* statement, const std::string& value) {
    Statement user = db.prepare(statement);
    user.bind_all(value);
    if (!user.step()) return std::nullopt;
    // A NULL password_hash becomes an empty string, so the account is still found and the password
    // check decides.
    return Account{user.text(0), user.optional_text(1).value_or(""), user.int64(2) != 0};
}

}  // namespace

LoginResponse load_login_response(const Database& db, const std::string& token, const std::string& user_id) {
    Statement user =
        db.prepare("SELECT email, full_name, is_super_admin, COALESCE(gender_scope, 'all') FROM users WHERE id = ?1");
    user.bind_all(user_id);
    user.expect_row();

    LoginResponse response;
    response.token = token;
    response.user.id = user_id;
    response.user.email = user.text(0);
    response.user.full_name = user.text(1);
    // Only a stored integer 1 counts, the same test as in the session guard, so the reply and the
    // guard agree on who is a super admin.
    response.user.is_super_admin = user.column_type(2) == 1 /* SQLITE_INTEGER */ && user.int64(2) == 1;
    response.user.gender_scope = response.user.is_super_admin ? "all" : user.text(3);
    for (RoleRef& role : load_user_roles(db, user_id)) response.user.roles.push_back(std::move(role.name));

    if (response.user.is_super_admin) {
        // A marker for the client, not a key of the vocabulary: has_permission() goes by
        // is_super_admin and never looks for it.
        response.permissions = {"all:all"};
    } else {
        const auto keys = load_permission_keys(db, user_id);
        response.permissions.assign(keys.begin(), keys.end());
        // The keys come from an unordered set; sorting gives the client the same order each time.
        std::sort(response.permissions.begin(), response.permissions.end());
    }
    return response;
}

// Opens no transaction of its own: the first-run path calls it inside one, so the session
// disappears with the account if that fails.
LoginResponse start_session(Database& db, const std::string& user_id) {
    // One clock reading serves all three times, so the expiry is exactly 604,800,000 ms, or 7
    // days, after created_at.
    const std::int64_t now = now_ms();
    const std::string token = make_session_token();
    // Only the token's hash is kept: the client holds the token itself.
    db.execute("INSERT INTO sessions (token, user_id, expires_at, created_at) VALUES (?1, ?2, ?3, ?4)",
               session_token_hash(token), user_id, now + session_lifetime_ms, now);
    db.execute("UPDATE users SET last_login = ?1 WHERE id = ?2", now, user_id);
    return load_login_response(db, token, user_id);
}

Result<bool> needs_setup(AppState& state) {
    std::lock_guard<std::mutex> lock(state.db_lock);
    // A failed count must not reopen the first-run form.
    auto count = query_i64_checked(state.db, count_active_super_admins);
    if (!count) return count.take_error();
    return *count == 0;
}

Result<LoginResponse> create_first_admin(AppState& state, const SetupRequest& req) {
    // Held to the end, so two first-run requests cannot both see a count of 0 and each create an
    // account.
    std::lock_guard<std::mutex> lock(state.db_lock);
    Database& db = state.db;

    auto super_admins = query_i64_checked(db, count_active_super_admins);
    if (!super_admins) return super_admins.take_error();
    if (*super_admins != 0) {
        return fail(
            pick_text("حساب المدير متعمل بالفعل، سجّل دخولك", "The manager account already exists, sign in instead"));
    }

    const std::string email = normalize_email(req.email);
    const std::string name = trim_copy(req.full_name);
    if (name.empty() || email.find('@') == std::string::npos) {
        return fail(pick_text("الاسم والبريد الإلكتروني مطلوبان", "Name and email are required"));
    }
    if (!password_long_enough(req.password)) return fail(password_too_short_text());
    const std::string shared_password = default_password(db);
    if (req.password == shared_password) {
        return fail(
            pick_text("اختار كلمة مرور غير " + shared_password, "Choose a password other than " + shared_password));
    }

    // The first run only ever creates a new account: an existing one is never taken over.
    auto taken = query_i64_checked(db, "SELECT COUNT(*) FROM users WHERE lower(email) = ?1", email);
    if (!taken) return taken.take_error();
    if (*taken > 0) return fail(pick_text("هذا البريد الإلكتروني مستخدم بالفعل", "This email is already in use"));

    // Hashed before the transaction opens, so a hashing failure has nothing to undo.
    auto hash = hash_password(req.password);
    if (!hash) return hash.take_error();

    const std::string user_id = new_id();
    // Account, audit entry and session are committed together. If a step throws, no account
    // remains and the first run can be tried again.
    Transaction transaction(db);
    db.execute(
        "INSERT INTO users (id, email, full_name, password_hash, active, created_at, is_super_admin)\n"
        "                 VALUES (?1, ?2, ?3, ?4, 1, ?5, 1)",
        user_id, email, name, *hash, now_ms());
    write_audit(db, user_id, "create_first_admin", "users", user_id, std::nullopt);
    LoginResponse response = start_session(db, user_id);
    transaction.commit();
    return response;
}

Result<LoginResponse> login(AppState& state, const LoginRequest& req) {
    const std::string email = normalize_email(req.email);
    AttemptLimit& attempts = sign_in_attempts();
    if (!attempts.try_begin(email)) return fail(too_many_attempts_text());

    std::optional<Account> account;
    {
        std::lock_guard<std::mutex> lock(state.db_lock);
        account = find_account(state.db, account_by_email, email);
    }
    // The check runs with the lock released: the other desks go on meanwhile. An unknown
    // e-mail is checked against a stand-in hash, so it is refused no faster than a wrong password.
    const bool matches = password_matches(req.password, account ? account->password_hash : unknown_account_hash);
    if (!account) return fail(wrong_credentials_text());

    std::lock_guard<std::mutex> lock(state.db_lock);
    Database& db = state.db;
    // The account may have changed while the password was checked: what counts is its row now.
    const std::optional<Account> current = find_account(db, account_by_id, account->id);
    if (!current) return fail(wrong_credentials_text());
    // The password is checked before the account state, so a disabled account tells
    // nothing to someone who does not know its password.
    if (!matches || current->password_hash != account->password_hash) {
        write_audit(db, current->id, "login_failed", "auth", std::nullopt, std::nullopt);
        return fail(wrong_credentials_text());
    }
    if (!current->active)
        return fail(pick_text("هذا الحساب موقوف، تواصل مع الإدارة", "This account is disabled, contact management"));

    LoginResponse response = start_session(db, current->id);
    write_audit(db, current->id, "login", "auth", std::nullopt, std::nullopt);
    // Reached only on success; the refusals above return without reporting one to the limit.
    attempts.succeeded(email);
    response.default_password = req.password == default_password(db);
    return response;
}

Result<LoginResponse> check_session(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // The session must outlive this call, because it holds the lock or the lent connection that
    // database() refers to.
    return load_login_response(session->database(), token, session->user_id);
}

// Does not go through require_session(), so an expired session can be ended too. A token with no
// row deletes nothing and still reports success.
Result<void> logout(AppState& state, const std::string& token) {
    std::lock_guard<std::mutex> lock(state.db_lock);
    state.db.execute("DELETE FROM sessions WHERE token = ?1", session_token_hash(token));
    return done;
}

}  // namespace zarvo
