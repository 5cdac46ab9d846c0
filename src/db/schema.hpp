// The database schema and the start-up steps that bring any file up to it.
#pragma once

namespace zarvo {

class Database;

// Creates every table and index, adds missing columns, inserts the default settings,
// purges expired sessions and runs the one-time seeds. Safe to run at every start.
// Throws DbError.
void init_database(Database& db);

}  // namespace zarvo
