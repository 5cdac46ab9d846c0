// Single settings, one text value per key in the `settings` table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

class Database;

// The key's value, or nothing; a read error counts as an absent key.
std::optional<std::string> get_setting(const Database& db, std::string_view key);

// The key's value as a signed 64-bit decimal integer (trimmed, optional sign),
// or the fallback for anything else.
std::int64_t get_setting_i64(const Database& db, std::string_view key, std::int64_t fallback);

// Parses a trimmed signed 64-bit decimal ("+5", "-12"); nothing for anything else.
std::optional<std::int64_t> parse_i64(std::string_view text);

// Inserts or replaces the key's value; throws DbError on failure.
void set_setting(Database& db, std::string_view key, std::string_view value);

}  // namespace zarvo
