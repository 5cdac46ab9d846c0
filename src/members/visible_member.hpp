// One member by id, as a command that works on that member needs it.
#pragma once

#include <string_view>

#include "members/members.hpp"
#include "system/result.hpp"

namespace zarvo {

struct SessionContext;

// The member after the caller's gender scope: the scope's refusal for a member of the other
// gender, "Member not found" when the id names nobody, or the database's text.
Result<Member> load_visible_member(const SessionContext& session, std::string_view member_id);

}  // namespace zarvo
