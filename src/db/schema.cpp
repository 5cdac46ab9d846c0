#include "db/schema.hpp"

#include "db/database.hpp"
#include "system/text.hpp"

namespace zarvo {

void init_database(Database& db) {
    db.exec("PRAGMA foreign_keys = ON");
    db.exec("CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    load_language_flag(db);
}

}  // namespace zarvo
