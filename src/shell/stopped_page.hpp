// The window's own page for a page that keeps stopping (page_recovery.hpp): why, in both
// languages, and a "Reload" button that leads back to where the page was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zarvo::shell {

struct Wording {
    std::string_view arabic;
    std::string_view english;
};

// Plain and self-contained: it asks nothing of the program, whose page would not stay. The
// interface's language comes first when it is known (`english`), Arabic otherwise. `address`
// (the page's, with whatever was typed into it) is carried as data, never as script.
std::string stopped_page(Wording reason, std::optional<bool> english, const std::string& address);

}  // namespace zarvo::shell
