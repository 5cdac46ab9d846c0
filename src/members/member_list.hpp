// The whole member list the screens keep in memory, with each member's visit figures, and
// one member's photo, which the list leaves out when the screens fetch photos one by one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "members/members.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// The list statement: ?1 the start of the 30-day window, ?2 today's date (UTC+2). Without
// photos it never reads the photo column, so the rows come from the covering index
// `idx_members_list` and the photos' overflow pages are never walked. `scope_clause` is
// `gender_filter_clause` for the session (empty when unscoped). `limited` adds "LIMIT ?3".
std::string member_list_sql(bool with_photos, std::string_view scope_clause, bool limited = false);

// Photos are sent unless `withPhotos` is false; the screens ask without and fetch each
// photo with `get_member_photo`. With `limit` only the newest that many members are listed
// (at least one): a page opened on the members list shows them while the whole list is read.
Result<JsonArrayText> get_members(AppState& state, const std::string& token, const std::optional<bool>& with_photos,
                                  const std::optional<std::int64_t>& limit);

// One member's photo as a data URL, or null when the member has none.
Result<std::optional<std::string>> get_member_photo(AppState& state, const std::string& token,
                                                    const std::string& member_id);

}  // namespace zarvo
