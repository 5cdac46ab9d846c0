// What the messaging area offers the rest of the back end: the template seed run at start-up,
// the re-localisation run by a language change, and the registration of its commands by file.
#pragma once

#include <cstdint>
#include <string>

#include "db/database.hpp"

namespace zarvo {

class CommandTable;

// Writes each shipped template version whose settings flag is missing, rows and flag together.
// Throws DbError; start-up stops on it.
void seed_message_templates(Database& db);

// Rewrites every shipped template whose title and body still hold the other language's shipped
// text into the target language; returns the number of rows changed. Throws DbError.
std::int64_t relocalize_system_templates(Database& db, bool to_english);

void register_template_commands(CommandTable& t);
void register_message_log_commands(CommandTable& t);
void register_wa_send_commands(CommandTable& t);

}  // namespace zarvo
