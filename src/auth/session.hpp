// The session guard every protected command passes first, and the permission check.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// Lives for one command; holds the database lock, or for a read command a pooled connection in
// one read transaction, until it ends.
struct SessionContext {
    std::string user_id;
    std::string full_name;
    std::optional<std::string> gender_scope;      // "male" or "female"; absent: all members
    std::unordered_set<std::string> permissions;  // empty for a super admin
    bool is_super_admin = false;
    std::unique_lock<std::mutex> lock;
    std::unique_ptr<ReadHold> read;  // a read command's connection, when the pool lent one
    Database* db = nullptr;          // the writer reached through the held lock, or the lent reader

    Database& database() const { return *db; }
};

// Fails with "SESSION_INVALID", "SESSION_EXPIRED", "ACCOUNT_DISABLED" or the database's text;
// the lock (or the lent connection) is released whenever it fails. Within a read command (see
// `ReadCommandScope`) the session is read on a connection of the pool, and the few writes of the
// check (an expired session removed, a session's expiry moved on) take the writer's lock for
// their own time only, when it is free at once, and are otherwise left to a later call.
Result<SessionContext> require_session(AppState& state, std::string_view token);

bool has_permission(const SessionContext& session, std::string_view resource, std::string_view action);

// "PERMISSION_DENIED:{resource}:{action}"
std::string permission_denied_text(std::string_view resource, std::string_view action);

// The refusal when the caller lacks the pair, nothing when allowed.
std::optional<Error> require_permission(const SessionContext& session, std::string_view resource,
                                        std::string_view action);

using PermissionPair = std::pair<std::string_view, std::string_view>;

// Passes when any pair is held; the refusal names the first pair of the list.
std::optional<Error> require_any_permission(const SessionContext& session, std::initializer_list<PermissionPair> pairs);

// ---- Sessions ----

inline constexpr std::int64_t session_lifetime_ms = 604'800'000;
// Whatever its sliding expiry, a session lasts at most this long from its sign-in (30 days).
inline constexpr std::int64_t session_longest_life_ms = 2'592'000'000;
// A session with at least this much left is not rewritten, so a busy session writes
// to the database about once a minute rather than on every command.
inline constexpr std::int64_t session_slide_threshold_ms = 604'740'000;

// 64 lower-case hex characters: two random version-4 UUIDs without their hyphens.
std::string make_session_token();

// What the `sessions` table stores in place of the token: its SHA-256, as lower-case hex.
// A copy of the database file therefore holds no usable session.
std::string session_token_hash(std::string_view token);

// The keys of the user's roles ("resource:action"). Throws DbError.
std::unordered_set<std::string> load_permission_keys(const Database& db, std::string_view user_id);

}  // namespace zarvo
