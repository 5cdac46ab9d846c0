// One call from a page, answered in the envelope both programs use:
// {"ok":true,"value":<result>} or {"ok":false,"error":"<text>"}.
#pragma once

#include <string>
#include <string_view>

#include "commands/command_table.hpp"

namespace zarvo {

inline ReplyText invoke_error_json(std::string_view text) {
    ReplyText envelope = "{\"ok\":false,\"error\":";
    // A text that is not valid UTF-8 is repaired rather than lost.
    append_json_string(envelope, text);
    envelope += '}';
    return envelope;
}

// Runs the command on the calling thread; an unknown name answers "Command {name} not found".
// The result's text becomes the envelope where it lies: a big reply is never copied here.
inline ReplyText invoke_command_json(AppState& state, std::string_view name, const Json& arguments) {
    auto reply = dispatch_command(state, name, Payload{&arguments});
    if (!reply) return invoke_error_json(command_not_found_text(name));
    if (!reply->ok) return invoke_error_json(reply->body);
    ReplyText envelope = std::move(reply->body);
    envelope.frame("{\"ok\":true,\"value\":", "}");
    return envelope;
}

}  // namespace zarvo
