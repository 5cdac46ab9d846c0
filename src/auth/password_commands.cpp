#include "auth/password_commands.hpp"

#include "auth/attempt_limit.hpp"
#include "auth/passwords.hpp"
#include "auth/session.hpp"
#include "db/ledger.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

std::string stored_password_hash(const Database& db, const std::string& user_id) {
    Statement statement = db.prepare("SELECT password_hash FROM users WHERE id = ?1");
    statement.bind_all(user_id);
    statement.expect_row();
    return statement.optional_text(0).value_or("");
}

struct StoredPassword {
    std::string user_id;
    std::string hash;
};

// The caller and their stored hash, read under the session's lock; the lock is released on
// return, because the checks that follow take a noticeable fraction of a second each.
Result<StoredPassword> read_own_password(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    return StoredPassword{session->user_id, stored_password_hash(session->database(), session->user_id)};
}

std::string wrong_current_password_text() {
    return pick_text("كلمة المرور الحالية غير صحيحة", "The current password is incorrect");
}

}  // namespace

Result<bool> verify_password(AppState& state, const std::string& token, const std::string& password) {
    auto stored = read_own_password(state, token);
    if (!stored) return stored.take_error();
    // The kiosk's exit asks for this password with nobody watching: guesses count against the
    // same limit as a password change, or the manager's password could be found by trying.
    AttemptLimit& attempts = password_change_attempts();
    if (!attempts.try_begin(stored->user_id)) return fail(too_many_attempts_text());
    const bool matches = password_matches(password, stored->hash);
    if (matches) attempts.succeeded(stored->user_id);
    return matches;
}

Result<void> change_my_password(AppState& state, const std::string& token, const std::string& old_password,
                                const std::string& new_password) {
    auto stored = read_own_password(state, token);
    if (!stored) return stored.take_error();
    // The length rule is told first: it needs no knowledge of the old password.
    if (!password_long_enough(new_password)) return fail(password_too_short_text());
    AttemptLimit& attempts = password_change_attempts();
    if (!attempts.try_begin(stored->user_id)) return fail(too_many_attempts_text());

    if (!password_matches(old_password, stored->hash)) return fail(wrong_current_password_text());
    auto new_hash = hash_password(new_password);
    if (!new_hash) return new_hash.take_error();

    // The session may have ended, and the password changed, while the lock was released.
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    Database& db = session->database();
    if (stored_password_hash(db, session->user_id) != stored->hash) return fail(wrong_current_password_text());
    Transaction transaction(db);
    db.execute("UPDATE users SET password_hash = ?1 WHERE id = ?2", *new_hash, session->user_id);
    // A new password is usually chosen because the old one got out: whoever signed in with it
    // elsewhere is signed out; this desk stays signed in.
    db.execute("DELETE FROM sessions WHERE user_id = ?1 AND token != ?2", session->user_id,
               session_token_hash(token));
    transaction.commit();
    write_audit(db, session->user_id, "change_password", "users", session->user_id, std::nullopt);
    attempts.succeeded(stored->user_id);
    return done;
}

}  // namespace zarvo
