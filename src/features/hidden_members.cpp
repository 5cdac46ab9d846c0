// The gender scope as the feature lists apply it: a member of the other gender keeps the place
// in a list, without a name or a phone.
#include "auth/session.hpp"
#include "features/features.hpp"

namespace zarvo {

bool outside_gender_scope(const SessionContext& session, const std::optional<std::string>& gender) {
    if (!session.gender_scope || !gender) return false;
    // Only the two scopes limit anything; any other stored value leaves the caller unscoped.
    if (*session.gender_scope != "male" && *session.gender_scope != "female") return false;
    return *gender != *session.gender_scope;
}

}  // namespace zarvo
