#include "auth/commands.hpp"

#include "auth/sign_in.hpp"
#include "commands/command_table.hpp"

namespace zarvo {

void register_auth_commands(CommandTable& t) {
    t.add("needs_setup", needs_setup);
    t.add("create_first_admin", create_first_admin, {"req"});
    t.add("login", login, {"req"});
    t.add("check_session", check_session, {"token"});
    t.add("logout", logout, {"token"});
}

}  // namespace zarvo
