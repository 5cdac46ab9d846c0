// One program per club file, seen from a start on a file that another program has. A program
// whose window is up has it brought to the front, and this start ends. A program that is
// closing (its window gone, a long command still finishing) is waited for, up to half a minute
// with the program's mark on the screen, and then this start goes on as any other.
#pragma once

#include <filesystem>

#include "app_configuration.hpp"

namespace zarvo::shell {

// True once the file is this program's (its lock held for the life of the process); false when
// this start is to end. `quiet` leaves out the dialog that says the file is open elsewhere.
bool take_club_file(const AppConfiguration& config, const std::filesystem::path& database, bool quiet);

}  // namespace zarvo::shell
