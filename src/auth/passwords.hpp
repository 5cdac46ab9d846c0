// Password hashing (bcrypt, variant 2b, cost 12) and the password rules shared by
// sign-in, first run, the password commands and the user commands.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "system/result.hpp"

namespace zarvo {

class Database;

inline constexpr std::size_t min_password_length = 6;

// The 60-character "$2b$12$..." text with a fresh 16-byte salt, or the hasher's message.
Result<std::string> hash_password(std::string_view password);

// Whether the password matches the stored hash; an unreadable hash never matches.
// The final comparison takes the same time wherever the texts differ. A check takes a
// noticeable fraction of a second: callers run it with the database lock released.
bool password_matches(std::string_view password, std::string_view stored_hash);

// A hash of the same cost as every stored one, checked when a sign-in names no account, so
// that an unknown e-mail takes as long to refuse as a wrong password.
inline constexpr std::string_view unknown_account_hash = "$2b$12$dItw01XC5.WPiKOg1LkHGO685c8qr8yw2psSAKfuVnIOAtNq5X8pi";

// Runs on the calling thread just before every bcrypt hash or check, so tests can see what
// the rest of the system may do meanwhile. The program sets none.
void set_bcrypt_hook(std::function<void()> hook);

// At least six Unicode characters; passwords are never trimmed.
bool password_long_enough(std::string_view password);

// The shared first password handed to new staff (setting `default_password`); signing
// in with it forces a change, and the first manager may not choose it.
std::string default_password(const Database& db);

// "The password must be at least 6 characters", in the current language.
std::string password_too_short_text();

}  // namespace zarvo
