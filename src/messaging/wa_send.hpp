// Sending through the WhatsApp Cloud API. The back end makes the requests, so the access token
// never leaves the settings store for the page.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvo {

// The Graph API host every request goes to in the desktop program.
inline constexpr std::string_view wa_graph_host = "https://graph.facebook.com";

// True for "http://127.0.0.1:<port>" and "http://localhost:<port>" (port 1 to 65535) and
// nothing else: the only places besides the Graph API host that requests may be pointed at.
bool is_loopback_base_url(std::string_view url);

// Points every later request at a loopback stand-in of the service, for the back-end tests and
// the development server; returns false and changes nothing for any other address.
bool set_wa_base_url(std::string_view url);

// Back to the Graph API host.
void reset_wa_base_url();

// The longest start of a UTF-8 text that holds at most `max_units` UTF-16 code units and
// ends on a character boundary: a character outside the Basic Multilingual Plane counts two
// and is never split. Invalid bytes count as the replacement character they are sent as.
std::string utf16_prefix(std::string_view text, std::size_t max_units);

}  // namespace zarvo
