// The settings every database starts with. Each is inserted at every start only where
// the key is missing, so a value the club changed is never overwritten.
#pragma once

#include <span>
#include <string_view>

namespace zarvo {

class Database;

struct DefaultSetting {
    std::string_view key;
    std::string_view arabic;
    std::string_view english;
    // True for the texts shipped in both languages; the others hold the same value in both.
    bool language_dependent;

    std::string_view value(bool in_english) const { return in_english ? english : arabic; }
};

// Every default, in the order of insertion: the fixed values first, then the
// language-dependent ones.
std::span<const DefaultSetting> default_settings();

// Only the language-dependent defaults (currency, kiosk message, opening hours,
// contract terms), in order. A change of language converts a stored value that still
// equals the other language's text here, byte for byte.
std::span<const DefaultSetting> language_dependent_defaults();

// The default of a key, or nullptr when the key has none.
const DefaultSetting* find_default_setting(std::string_view key);

// Inserts the fixed defaults that are missing. Throws DbError.
void insert_default_settings(Database& db);

// Inserts the missing language-dependent defaults in the given language. Throws DbError.
void insert_language_defaults(Database& db, bool in_english);

}  // namespace zarvo
