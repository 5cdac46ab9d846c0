// The one-time and every-start seeds that run at the end of database initialisation,
// each remembered by its own flag in the settings.
#pragma once

namespace zarvo {

class Database;

// Runs, in order: the role and permission seed, the one-time finance back-fill and
// the message-template seed. Throws DbError.
void run_startup_seeds(Database& db);

}  // namespace zarvo
