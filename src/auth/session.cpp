#include "auth/session.hpp"

#include <openssl/sha.h>

#include <algorithm>

#include "system/dates.hpp"
#include "system/ids.hpp"

namespace zarvo {

std::string make_session_token() {
    std::string token = new_id() + new_id();
    token.erase(std::remove(token.begin(), token.end(), '-'), token.end());
    return token;
}

std::string session_token_hash(std::string_view token) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest);
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * SHA256_DIGEST_LENGTH);
    for (unsigned char byte : digest) {
        out += hex_digits[byte >> 4];
        out += hex_digits[byte & 0x0F];
    }
    return out;
}

std::unordered_set<std::string> load_permission_keys(const Database& db, std::string_view user_id) {
    Statement statement = db.cached(
        "SELECT DISTINCT p.resource || ':' || p.action\n"
        "         FROM permissions p\n"
        "         JOIN role_permissions rp ON p.id = rp.permission_id\n"
        "         JOIN user_roles ur ON rp.role_id = ur.role_id\n"
        "         WHERE ur.user_id = ?1");
    statement.bind_all(user_id);
    std::unordered_set<std::string> keys;
    while (statement.step()) keys.insert(statement.text(0));
    return keys;
}

namespace {

// A write of the session check, on the writer: at once when the caller holds its lock already,
// otherwise under the lock for the write's own time, and only when the lock is free at once. A
// read never waits behind a long write (an import, a big sale) for a row that the next call
// writes as well: the slide comes with a later call, and an expired session is refused either
// way. A failed write changes nothing the check answers, so its error is dropped.
template <class Work>
void write_session_rows(AppState& state, bool writer_held, const Work& work) noexcept {
    try {
        if (writer_held) {
            work(state.db);
            return;
        }
        std::unique_lock<std::mutex> lock(state.db_lock, std::try_to_lock);
        if (lock.owns_lock()) work(state.db);
    } catch (...) {
    }
}

// The guard's work on `db` (the writer, or a read command's lent connection); every failure
// leaves before a context exists, so the caller's lock is released on every refusal. Every
// command runs these statements, so they are prepared once per connection.
Result<SessionContext> check_session_row(AppState& state, const Database& db, bool writer_held,
                                         std::string_view token) {
    const std::string token_hash = session_token_hash(token);

    std::string user_id;
    std::int64_t expires_at = 0;
    std::int64_t created_at = 0;
    {
        Statement session = db.cached("SELECT user_id, expires_at, created_at FROM sessions WHERE token = ?1");
        session.bind_all(token_hash);
        if (!session.step()) return fail("SESSION_INVALID");
        user_id = session.text(0);
        expires_at = session.int64(1);
        created_at = session.int64(2);
    }

    const std::int64_t now = now_ms();
    // However busy, a session ends 30 days after its sign-in: a token that got out does not
    // slide on for ever.
    if (expires_at < now || now - created_at > session_longest_life_ms) {
        // The session is refused either way.
        write_session_rows(state, writer_held, [&](Database& writer) {
            Statement expired = writer.cached("DELETE FROM sessions WHERE token = ?1");
            expired.bind_all(token_hash);
            expired.run();
        });
        return fail("SESSION_EXPIRED");
    }

    SessionContext context;
    context.user_id = user_id;
    bool active = false;
    std::string stored_scope;
    {
        Statement user = db.cached(
            "SELECT full_name, active, is_super_admin, COALESCE(gender_scope, 'all') FROM users WHERE id = ?1");
        user.bind_all(user_id);
        if (!user.step()) return fail("SESSION_INVALID");
        context.full_name = user.text(0);
        active = user.int64(1) != 0;
        context.is_super_admin = user.column_type(2) == 1 /* SQLITE_INTEGER */ && user.int64(2) == 1;
        stored_scope = user.text(3);
    }

    if (!active) {
        write_session_rows(state, writer_held, [&](Database& writer) {
            Statement sessions = writer.cached("DELETE FROM sessions WHERE user_id = ?1");
            sessions.bind_all(user_id);
            sessions.run();
        });
        return fail("ACCOUNT_DISABLED");
    }

    if (expires_at - now < session_slide_threshold_ms) {
        // A session that could not slide still holds until its old expiry.
        write_session_rows(state, writer_held, [&](Database& writer) {
            Statement slide = writer.cached("UPDATE sessions SET expires_at = ?1 WHERE token = ?2");
            slide.bind_all(now + session_lifetime_ms, token_hash);
            slide.run();
        });
    }

    if (!context.is_super_admin) {
        context.permissions = load_permission_keys(db, user_id);
        if (stored_scope == "male" || stored_scope == "female") context.gender_scope = stored_scope;
    }
    return context;
}

// A read command's check on a lent connection; nothing when the pool lends none (a database in
// memory, a pool being closed), and the caller then takes the writer as any command does.
std::optional<Result<SessionContext>> require_read_session(AppState& state, std::string_view token) {
    auto lease = state.readers.acquire();
    if (!lease) return std::nullopt;
    auto hold = std::make_unique<ReadHold>(std::move(*lease));
    try {
        auto checked = check_session_row(state, hold->database(), false, token);
        if (!checked) return checked;
        checked->db = &hold->database();
        checked->read = std::move(hold);
        return checked;
    } catch (const DbError& error) {
        return Result<SessionContext>(fail(error.what()));
    }
}

}  // namespace

Result<SessionContext> require_session(AppState& state, std::string_view token) {
    if (in_read_command()) {
        if (auto read = require_read_session(state, token)) return std::move(*read);
    }
    std::unique_lock<std::mutex> lock(state.db_lock);
    try {
        auto checked = check_session_row(state, state.db, true, token);
        if (!checked) return checked;
        checked->lock = std::move(lock);
        checked->db = &state.db;
        return checked;
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

bool has_permission(const SessionContext& session, std::string_view resource, std::string_view action) {
    if (session.is_super_admin) return true;
    std::string key;
    key.reserve(resource.size() + 1 + action.size());
    key.append(resource).append(":").append(action);
    return session.permissions.count(key) != 0;
}

std::string permission_denied_text(std::string_view resource, std::string_view action) {
    return "PERMISSION_DENIED:" + std::string(resource) + ":" + std::string(action);
}

std::optional<Error> require_permission(const SessionContext& session, std::string_view resource,
                                        std::string_view action) {
    if (has_permission(session, resource, action)) return std::nullopt;
    return fail(permission_denied_text(resource, action));
}

std::optional<Error> require_any_permission(const SessionContext& session,
                                            std::initializer_list<PermissionPair> pairs) {
    for (const auto& [resource, action] : pairs) {
        if (has_permission(session, resource, action)) return std::nullopt;
    }
    if (pairs.size() == 0) return std::nullopt;
    return fail(permission_denied_text(pairs.begin()->first, pairs.begin()->second));
}

}  // namespace zarvo
