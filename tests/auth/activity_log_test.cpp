// The activity-log screen's list and the staff picker.
#include <gtest/gtest.h>

#include <mutex>

#include "db/database.hpp"
#include "db/ledger.hpp"
#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"

namespace zarvo {
namespace {

using testing::TestApp;

// Writes rows straight into the database, then reads them back through get_audit_logs and
// get_staff_list to check limits, order and names. Each direct write holds db_lock inside its own
// block, so the lock is released before the next command runs.
TEST(ActivityLog, RowLimits) {
    TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Transaction transaction(app.db());
        // 5100 rows are 100 more than the largest answer, so the cap of 5000 shows. A single
        // transaction spares a commit for each row.
        for (int i = 0; i < 5100; ++i)
            write_audit(app.db(), std::nullopt, "test_row", "tests", std::nullopt, std::nullopt);
        transaction.commit();
    }
    struct Case {
        Json limit;
        std::size_t rows;
    };
    // No limit gives 300 rows, 0 and -5 are raised to 1, 1000 is kept, and 100000 is cut to 5000.
    const Case cases[] = {{nullptr, 300}, {0, 1}, {-5, 1}, {1000, 1000}, {100000, 5000}};
    for (const Case& c : cases) {
        Json arguments = {{"token", admin}};
        // The null case leaves the argument out altogether; the last check of the test sends an
        // explicit null and expects the same 300.
        if (!c.limit.is_null()) arguments["limit"] = c.limit;
        EXPECT_EQ(app.ok("get_audit_logs", arguments).size(), c.rows) << c.limit.dump();
    }
    EXPECT_EQ(app.ok("get_audit_logs", {{"token", admin}, {"limit", nullptr}}).size(), 300u);
}

TEST(ActivityLog, RowsCarryTheActingUsersCurrentName) {
    TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const std::string staff = testing::sign_in_with_keys(app, admin, {"audit:view"});
    const std::string staff_id = testing::user_id_of(app, staff);
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        write_audit(app.db(), staff_id, "open_drawer", "cashbox", std::string("c1"), std::string("morning"));
        // The rename comes after the audit row, so "Renamed" can appear only if the name is looked
        // up when the log is read.
        app.db().execute("UPDATE users SET full_name = 'Renamed' WHERE id = ?1", staff_id);
    }
    const Json newest = app.ok("get_audit_logs", {{"token", staff}, {"limit", 1}})[0];
    EXPECT_EQ(newest["userId"], staff_id);
    EXPECT_EQ(newest["userName"], "Renamed");
    EXPECT_EQ(newest["action"], "open_drawer");
    EXPECT_EQ(newest["resourceType"], "cashbox");
    EXPECT_EQ(newest["resourceId"], "c1");
    EXPECT_EQ(newest["details"], "morning");
    EXPECT_TRUE(newest["id"].is_number_integer());
    EXPECT_TRUE(newest["timestamp"].is_number_integer());
}

TEST(StaffList, EveryUserByName) {
    TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const std::string reports = testing::sign_in_with_keys(app, admin, {"reports:view"});
    const std::string cashier = testing::sign_in_with_keys(app, admin, {"cashbox:view"});
    const std::string cashier_id = testing::user_id_of(app, cashier);
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        // The cashier is switched off as well as renamed, to show that inactive staff stay in the
        // list.
        app.db().execute("UPDATE users SET full_name = 'zeina', active = 0 WHERE id = ?1", cashier_id);
    }
    const Json staff = app.ok("get_staff_list", {{"token", reports}});
    // The three are the manager, the reports desk and the cashier.
    ASSERT_EQ(staff.size(), 3u);
    EXPECT_EQ(staff[0][1], "Club Manager");
    EXPECT_EQ(staff[2], Json::array({cashier_id, "zeina"}));
    // The cashier's session was opened before the account was switched off, yet it is refused on
    // its next call.
    EXPECT_EQ(app.error("get_staff_list", {{"token", cashier}}), "ACCOUNT_DISABLED");
}

}  // namespace
}  // namespace zarvo
