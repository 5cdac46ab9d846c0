// The kiosk as a lock: once a desk opens it, every screen, reload and restart shows the kiosk
// until a password is given in its exit dialog.
#pragma once

#include <string>

#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

class CommandTable;

// Whether the kiosk is locked on this club's file.
Result<bool> get_kiosk_lock(AppState& state, const std::string& token);
// Locks the kiosk; needs `checkin:create`, as opening it does.
Result<void> lock_kiosk(AppState& state, const std::string& token);
// The caller's password unlocks it: false, and still locked, for a wrong one. Guesses count
// against the same limit as a password change.
Result<bool> unlock_kiosk(AppState& state, const std::string& token, const std::string& password);

// The same without a session, for the program's window, which keeps a locked kiosk full
// screen and shut to the window manager's close. False when the file cannot be read.
bool kiosk_locked(AppState& state) noexcept;

void register_kiosk_lock_commands(CommandTable& t);

}  // namespace zarvo
