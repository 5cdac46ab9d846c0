// What the club-features area offers the rest of the back end, and the registration of its
// commands by file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

class CommandTable;

void register_class_commands(CommandTable& t);
void register_gift_commands(CommandTable& t);
void register_locker_commands(CommandTable& t);
void register_family_commands(CommandTable& t);
void register_clock_commands(CommandTable& t);
void register_trainer_pay_commands(CommandTable& t);
void register_contract_commands(CommandTable& t);
void register_challenge_commands(CommandTable& t);
void register_face_commands(CommandTable& t);
void register_crowd_commands(CommandTable& t);

// ---- Lockers, and the members other features list (lockers.cpp, hidden_members.cpp) ----
class Database;
struct SessionContext;

// The member's full name; the empty text when there is no such member, the name is NULL or
// the read fails. Never fails: a payment or an audit line still gets written without it.
std::string member_full_name(const Database& db, std::string_view member_id) noexcept;

// What a list shows in place of the name of a member outside the caller's gender scope: the
// member keeps the place (so counts stay true), the name and phone do not show.
inline constexpr std::string_view hidden_member_name = "—";
// True when a scoped caller may not see a member of this gender, as `ensure_member_visible`
// has it. No gender (a member row that is gone, read through a LEFT JOIN) hides nothing.
bool outside_gender_scope(const SessionContext& session, const std::optional<std::string>& gender);
// ---- end of lockers ----

}  // namespace zarvo
