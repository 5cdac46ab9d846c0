// What the window learns of the kiosk lock from a reply on its way to the page. The command's
// own answer is the word: reading the lock back after it could fail where the command did not,
// and a locked kiosk must never be let go by a failed read.
#pragma once

#include <optional>
#include <string_view>

namespace zarvo::shell {

// True after a lock_kiosk that succeeded, false after an unlock_kiosk whose password was right;
// nothing for any other reply, the lock then being as it was.
inline std::optional<bool> kiosk_lock_after(std::string_view command, std::string_view envelope) {
    if (command == "lock_kiosk" && envelope.starts_with("{\"ok\":true,")) return true;
    if (command == "unlock_kiosk" && envelope == "{\"ok\":true,\"value\":true}") return false;
    return std::nullopt;
}

}  // namespace zarvo::shell
