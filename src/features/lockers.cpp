#include "features/features.hpp"

namespace zarvo {

void register_locker_commands(CommandTable&) {}

}  // namespace zarvo
