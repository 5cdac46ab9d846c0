// Reading the payments ledger as the cash report and the member timeline show it.
#include <gtest/gtest.h>

#include <mutex>

#include "finance/payments.hpp"
#include "members/member_fixture.hpp"

namespace zarvo::testing {
namespace {

// Checks how stored payments are joined with members and users when read, and how a row is then
// written as JSON. read() adds a clause to the shared select and binds one value, so its clause
// must use exactly ?1. It holds db_lock during the query, so a test that already has the lock
// calls query_payment_rows directly.
class PaymentRowsTest : public MemberFixture {
protected:
    Result<std::vector<PaymentRow>> read(const std::string& clause, const std::string& member_id) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        return query_payment_rows(app.db(), std::string(payment_row_select) + " " + clause, member_id);
    }
};

TEST_F(PaymentRowsTest, NamesComeFromTheMemberAndUserWhenTheyStillExist) {
    Json record = member_record("1700000000001", "Typed Name");
    record["paidAmount"] = 300;
    add_member(record);
    // Renaming after the payment was written makes the stored and the current name differ, so the
    // check shows which one wins.
    exec("UPDATE members SET full_name = 'Current Name'");
    exec("INSERT INTO payments (id, member_id, member_name, kind, amount, method, user_id, created_at)"
         " VALUES ('p-old', '1700000000001', 'Walk-in', 'other', 50, 'cash', 'gone-user', 1)");

    // Newest first: "p-old" has created_at 1 and so comes second.
    auto rows = read("WHERE p.member_id = ?1 ORDER BY p.created_at DESC", "1700000000001");
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->size(), 2u);
    const PaymentRow& subscription = (*rows)[0];
    EXPECT_EQ(subscription.member_name, "Current Name");
    EXPECT_EQ(subscription.kind, "subscription");
    EXPECT_EQ(subscription.amount, 300);
    EXPECT_EQ(subscription.user_name, "Club Manager");
    EXPECT_EQ((*rows)[1].user_id, "gone-user");
    EXPECT_FALSE((*rows)[1].user_name.has_value());

    const Json written = to_json((*rows)[1]);
    // Absent values are written as null instead of being dropped, which keeps the key count at 11.
    EXPECT_EQ(written.size(), 11u);
    EXPECT_EQ(written.begin().key(), "id");
    EXPECT_TRUE(written["userName"].is_null());
    EXPECT_TRUE(written["refId"].is_null());

    exec("DELETE FROM members");
    exec("INSERT INTO payments (id, member_id, member_name, kind, amount, method, created_at)"
         " VALUES ('p-gone', 'no-such-member', 'Stored Name', 'other', 5, 'cash', 2)");
    // This replaces the list that subscription refers into, so that reference mustn't be used from
    // here on.
    rows = read("WHERE p.member_id = ?1", "no-such-member");
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ((*rows)[0].member_name, "Stored Name");
}

TEST_F(PaymentRowsTest, AWrongStatementGivesTheDatabaseTextAndNoRows) {
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    // The clause has one placeholder and no value is passed, which read() couldn't reproduce.
    auto rows = query_payment_rows(app.db(), std::string(payment_row_select) + " WHERE p.member_id = ?1");
    ASSERT_FALSE(rows.ok());
    EXPECT_NE(rows.error().find("Wrong number of parameters"), std::string::npos);
    rows = query_payment_rows(app.db(), "SELECT nonsense FROM payments");
    EXPECT_FALSE(rows.ok());
}

}  // namespace
}  // namespace zarvo::testing
