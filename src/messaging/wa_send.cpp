#include "messaging/messaging.hpp"

namespace zarvo {

void register_wa_send_commands(CommandTable&) {}

}  // namespace zarvo
