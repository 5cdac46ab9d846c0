// One call from a page, answered in the envelope both programs use:
// {"ok":true,"value":<result>} or {"ok":false,"error":"<text>"}.
#pragma once

#include <string>
#include <string_view>

#include "commands/command_table.hpp"

namespace zarvo {

inline std::string invoke_error_json(std::string_view text) {
    Json envelope = Json::object();
    envelope["ok"] = false;
    envelope["error"] = std::string(text);
    // A text that is not valid UTF-8 is repaired rather than lost.
    return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Runs the command on the calling thread; an unknown name answers "Command {name} not found".
inline std::string invoke_command_json(AppState& state, std::string_view name, const Json& arguments) {
    const auto reply = dispatch_command(state, name, Payload{&arguments});
    if (!reply) return invoke_error_json(command_not_found_text(name));
    if (!reply->ok) return invoke_error_json(reply->body);
    return "{\"ok\":true,\"value\":" + reply->body + "}";
}

}  // namespace zarvo
