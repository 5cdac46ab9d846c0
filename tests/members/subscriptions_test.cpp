// The money of a membership: renewals with partial payments and carried debts, and instalments.
#include <gtest/gtest.h>

#include "members/member_fixture.hpp"
#include "members/members.hpp"
#include "system/text.hpp"
#include "support/test_values.hpp"

namespace zarvo::testing {
namespace {

// Follows the money of one member through joining, renewing and paying off a balance. The same
// amounts are checked in three places: the member's current figures, the subscription row of each
// period, and the `payments` ledger, where joining, renewals and instalments are kept apart by
// `kind`. A test usually starts with add_member_owing(), changes the balance with renew() or
// collect(), and reads the other two places with latest_row() and ledger(). Refusals are checked
// by counting rows, and the last tests read subscription rows directly and check the Arabic texts.
class SubscriptionsTest : public MemberFixture {
protected:
    // A member who joined owing `balance` of a 500 subscription.
    void add_member_owing(std::int64_t balance) {
        Json record = member_record(member_id, "Mona", "female");
        // The two amounts add up to 500: a balance of 200 means 300 was paid on joining.
        record["paidAmount"] = 500 - balance;
        record["remainingAmount"] = balance;
        add_member(record);
    }
    // Names no package, offer or payment method, and leaves old debt behind unless `carry` is set;
    // tests add the other keys when they need them.
    Json renewal(std::int64_t base, std::int64_t discount, std::int64_t paid, bool carry = false) {
        return Json{{"memberId", member_id}, {"basePrice", base},          {"discount", discount},
                    {"startDate", "2025-02-01"}, {"endDate", "2025-02-28"}, {"paidAmount", paid},
                    {"carryDebt", carry}};
    }
    Json renew(const Json& req) { return app.ok("renew_member", {{"token", admin}, {"req", req}}); }
    Json collect(std::int64_t amount) {
        return app.ok("collect_member_payment", {{"token", admin}, {"memberId", member_id}, {"amount", amount}});
    }
    // The column name is joined into the SQL because a parameter can only stand for a value, so
    // pass fixed names only. Ordering by `rowid` as well picks the later row when joining and
    // renewal fall on the same clock tick.
    std::int64_t latest_row(const std::string& column) {
        return count("SELECT " + column + " FROM subscriptions WHERE member_id = ?1 ORDER BY created_at DESC, rowid DESC LIMIT 1",
                     member_id);
    }
    // SUM over no rows gives NULL, which COALESCE turns into 0, so a kind without payments reads
    // as zero.
    std::int64_t ledger(const std::string& kind) {
        return count("SELECT COALESCE(SUM(amount), 0) FROM payments WHERE kind = ?1", kind);
    }
};

TEST_F(SubscriptionsTest, RenewalMoneyRules) {
    // The first line of numbers is the starting balance and the request, `remaining` to `status`
    // are expected on the member, and the last three are expected in the subscription row and the
    // ledger.
    struct Case {
        const char* scenario;
        std::int64_t old_balance, base, discount, paid;
        bool carry;
        std::int64_t remaining, paid_amount;
        const char* status;
        std::int64_t row_total, row_paid, recorded;
    };
    // The period's total is price less discount, never below 0: 500 - 100 = 400, but 500 - 600
    // gives 0 and counts as paid. The balance is total less payment, also never below 0, plus the
    // old debt if carried: 400 - 150 + 200 = 450. The carried debt stays out of the row's total,
    // which remains 400.
    const Case cases[] = {
        {"nothing paid", 0, 500, 100, 0, false, 400, 0, "unpaid", 400, 0, 0},
        {"part paid", 0, 500, 100, 150, false, 250, 150, "partial", 400, 150, 150},
        {"paid in full", 0, 500, 100, 400, false, 0, 400, "paid", 400, 400, 400},
        {"overpaid is kept whole", 0, 500, 100, 700, false, 0, 700, "paid", 400, 700, 700},
        {"old debt carried", 200, 500, 100, 150, true, 450, 150, "partial", 400, 150, 150},
        {"old debt left behind", 200, 500, 100, 150, false, 250, 150, "partial", 400, 150, 150},
        {"nothing to carry", 0, 500, 100, 0, true, 400, 0, "unpaid", 400, 0, 0},
        {"discount above the price", 0, 500, 600, 0, false, 0, 0, "paid", 0, 0, 0},
        {"negative discount raises the total", 0, 500, -100, 0, false, 600, 0, "unpaid", 600, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // The member is added again under the same id in each case. Only the newest subscription
        // row is read, so rows of earlier cases don't disturb the checks.
        exec("DELETE FROM members");
        // ledger() sums the whole table, so payments of the previous case would be counted again.
        exec("DELETE FROM payments");
        add_member_owing(c.old_balance);
        const Json member = renew(renewal(c.base, c.discount, c.paid, c.carry));
        EXPECT_EQ(member["remainingAmount"], c.remaining);
        EXPECT_EQ(member["paidAmount"], c.paid_amount);
        EXPECT_EQ(member["paymentStatus"], c.status);
        // The discount is kept as sent, even when it is negative or larger than the price.
        EXPECT_EQ(member["discountAmount"], c.discount);
        EXPECT_EQ(member["subscriptionStartDate"], "2025-02-01");
        EXPECT_EQ(latest_row("total"), c.row_total);
        EXPECT_EQ(latest_row("paid"), c.row_paid);
        EXPECT_EQ(text("SELECT kind FROM subscriptions WHERE member_id = ?1 ORDER BY created_at DESC, rowid DESC LIMIT 1",
                       member_id),
                  "renewal");
        EXPECT_EQ(ledger("renewal"), c.recorded);
        // A renewal with nothing paid writes no ledger row at all, not a row of zero.
        EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE kind = 'renewal'"), c.recorded == 0 ? 0 : 1);
    }
}

TEST_F(SubscriptionsTest, RenewalResetsSessionsFromThePackageAndAudits) {
    app.ok("add_package", {{"token", admin},
                           {"package", {{"id", "PKG-12"}, {"name", "12 visits"}, {"price", 500},
                                        {"durationDays", 30}, {"sessions", 12}}}});
    add_member_owing(0);
    // Without some used visits the reset to 0 below would prove nothing.
    exec("UPDATE members SET sessions_used = 5");
    Json req = renewal(500, 0, 500);
    // The request carries no session count, so the 12 has to come from the package.
    req["packageId"] = "PKG-12";
    req["offerId"] = "7";
    // "bank" is not kept as a method: the payment is stored as "cash".
    req["paymentMethod"] = "bank";
    Json member = renew(req);
    EXPECT_EQ(member["sessionsTotal"], 12);
    EXPECT_EQ(member["sessionsUsed"], 0);
    EXPECT_EQ(member["packageId"], "PKG-12");
    EXPECT_EQ(text("SELECT method FROM payments WHERE kind = ?1", "renewal"), "cash");
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = ?1", "renew_member"),
              "2025-02-01 \u2192 2025-02-28");

    // A renewal without a package clears the package, the offer and the sessions; nothing is
    // inherited from the period before.
    member = renew(renewal(500, 0, 500));
    EXPECT_TRUE(member["packageId"].is_null());
    EXPECT_TRUE(member["offerId"].is_null());
    EXPECT_EQ(member["sessionsTotal"], 0);
}

TEST_F(SubscriptionsTest, RenewalRefusesBadDatesAndAmountsBeforeWriting) {
    add_member_owing(0);
    const std::string date_text =
        "Start and end dates must be valid dates (YYYY-MM-DD), with the end not before the start";
    // In order: a day that doesn't exist, a month without its leading zero, an end one day before
    // the start, and empty dates.
    for (auto [start, end] : {std::pair{"2025-02-30", "2025-03-30"}, std::pair{"2025-3-01", "2025-03-30"},
                              std::pair{"2025-03-10", "2025-03-09"}, std::pair{"", ""}}) {
        Json req = renewal(500, 0, 0);
        req["startDate"] = start;
        req["endDate"] = end;
        EXPECT_EQ(app.error("renew_member", {{"token", admin}, {"req", req}}), date_text) << start << " " << end;
    }
    EXPECT_EQ(app.error("renew_member", {{"token", admin}, {"req", renewal(1'000'000'000'001, 0, 0)}}),
              "Invalid amount");
    // Far below zero the general range check answers; the small negative amount below gets its own
    // message.
    EXPECT_EQ(app.error("renew_member", {{"token", admin}, {"req", renewal(500, 0, -1'000'000'000'001)}}),
              "Invalid amount");
    // Taken as none it would leave a balance the dialog never showed.
    EXPECT_EQ(app.error("renew_member", {{"token", admin}, {"req", renewal(500, 0, -1)}}), "Paid now can't be negative");
    {
        const ArabicInterface arabic;
        EXPECT_EQ(app.error("renew_member", {{"token", admin}, {"req", renewal(500, 0, -50)}}),
                  "المدفوع الآن ما ينفعش يكون بالسالب");
    }
    // Everything but the member is valid here, so the request gets as far as the lookup.
    Json ghost = renewal(500, 0, 0);
    ghost["memberId"] = "ghost";
    EXPECT_EQ(app.error("renew_member", {{"token", admin}, {"req", ghost}}), "Member not found");
    // Joining writes rows of its own, so the counts look only at the kind `renewal`.
    EXPECT_EQ(count("SELECT COUNT(*) FROM subscriptions WHERE kind = 'renewal'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE kind = 'renewal'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'renew_member'"), 0);
}

TEST_F(SubscriptionsTest, CarriedDebtIsCollectedOnTheLatestPeriod) {
    add_member_owing(200);
    // Leaves 400 - 150 + 200 = 450 to pay, which the collection below clears exactly.
    renew(renewal(500, 100, 150, true));
    const Json member = collect(450);
    EXPECT_EQ(member["remainingAmount"], 0);
    EXPECT_EQ(member["paidAmount"], 600);
    EXPECT_EQ(member["paymentStatus"], "paid");
    // 150 at renewal plus 450 collected. This is more than the row's total of 400, because the
    // carried 200 is paid off on this row too.
    EXPECT_EQ(latest_row("paid"), 600);
    // The first period keeps its own figures.
    EXPECT_EQ(count("SELECT paid FROM subscriptions WHERE kind = ?1", "new"), 300);
    EXPECT_EQ(ledger("installment"), 450);
}

TEST_F(SubscriptionsTest, CollectionIsCappedAtTheBalance) {
    add_member_owing(300);
    // Only the member's own figure is set to zero; the subscription row still holds the 200 paid
    // on joining. The two are increased separately, so the member shows 100 after the first
    // payment.
    exec("UPDATE members SET paid_amount = 0");
    Json member = collect(100);
    EXPECT_EQ(member["paidAmount"], 100);
    EXPECT_EQ(member["remainingAmount"], 200);
    EXPECT_EQ(member["paymentStatus"], "partial");

    // 500 is offered against a balance of 200, so only 200 is taken. The ledger and the audit text
    // must show the amount taken, not the amount offered.
    member = app.ok("collect_member_payment", {{"token", admin}, {"memberId", member_id}, {"amount", 500},
                                               {"method", "instapay"}, {"note", "rest"}});
    EXPECT_EQ(member["remainingAmount"], 0);
    EXPECT_EQ(member["paymentStatus"], "paid");
    EXPECT_EQ(count("SELECT amount FROM payments WHERE note = ?1", "rest"), 200);
    EXPECT_EQ(text("SELECT method FROM payments WHERE note = ?1", "rest"), "instapay");
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = ?1 ORDER BY id DESC LIMIT 1", "collect_payment"),
              "200");
    // 200 paid on joining, then 100 and 200 collected.
    EXPECT_EQ(latest_row("paid"), 500);
    // With nothing owed a payment is refused instead of being capped to zero.
    EXPECT_EQ(app.error("collect_member_payment", {{"token", admin}, {"memberId", member_id}, {"amount", 10}}),
              "This member has no balance due");
}

TEST_F(SubscriptionsTest, CollectionChecksInOrderAndWritesNothingWhenRefused) {
    add_member_owing(300);
    const std::string no_keys = sign_in_with_keys(app, admin, {"members:view"});
    // The member and the amount are wrong as well, so the answer shows that the key is checked
    // first. The calls below put right one thing at a time: key, then amount, then member.
    EXPECT_EQ(app.error("collect_member_payment", {{"token", no_keys}, {"memberId", "ghost"}, {"amount", 0}}),
              "PERMISSION_DENIED:members:edit");
    // The cashbox key alone is enough to collect a payment; `members:edit` also gets past this
    // check below.
    const std::string cashier = sign_in_with_keys(app, admin, {"cashbox:create"});
    for (std::int64_t bad : {std::int64_t{0}, std::int64_t{-5}, std::int64_t{1'000'000'000'001}}) {
        EXPECT_EQ(app.error("collect_member_payment", {{"token", cashier}, {"memberId", "ghost"}, {"amount", bad}}),
                  "Invalid amount");
    }
    EXPECT_EQ(app.error("collect_member_payment", {{"token", cashier}, {"memberId", "ghost"}, {"amount", 5}}),
              "Member not found");
    // The member added above is female, so a user limited to male members is refused despite
    // holding the right key.
    const std::string men_desk = sign_in_with_keys(app, admin, {"members:edit"}, "male");
    EXPECT_EQ(app.error("collect_member_payment", {{"token", men_desk}, {"memberId", member_id}, {"amount", 5}}),
              "You're not allowed to see this member's data");
    EXPECT_EQ(app.error("renew_member", {{"token", men_desk}, {"req", renewal(500, 0, 0)}}),
              "You're not allowed to see this member's data");
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE kind = 'installment'"), 0);
    // 300 - 5 = 295, so none of the refused attempts touched the balance.
    EXPECT_EQ(app.ok("collect_member_payment", {{"token", cashier}, {"memberId", member_id}, {"amount", 5}})
                  ["remainingAmount"],
              295);
}

TEST_F(SubscriptionsTest, AMemberWithoutSubscriptionRowsCanStillPay) {
    add_member_owing(300);
    // Leaves no period to credit; the member's balance and the ledger must still be updated.
    exec("DELETE FROM subscriptions");
    EXPECT_EQ(collect(100)["remainingAmount"], 200);
    EXPECT_EQ(ledger("installment"), 100);
}

TEST_F(SubscriptionsTest, SubscriptionRowsReadNewestFirstEvenAfterTheirPackageIsGone) {
    app.ok("add_package", {{"token", admin},
                           {"package", {{"id", "PKG-1"}, {"name", "Monthly"}, {"price", 500}, {"durationDays", 30}}}});
    add_member_owing(0);
    Json req = renewal(500, 50, 450);
    req["packageId"] = "PKG-1";
    renew(req);
    // The query below sorts by `created_at` alone, so the first row is moved far back to rule out
    // a tie with the renewal.
    exec("UPDATE subscriptions SET created_at = 1 WHERE kind = 'new'");

    // The test uses the database directly from here to its end. A std::mutex can't be locked twice
    // by the same thread, so nothing called under this lock may take `db_lock` itself.
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    // The shared SELECT has no WHERE of its own, so each caller adds its filter and order, using
    // the alias `s`.
    const std::string timeline =
        std::string(subscription_row_select) + " WHERE s.member_id = ?1 ORDER BY s.created_at DESC";
    auto rows = query_subscription_rows(app.db(), timeline, std::string(member_id));
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].kind, "renewal");
    EXPECT_EQ((*rows)[0].package_name, "Monthly");
    EXPECT_EQ((*rows)[0].package_days, 30);
    EXPECT_EQ((*rows)[0].total, 450);
    EXPECT_EQ((*rows)[0].user_name, "Club Manager");
    EXPECT_EQ((*rows)[0].member_gender, "female");
    EXPECT_EQ(to_json((*rows)[0]).size(), 18u);

    // With the package and the user gone the rows must still be returned, with the joined names
    // and days empty. `package_id` survives because it is stored in the subscription row.
    app.db().execute("DELETE FROM packages");
    app.db().execute("UPDATE subscriptions SET user_id = 'gone'");
    rows = query_subscription_rows(app.db(), timeline, std::string(member_id));
    ASSERT_TRUE(rows.ok());
    EXPECT_FALSE((*rows)[0].package_name.has_value());
    EXPECT_FALSE((*rows)[0].package_days.has_value());
    EXPECT_FALSE((*rows)[0].user_name.has_value());
    EXPECT_EQ((*rows)[0].package_id, "PKG-1");

    // `?1` is left without a value, which has to come back as an error in the result and not as an
    // empty list.
    rows = query_subscription_rows(app.db(), timeline);
    ASSERT_FALSE(rows.ok());
    EXPECT_NE(rows.error().find("Wrong number of parameters"), std::string::npos);
}

TEST_F(SubscriptionsTest, ArabicTexts) {
    // The setting is written straight to the table, so the language flag has to be loaded again
    // before it takes effect.
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('language', 'ar')");
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        load_language_flag(app.db());
    }
    EXPECT_EQ(app.error("collect_member_payment", {{"token", admin}, {"memberId", member_id}, {"amount", 0}}),
              "المبلغ غير صحيح");
    // No member was added: the amount 1 passes the check that stopped 0 above, and the lookup
    // fails next.
    EXPECT_EQ(app.error("collect_member_payment", {{"token", admin}, {"memberId", member_id}, {"amount", 1}}),
              "العضو غير موجود");
    {
        // Deleting the row doesn't change a flag that is already loaded, so it is loaded once more
        // to take Arabic off again.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        app.db().execute("DELETE FROM settings WHERE key = 'language'");
        load_language_flag(app.db());
    }
}

}  // namespace
}  // namespace zarvo::testing
