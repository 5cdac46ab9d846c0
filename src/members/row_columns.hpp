// Column reads that refuse a value of the wrong storage class instead of converting it,
// so a damaged row is reported rather than shown as a plausible but wrong number or text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/database.hpp"

namespace zarvo {

std::string column_text(const Statement& row, int column);
std::int64_t column_int(const Statement& row, int column);
std::optional<std::string> column_optional_text(const Statement& row, int column);
std::optional<std::int64_t> column_optional_int(const Statement& row, int column);

// The database layer's text for a statement given the wrong number of values.
std::string parameter_count_text(int given, int needed);

}  // namespace zarvo
