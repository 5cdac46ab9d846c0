#include "auth/users.hpp"

#include "db/database.hpp"

namespace zarvo {

std::vector<RoleRef> load_user_roles(const Database& db, const std::string& user_id) {
    Statement statement = db.prepare(
        "SELECT r.id, r.name FROM roles r JOIN user_roles ur ON r.id = ur.role_id WHERE ur.user_id = ?1 ORDER BY "
        "r.name");
    statement.bind_all(user_id);
    std::vector<RoleRef> roles;
    while (statement.step()) roles.push_back({statement.text(0), statement.text(1)});
    return roles;
}

}  // namespace zarvo
