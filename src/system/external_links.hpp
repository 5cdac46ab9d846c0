// Handing outside links (WhatsApp, web, e-mail, phone) to the system's own link handler.
#pragma once

#include <string>
#include <string_view>

#include "system/result.hpp"

namespace zarvo {

// Starts whatever opens the link. Success: it opened the link, or it is still at work on it;
// failure: it could not be started, or it said that it could not open the link.
using LinkLauncher = Result<void> (*)(const std::string& link);

// Replaces the launcher (tests record the links, the development server prints them)
// and returns the one it replaced.
LinkLauncher set_link_launcher(LinkLauncher launcher);

// The failure of a link that nothing on the computer opens (xdg-open's exit 3): a code rather
// than words, so that the page can tell it from a program that is there and failed (for a
// WhatsApp chat: WhatsApp is not installed, rather than it could not open the chat).
inline constexpr std::string_view no_link_handler = "NO_LINK_HANDLER";

// The default launcher: `xdg-open` with the link as its one argument, started without a
// shell. Its exit is awaited for up to two seconds: 0 is success, 3 fails with
// `no_link_handler`, another code a failure in words (4: the program for it failed).
// One still running then (a browser it started in the foreground) counts as a success and is
// reaped when it ends, so no handler is ever left behind as a zombie.
Result<void> launch_with_system_handler(const std::string& link);

// One of the allowed schemes ("https://", "http://", "whatsapp://", "mailto:", "tel:",
// case-sensitive) and no double quote or control character anywhere.
bool is_allowed_link(std::string_view link);

// Hands the link to the current launcher.
Result<void> open_url(const std::string& link);

}  // namespace zarvo
