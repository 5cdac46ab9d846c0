// The two records every area writes: payments and the audit log; and the integer read.
#include <gtest/gtest.h>

#include "db/database.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "support/test_app.hpp"
#include "system/dates.hpp"

namespace zarvo {
namespace {

// Writes payments and audit lines through the ledger functions and reads the rows back with plain
// SQL, then checks what the integer read gives when there is no integer to return. The payment
// tests start from one sample entry with a fixed time and change only what they are about. Each
// test has a TestApp of its own, so no rows pass from one to another.
PaymentEntry payment(std::int64_t amount, std::string method) {
    PaymentEntry entry;
    entry.member_id = "m-1";
    entry.member_name = "Mona";
    entry.kind = "installment";
    entry.amount = amount;
    entry.method = std::move(method);
    entry.created_at = 1'700'000'000'000;
    return entry;
}

TEST(PaymentLedger, MethodsOutsideTheKnownFourAreStoredAsCash) {
    testing::TestApp app;
    // The match is exact: a capital letter or a leading blank is enough to make a card payment
    // cash.
    const struct {
        const char* given;
        const char* stored;
    } cases[] = {
        {"card", "card"},   {"wallet", "wallet"}, {"transfer", "transfer"}, {"instapay", "instapay"},
        {"cash", "cash"},   {"Card", "cash"},     {" card", "cash"},        {"INSTAPAY", "cash"},
        {"", "cash"},       {"cheque", "cash"},
    };
    for (const auto& c : cases) {
        // The read below has no filter or order, so a row left from the previous case could be
        // taken for this one.
        app.db().execute("DELETE FROM payments");
        record_payment(app.db(), payment(100, c.given));
        auto row = app.db().prepare("SELECT method FROM payments");
        row.expect_row();
        EXPECT_EQ(row.text(0), c.stored) << "\"" << c.given << "\"";
    }
}

TEST(PaymentLedger, ZeroWritesNothingAndRefundsKeepTheirSign) {
    testing::TestApp app;
    Database& db = app.db();
    record_payment(db, payment(0, "card"));
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM payments"), 0);

    PaymentEntry refund = payment(-250, "cash");
    refund.kind = "refund";
    // Without a member the column must hold NULL, not an empty text.
    refund.member_id.reset();
    refund.ref_id = "ORD-1";
    record_payment(db, refund);
    auto row = db.prepare("SELECT amount, kind, member_id, ref_id, created_at, length(id) FROM payments");
    row.expect_row();
    EXPECT_EQ(row.int64(0), -250);
    EXPECT_EQ(row.text(1), "refund");
    EXPECT_TRUE(row.is_null(2));
    EXPECT_EQ(row.text(3), "ORD-1");
    EXPECT_EQ(row.int64(4), 1'700'000'000'000);  // the caller's time, not the clock's
    EXPECT_EQ(row.int64(5), 36);
}

TEST(PaymentLedger, TwoPaymentsInTheSameMillisecondBothStay) {
    testing::TestApp app;
    record_payment(app.db(), payment(100, "cash"));
    record_payment(app.db(), payment(100, "cash"));
    // Both entries are equal down to created_at, so an id made from the time or the contents would
    // clash.
    EXPECT_EQ(query_i64(app.db(), "SELECT COUNT(DISTINCT id) FROM payments"), 2);
}

TEST(AuditLog, AnUnknownUserLosesTheRowButNeverFailsTheCaller) {
    testing::TestApp app;
    Database& db = app.db();
    // Read before the write and again after it, the clock brackets the row's timestamp.
    const std::int64_t before = now_ms();
    // The audit line is dropped and nothing is thrown, so the work being logged can go on.
    EXPECT_NO_THROW(write_audit(db, std::string("no-such-user"), "update_settings", "settings", std::nullopt,
                                std::string("details")));
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM audit_logs WHERE action = 'update_settings'"), 0);

    // No user at all is different from an unknown one: the row is kept with a NULL user.
    write_audit(db, std::nullopt, "backup", "settings", std::string("x"), std::nullopt);
    auto row = db.prepare("SELECT user_id, resource_id, details, ip_address, timestamp FROM audit_logs "
                          "WHERE action = 'backup'");
    row.expect_row();
    EXPECT_TRUE(row.is_null(0));
    EXPECT_EQ(row.text(1), "x");
    EXPECT_TRUE(row.is_null(2));
    EXPECT_TRUE(row.is_null(3));
    EXPECT_GE(row.int64(4), before);
    EXPECT_LE(row.int64(4), now_ms());
}

TEST(QueryI64, EveryFailureReadsAsZero) {
    testing::TestApp app;
    Database& db = app.db();
    // A sum over no rows still gives one row, holding NULL; the query with WHERE 0 further down
    // gives no row at all.
    EXPECT_EQ(query_i64(db, "SELECT SUM(amount) FROM payments"), 0);
    // SQLite's own integer read would turn these two into 2 and 5; here a value of another type is
    // not converted.
    EXPECT_EQ(query_i64(db, "SELECT 2.5"), 0);
    EXPECT_EQ(query_i64(db, "SELECT '5'"), 0);
    EXPECT_EQ(query_i64(db, "SELECT ?1"), 0);
    // Two values for one placeholder count as a failure too.
    EXPECT_EQ(query_i64(db, "SELECT ?1", 1, 2), 0);
    EXPECT_EQ(query_i64(db, "SELECT nonsense FROM nowhere"), 0);
    EXPECT_EQ(query_i64(db, "SELECT 1 WHERE 0"), 0);
    EXPECT_EQ(query_i64(db, "SELECT ?1 + 1", 41), 42);
    // The checked form tells a failed query apart from a true 0.
    EXPECT_FALSE(query_i64_checked(db, "SELECT nonsense FROM nowhere").ok());
}

}  // namespace
}  // namespace zarvo
