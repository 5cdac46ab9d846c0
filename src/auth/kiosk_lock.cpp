/*
 * Keeps the kiosk lock as one row of the settings table: the row's presence means locked, whatever
 * its value. Locking and unlocking go through the caller's session, and unlocking first passes the
 * password check with its limit on guesses. The program's window asks without a session.
 */
#include "auth/kiosk_lock.hpp"

#include <mutex>

#include "auth/password_commands.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "system/settings_store.hpp"

namespace zarvo {
namespace {

// Kept beside the settings but never among those the settings screen reads or writes.
constexpr const char* kiosk_lock_key = "kiosk_locked";

}  // namespace

Result<bool> get_kiosk_lock(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    return get_setting(session->database(), kiosk_lock_key).has_value();
}

Result<void> lock_kiosk(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // Only locking needs this permission; unlocking rests on the password alone.
    if (auto denied = require_permission(*session, "checkin", "create")) return *denied;
    set_setting(session->database(), kiosk_lock_key, "1");
    return done;
}

Result<bool> unlock_kiosk(AppState& state, const std::string& token, const std::string& password) {
    auto right = verify_password(state, token, password);
    // A failed check and a wrong password both leave here, with the row untouched.
    if (!right || !*right) return right;
    // The password check runs without the database; the session is taken again to write.
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    session->database().execute("DELETE FROM settings WHERE key = ?1", kiosk_lock_key);
    return true;
}

bool kiosk_locked(AppState& state) noexcept {
    try {
        // Prefers a reader connection; the shared one, with its lock, is used only when no reader
        // is to be had.
        if (auto lease = state.readers.acquire()) return get_setting(lease->database(), kiosk_lock_key).has_value();
        std::lock_guard lock(state.db_lock);
        return get_setting(state.db, kiosk_lock_key).has_value();
    } catch (...) {
        // An exception leaving a noexcept function would end the program.
        return false;
    }
}

void register_kiosk_lock_commands(CommandTable& t) {
    t.add("get_kiosk_lock", get_kiosk_lock, {"token"});
    t.add("lock_kiosk", lock_kiosk, {"token"});
    t.add("unlock_kiosk", unlock_kiosk, {"token", "password"});
}

}  // namespace zarvo
