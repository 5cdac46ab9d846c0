// Reading the JSON text of a call, the same way in the desktop bridge and the development
// server, with two guards the stock parser lacks:
//
// - Nesting is bounded while the text is read, before anything deep is built. Copying or
//   freeing a tree recurses once per level, so a value a hundred thousand levels deep would
//   end the process on the stack instead of being refused.
// - A key given twice in one object is kept as a marker (see `repeated_key_marker`) rather
//   than silently letting the last value win; whoever reads that key refuses the call and
//   names the key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "commands/json_codec.hpp"
#include "system/result.hpp"

namespace zarvo {

// The page's deepest value (a training program: weeks, days, exercises, inside the call)
// stays well below this.
inline constexpr std::size_t max_json_depth = 64;

// The value, or the reader's reason: "JSON nested deeper than 64 levels", or the
// syntax error with its line and column.
Result<Json> parse_call_json(std::string_view text);

// One call as the desktop page posts it: {"cmd": name, "args": arguments}. Absent `args`
// give an empty object; anything else that is not that shape is a malformed call.
struct PageCall {
    std::string name;
    Json arguments;
};
Result<PageCall> read_page_call(std::string_view text);

}  // namespace zarvo
