#include "auth/password_commands.hpp"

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

}  // namespace

Result<bool> verify_password(AppState& state, const std::string& token, const std::string& password) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    return password_matches(password, stored_password_hash(session->database(), session->user_id));
}

Result<void> change_my_password(AppState& state, const std::string& token, const std::string& old_password,
                                const std::string& new_password) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    Database& db = session->database();

    // The length rule is told first: it needs no knowledge of the old password.
    if (!password_long_enough(new_password)) return fail(password_too_short_text());
    if (!password_matches(old_password, stored_password_hash(db, session->user_id))) {
        return fail(pick_text("كلمة المرور الحالية غير صحيحة", "The current password is incorrect"));
    }
    auto hash = hash_password(new_password);
    if (!hash) return hash.take_error();
    db.execute("UPDATE users SET password_hash = ?1 WHERE id = ?2", *hash, session->user_id);
    write_audit(db, session->user_id, "change_password", "users", session->user_id, std::nullopt);
    return done;
}

}  // namespace zarvo
