#include "features/features.hpp"

namespace zarvo {

void register_gift_commands(CommandTable&) {}

}  // namespace zarvo
