// Limits staff with a gender scope to the members of that gender.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "system/result.hpp"

namespace zarvo {

struct SessionContext;

// "female" and "male" exactly; anything else (absent, empty, other case, blanks) is "all".
std::string normalize_gender_scope(const std::optional<std::string>& requested);

// The guard of a command that works on one member by id. Succeeds for an unscoped
// session, an id that names no member and a member without a gender; otherwise the
// member's gender must equal the scope. Fails with the refusal or the database's text.
Result<void> ensure_member_visible(const SessionContext& session, std::string_view member_id);

// " AND <column> = 'male'" (or 'female') for a scoped session, empty otherwise. Append
// it to a WHERE clause that already holds a condition, before any ORDER BY. The column
// is the caller's own SQL text, never input; the scope part is one of two fixed literals.
std::string gender_filter_clause(const SessionContext& session, std::string_view column);

// For a scoped session, every "FROM members" / "JOIN members" of the statement is
// replaced by a sub-select of that gender's members under the same name (or the
// alias that follows); unscoped sessions get the statement back unchanged.
std::string scope_members_sql(const SessionContext& session, std::string_view statement);

}  // namespace zarvo
