/*
 * Passes one database to three independent modules' seeders in turn.
 */
#include "db/startup_seeds.hpp"

#include "auth/roles.hpp"
#include "db/database.hpp"
#include "messaging/messaging.hpp"
#include "system/finance_backfill.hpp"

namespace zarvo {

void run_startup_seeds(Database& db) {
    (void)db;
    // Nothing is caught here, so a throwing step skips those after it.
    seed_roles_and_permissions(db);
    backfill_finance_v1(db);
    seed_message_templates(db);
}

}  // namespace zarvo
