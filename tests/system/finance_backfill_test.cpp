// The one-time carry-over of older databases' member and order figures into the ledger.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "db/database.hpp"
#include "db/query.hpp"
#include "support/test_app.hpp"
#include "system/finance_backfill.hpp"
#include "system/settings_store.hpp"
#include "system/system_test_support.hpp"

namespace zarvo {
namespace {

using testing::setting;

// Seeds member and order rows as an older database would hold them, runs backfill_finance_v1 and
// reads back the subscriptions and payments it writes. Starting a TestApp already sets the
// finance_backfill_v1 flag, and a present flag makes the run do nothing, so forget_backfill has to
// come before any run that should carry rows. The seeding helpers insert straight into members and
// orders, so the ledger rows under test come from the backfill or from an explicit INSERT. This
// text is the note expected on carried payments, for members and orders alike.
constexpr const char* carried_over = "ترحيل بيانات قديمة";

// Filled by position, so the field order is part of every call: {"partly-paid", 500, 300, 100,
// 5000} means price 500, paid 300, still owed 100, created at 5000.
struct OldMember {
    const char* id;
    std::int64_t price;
    std::int64_t paid;
    std::int64_t remaining;
    std::int64_t created_at;
    const char* start_date = "2024-03-01";
};

// Writes the members row and nothing else. End date and package are fixed, so tests can expect
// 2024-04-01 and PKG-1. The start date is bound as ?4, ahead of the paid amount, which is why the
// arguments do not follow the struct's order.
void add_old_member(Database& db, const OldMember& m) {
    db.execute(
        "INSERT INTO members (id, full_name, gender, phone_number, subscription_price, subscription_start_date,\n"
        "                     subscription_end_date, package_id, paid_amount, remaining_amount, created_at)\n"
        "VALUES (?1, ?2, 'male', '0100', ?3, ?4, '2024-04-01', 'PKG-1', ?5, ?6, ?7)",
        m.id, std::string("Member ") + m.id, m.price, m.start_date, m.paid, m.remaining, m.created_at);
}

// Tax 15, discount 5 and creation time 777 are fixed, and expected values below are worked out
// from them. A subtotal of 0 marks one that is missing; the default of 1 marks one that is present
// and must survive the backfill.
void add_order(Database& db, const char* id, std::optional<std::string> member_id, std::int64_t total,
               const char* status, std::int64_t subtotal = 1) {
    db.execute(
        "INSERT INTO orders (id, member_id, total_amount, tax_amount, discount_amount, payment_status, created_at,\n"
        "                    subtotal)\n"
        "VALUES (?1, ?2, ?3, 15, 5, ?4, 777, ?5)",
        id, member_id, total, status, subtotal);
}

// subscription_of fills this by position, so the members, across all three lines, must stay in the
// order of its SELECT columns.
struct Subscription {
    std::int64_t base_price, discount, total, paid, created_at;
    std::string kind, start_date, end_date;
    std::optional<std::string> package_id;
};

// Gives the first matching row, or nullopt when the member has none. A duplicate would go
// unnoticed here, so tests that care about doubling use count as well.
std::optional<Subscription> subscription_of(Database& db, const char* member_id) {
    Statement s = db.prepare(
        "SELECT base_price, discount, total, paid, created_at, kind, start_date, end_date, package_id\n"
        "FROM subscriptions WHERE member_id = ?1");
    s.bind(1, member_id);
    if (!s.step()) return std::nullopt;
    return Subscription{s.int64(0), s.int64(1), s.int64(2), s.int64(3), s.int64(4),
                        s.text(5), s.text(6), s.text(7), s.optional_text(8)};
}

// Runs any query with one placeholder that yields a single integer, so it also reads amounts and
// subtotals, not just row counts.
std::int64_t count(Database& db, const char* sql, const char* value) { return query_i64(db, sql, value); }

// A database that has been started before, holding rows the ledger never saw.
void forget_backfill(Database& db) { db.execute("DELETE FROM settings WHERE key = 'finance_backfill_v1'"); }

TEST(FinanceBackfill, ANewDatabaseOnlyGetsTheFlag) {
    testing::TestApp app;
    // The start runs the backfill by itself; with nothing to carry it still records that it is
    // done.
    EXPECT_EQ(setting(app, "finance_backfill_v1"), "1");
    EXPECT_EQ(query_i64(app.db(), "SELECT COUNT(*) FROM payments"), 0);
    EXPECT_EQ(query_i64(app.db(), "SELECT COUNT(*) FROM subscriptions"), 0);
}

TEST(FinanceBackfill, MembersOwnColumnsBecomeASubscriptionAndACashPayment) {
    testing::TestApp app;
    Database& db = app.db();
    forget_backfill(db);
    // What was paid plus what is owed makes the total, 300 + 100 = 400, and the gap to the price
    // becomes the discount, 500 - 400 = 100.
    add_old_member(db, {"partly-paid", 500, 300, 100, 5000});
    // Here 300 + 50 = 350 exceeds the price of 300. The total follows the sum, and the discount
    // stops at 0 instead of becoming -50.
    add_old_member(db, {"over-owed", 300, 300, 50, 6000});
    add_old_member(db, {"unpaid", 200, 0, 200, 7000});
    // A creation time of 0 counts as missing, so the time has to be derived from the start date.
    add_old_member(db, {"no-time", 400, 400, 0, 0, "2024-03-01"});
    add_old_member(db, {"no-date", 400, 400, 0, 0, "soon"});
    add_old_member(db, {"has-card-payment", 250, 250, 0, 8000});
    // One payment of another kind is enough to keep the backfill from adding a cash payment for
    // this member, though the subscription is still created.
    db.execute("INSERT INTO payments (id, member_id, kind, amount, method, created_at)\n"
               "VALUES ('card-1', 'has-card-payment', 'qr_card', 50, 'cash', 1)");
    add_old_member(db, {"has-subscription", 600, 600, 0, 9000});
    // The mirror case: the existing subscription is kept as the only one, yet the 600 paid still
    // becomes a payment. The two tables are checked independently.
    db.execute("INSERT INTO subscriptions (id, member_id, start_date, end_date, base_price, total, paid, created_at)\n"
               "VALUES ('sub-1', 'has-subscription', '2024-01-01', '2024-02-01', 1, 1, 1, 1)");
    // A row whose price is text cannot be read as an old subscription and is left alone.
    add_old_member(db, {"garbled", 0, 100, 0, 1});
    // The helper takes only integers for the price, so the text has to be put in afterwards.
    db.execute("UPDATE members SET subscription_price = 'lots' WHERE id = 'garbled'");

    backfill_finance_v1(db);

    const auto partly = subscription_of(db, "partly-paid");
    ASSERT_TRUE(partly);
    EXPECT_EQ(partly->base_price, 500);
    EXPECT_EQ(partly->total, 400);
    EXPECT_EQ(partly->discount, 100);
    EXPECT_EQ(partly->paid, 300);
    EXPECT_EQ(partly->kind, "new");
    EXPECT_EQ(partly->start_date, "2024-03-01");
    EXPECT_EQ(partly->end_date, "2024-04-01");
    EXPECT_EQ(partly->package_id, std::optional<std::string>("PKG-1"));
    {
        Statement p = db.prepare(
            "SELECT kind, amount, method, note, member_name, created_at, user_id FROM payments WHERE member_id = ?1");
        p.bind(1, "partly-paid");
        ASSERT_TRUE(p.step());
        EXPECT_EQ(p.text(0), "subscription");
        EXPECT_EQ(p.int64(1), 300);
        EXPECT_EQ(p.text(2), "cash");
        EXPECT_EQ(p.text(3), carried_over);
        EXPECT_EQ(p.text(4), "Member partly-paid");
        EXPECT_EQ(p.int64(5), 5000);
        // No user is credited with a carried payment.
        EXPECT_TRUE(p.is_null(6));
    }

    EXPECT_EQ(subscription_of(db, "over-owed")->total, 350);
    EXPECT_EQ(subscription_of(db, "over-owed")->discount, 0);

    ASSERT_TRUE(subscription_of(db, "unpaid"));
    // Nothing was paid, so there is a subscription but no payment of 0. Free orders are treated
    // differently in the next test.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM payments WHERE member_id = ?1", "unpaid"), 0);

    // Noon at the club (UTC+2) of the start day, or of 1 January 1970 when the date does not read.
    EXPECT_EQ(subscription_of(db, "no-time")->created_at, 1'709'287'200'000);
    // The payment takes the same derived time as the subscription: noon at UTC+2 is 10:00 UTC on
    // 2024-03-01.
    EXPECT_EQ(query_i64(db, "SELECT created_at FROM payments WHERE member_id = 'no-time'"), 1'709'287'200'000);
    // 12 × 3,600,000 ms = 43,200,000, which is noon UTC: the two-hour offset is not taken off in
    // this fallback.
    EXPECT_EQ(subscription_of(db, "no-date")->created_at, 43'200'000);

    ASSERT_TRUE(subscription_of(db, "has-card-payment"));
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM payments WHERE member_id = ?1", "has-card-payment"), 1);

    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM subscriptions WHERE member_id = ?1", "has-subscription"), 1);
    EXPECT_EQ(count(db, "SELECT amount FROM payments WHERE member_id = ?1", "has-subscription"), 600);

    EXPECT_FALSE(subscription_of(db, "garbled"));
    // The row has 100 paid, so a count of 0 shows that an unreadable price skips the payment too,
    // not just the subscription.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM payments WHERE member_id = ?1", "garbled"), 0);
    EXPECT_EQ(setting(app, "finance_backfill_v1"), "1");
}

TEST(FinanceBackfill, CompletedOrdersGetTheirSalePaymentAndMissingSubtotals) {
    testing::TestApp app;
    Database& db = app.db();
    forget_backfill(db);
    add_old_member(db, {"buyer", 0, 0, 0, 1});
    add_order(db, "ORD-1", "buyer", 110, "completed", 0);
    add_order(db, "ORD-free", std::nullopt, 0, "completed");
    add_order(db, "ORD-refunded", std::nullopt, 90, "refunded");
    add_order(db, "ORD-paid", std::nullopt, 70, "completed");
    // This order already has its sale payment, matched by ref_id, so a second one would count the
    // 70 twice.
    db.execute("INSERT INTO payments (id, kind, amount, method, ref_id, created_at)\n"
               "VALUES ('pos-1', 'pos', 70, 'card', 'ORD-paid', 1)");

    backfill_finance_v1(db);

    Statement p = db.prepare(
        "SELECT id, member_id, member_name, amount, method, note, created_at FROM payments\n"
        "WHERE kind = 'pos' AND ref_id = 'ORD-1'");
    ASSERT_TRUE(p.step());
    // Carried payments get generated ids of 32 lowercase hex digits.
    EXPECT_EQ(p.text(0).size(), 32u);
    EXPECT_EQ(p.text(0).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(p.text(1), "buyer");
    EXPECT_EQ(p.text(2), "Member buyer");
    // The payment is for the order's full total, tax included, not for the subtotal of 100.
    EXPECT_EQ(p.int64(3), 110);
    EXPECT_EQ(p.text(4), "cash");
    EXPECT_EQ(p.text(5), carried_over);
    EXPECT_EQ(p.int64(6), 777);

    EXPECT_EQ(count(db, "SELECT amount FROM payments WHERE ref_id = ?1", "ORD-free"), 0);
    // A completed order with a total of 0 still gets its payment row; the count tells that row
    // apart from no row.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM payments WHERE ref_id = ?1", "ORD-free"), 1);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM payments WHERE ref_id = ?1", "ORD-refunded"), 0);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM payments WHERE ref_id = ?1", "ORD-paid"), 1);
    // The total without tax and before discount: 110 - 15 + 5 = 100.
    EXPECT_EQ(count(db, "SELECT subtotal FROM orders WHERE id = ?1", "ORD-1"), 100);
    // Recomputing would give 70 - 15 + 5 = 60, so the 1 shows that a subtotal already present is
    // left alone.
    EXPECT_EQ(count(db, "SELECT subtotal FROM orders WHERE id = ?1", "ORD-paid"), 1);
}

TEST(FinanceBackfill, RunsOnceAndAnyFlagValueCountsAsDone) {
    testing::TestApp app;
    Database& db = app.db();
    forget_backfill(db);
    add_old_member(db, {"early", 100, 100, 0, 1});
    add_order(db, "ORD-1", std::nullopt, 40, "completed");
    backfill_finance_v1(db);
    const std::int64_t payments = query_i64(db, "SELECT COUNT(*) FROM payments");
    // One payment for the member's 100 and one for the order's 40.
    EXPECT_EQ(payments, 2);

    // Rows that arrive later are not the carry-over's business.
    set_setting(db, "finance_backfill_v1", "0");
    add_old_member(db, {"late", 100, 100, 0, 1});
    backfill_finance_v1(db);
    EXPECT_FALSE(subscription_of(db, "late"));

    // Even a forced second run adds nothing twice for the rows it already carried.
    forget_backfill(db);
    backfill_finance_v1(db);
    // With the flag gone, "late" is carried over too, so the totals grow; the checks therefore
    // count per member and per order.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM subscriptions WHERE member_id = ?1", "early"), 1);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM payments WHERE member_id = ?1", "early"), 1);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM payments WHERE ref_id = ?1", "ORD-1"), 1);
}

TEST(FinanceBackfill, AFailureWritesNothingAndLeavesTheFlagUnset) {
    testing::TestApp app;
    Database& db = app.db();
    forget_backfill(db);
    add_old_member(db, {"first", 100, 100, 0, 1});
    // The subtotal must be 0 here, otherwise the backfill would have no reason to update it and
    // the trigger would never fire.
    add_order(db, "ORD-1", std::nullopt, 40, "completed", 0);
    // In SQLite, RAISE(ABORT) undoes only the statement that failed. Rows inserted earlier in the
    // run disappear only if the whole backfill is one transaction, which the empty tables below
    // confirm.
    db.exec(
        "CREATE TRIGGER refuse_subtotals BEFORE UPDATE OF subtotal ON orders\n"
        "BEGIN SELECT RAISE(ABORT, 'orders are read-only'); END");

    EXPECT_THROW(backfill_finance_v1(db), DbError);
    EXPECT_EQ(setting(app, "finance_backfill_v1"), "<none>");
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM subscriptions"), 0);
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM payments"), 0);
}

TEST(FinanceBackfill, TheNextStartCarriesOverWhatAnOlderVersionLeft) {
    // Declared before both apps, so it is destroyed after them and the folder outlives the open
    // database.
    testing::TempDir folder;
    const auto db_path = folder.path() / "zarvo.db";
    {
        // The inner scope ends this app before the second one opens the same file. Its own start
        // had set the flag, which must be removed for the second start to do any work.
        testing::TestApp first(db_path);
        forget_backfill(first.db());
        add_old_member(first.db(), {"legacy", 300, 200, 100, 1});
    }
    testing::TestApp second(db_path);
    // backfill_finance_v1 is not called in this test: the second start alone carries the member
    // over, with a total of 200 + 100 = 300.
    EXPECT_EQ(setting(second, "finance_backfill_v1"), "1");
    EXPECT_EQ(subscription_of(second.db(), "legacy")->total, 300);
    EXPECT_EQ(query_i64(second.db(), "SELECT amount FROM payments WHERE member_id = 'legacy'"), 200);
}

}  // namespace
}  // namespace zarvo
