#include "db/schema.hpp"

#include "db/database.hpp"
#include "db/default_settings.hpp"
#include "db/migrations.hpp"
#include "db/schema_tables.hpp"
#include "db/startup_seeds.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo {

// Every step is safe to repeat. The schema steps run in one transaction: a start that
// fails half-way leaves the file as it was, and hundreds of small writes cost one disk
// sync instead of one each. The seeds keep their own transactions.
void init_database(Database& db) {
    // Enforcement belongs to the connection, not to the file, and cannot change inside a transaction.
    db.exec("PRAGMA foreign_keys = ON");
    Transaction schema_steps(db);
    db.exec(first_schema_batch());

    add_missing_columns(db, ColumnStage::members_first);
    clear_duplicate_member_codes(db);
    db.exec(member_code_index_sql);
    backfill_member_created_at(db);

    add_missing_columns(db, ColumnStage::after_members);
    db.exec(second_schema_batch());
    create_member_visit_totals(db);
    add_missing_columns(db, ColumnStage::users_last);
    fold_stored_digits(db);

    insert_default_settings(db);
    // A new file has no language row yet, so it starts in English.
    load_language_flag(db);
    insert_language_defaults(db, ui_english);

    // A session that ends exactly now is still valid.
    db.execute("DELETE FROM sessions WHERE expires_at < ?1", now_ms());
    schema_steps.commit();

    run_startup_seeds(db);
}

}  // namespace zarvo
