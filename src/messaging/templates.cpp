#include "messaging/messaging.hpp"

namespace zarvo {

void seed_message_templates(Database&) {}
std::int64_t relocalize_system_templates(Database&, bool) { return 0; }
void register_template_commands(CommandTable&) {}

}  // namespace zarvo
