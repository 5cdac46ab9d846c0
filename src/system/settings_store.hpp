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

// The whole numbers a numeric setting may hold.
struct SettingRange {
    std::string_view key;
    std::int64_t lowest;
    std::int64_t highest;
};

// The range of a numeric setting; nothing for a setting that is not a number.
const SettingRange* numeric_setting_range(std::string_view key);

// A numeric setting as stored, brought within its range: a row saved before the ranges were
// checked can never push a date or an amount out of bounds. The fallback when the setting is
// absent or not a whole number.
std::int64_t get_numeric_setting(const Database& db, std::string_view key, std::int64_t fallback);

// Inserts or replaces the key's value; throws DbError on failure.
void set_setting(Database& db, std::string_view key, std::string_view value);

// Removes the key's row, so that readers fall back to their default; throws DbError on failure.
void remove_setting(Database& db, std::string_view key);

}  // namespace zarvo
