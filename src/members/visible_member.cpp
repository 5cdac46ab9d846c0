/*
 * Loads one member for a command, checking the caller's gender scope first and turning an id that
 * names nobody into an error.
 */
#include "members/visible_member.hpp"

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"

namespace zarvo {

Result<Member> load_visible_member(const SessionContext& session, std::string_view member_id) {
    // Checked before the load, so a refusal returns without reading the full member record here.
    if (auto visible = ensure_member_visible(session, member_id); !visible) return visible.take_error();
    auto loaded = load_member(session.database(), member_id);
    if (!loaded) return loaded.take_error();
    // The load itself succeeded but found no row, which is a different case from the database
    // error above.
    if (!*loaded) return fail(member_not_found_text());
    return std::move(**loaded);
}

}  // namespace zarvo
