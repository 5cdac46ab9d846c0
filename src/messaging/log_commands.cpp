#include "messaging/messaging.hpp"

namespace zarvo {

void register_message_log_commands(CommandTable&) {}

}  // namespace zarvo
