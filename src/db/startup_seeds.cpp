#include "db/startup_seeds.hpp"

#include "db/database.hpp"

namespace zarvo {

void run_startup_seeds(Database& db) {
    (void)db;
}

}  // namespace zarvo
