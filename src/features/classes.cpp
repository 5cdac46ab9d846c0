#include "features/features.hpp"

namespace zarvo {

void register_class_commands(CommandTable&) {}

}  // namespace zarvo
