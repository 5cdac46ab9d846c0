/*
 * Lets callers register the feature commands without including the table's definition.
 */
#pragma once

namespace zarvo {

class CommandTable;

void register_feature_commands(CommandTable& t);

}  // namespace zarvo
