#include "features/features.hpp"

namespace zarvo {

void register_family_commands(CommandTable&) {}

}  // namespace zarvo
