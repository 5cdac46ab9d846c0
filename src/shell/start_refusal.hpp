// A start that goes no further, told to the person: the program has no console, so what it
// writes on the standard error is also shown in a dialog over whatever is on the screen.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app_configuration.hpp"
#include "system/start_failure.hpp"

namespace zarvo::shell {

// Shows `text` in a dialog titled with the product's name; returns once the person has closed it.
void show_start_refusal(const std::string& product, const std::string& text, GtkMessageType kind);

// Ends a start that failed on the club's file: the setup failure's line and the person's text on
// the standard error and, unless `quiet` (a test drives the program), the text in a dialog; then
// the program ends with the status of a failed start.
[[noreturn]] void end_failed_start(const AppConfiguration& config, const StartFailure& failure, bool quiet);

}  // namespace zarvo::shell
