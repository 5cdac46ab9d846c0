// Whether an address is one of the application's own pages (zarvo://app/...): the program and
// its part in the web process answer only those, and by this one rule.
#pragma once

#include <string_view>

#include "app_configuration.hpp"

namespace zarvo::shell {

inline bool is_app_uri(const char* uri) {
    if (!uri) return false;
    const std::string_view address(uri);
    const std::string_view origin = app_configuration.origin;
    return address.starts_with(origin) && (address.size() == origin.size() || address[origin.size()] == '/');
}

}  // namespace zarvo::shell
