// Extra income taken at the desk, and taking it out of the cashbox again.
#include <gtest/gtest.h>

#include <mutex>

#include "finance/payments.hpp"
#include "members/member_fixture.hpp"
#include "system/text.hpp"

namespace zarvo::testing {
namespace {

// Drives the desk's income, expense and delete commands through the app, then checks the reply
// together with the rows left in payments, expenses and audit_logs. Refusals are paired with row
// counts, because an error sent after something was already written would otherwise pass unseen.
// payments() reads the ledger under db_lock, and insert_payment plants rows straight in the table
// so that deletes have something to refuse. The text below is compared whole: a payment of the
// wrong kind, one linked by ref_id and an unknown id all get this same answer.
constexpr const char* not_deletable = "This transaction can't be deleted (use a refund or edit the member)";

class IncomeTest : public MemberFixture {
protected:
    std::int64_t audits(const std::string& action) {
        return count("SELECT COUNT(*) FROM audit_logs WHERE action = ?1", action);
    }
    // Takes db_lock itself, and a std::mutex can't be locked twice by one thread, so don't call
    // this while holding it. A failed query marks the test as failed and gives an empty list,
    // which the caller's size check then stops on.
    std::vector<PaymentRow> payments() {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        auto rows = query_payment_rows(app.db(), std::string(payment_row_select) + " ORDER BY p.created_at");
        EXPECT_TRUE(rows.ok()) << rows.error();
        return rows.ok() ? *rows : std::vector<PaymentRow>{};
    }
    // Writes the row without going through a command, so no permission, amount or kind check
    // applies and a negative refund can be planted. The fixed created_at of 1 puts these rows
    // before any payment taken during the test.
    void insert_payment(const std::string& id, const std::string& kind, std::int64_t amount,
                        const std::optional<std::string>& ref_id = std::nullopt) {
        exec("INSERT INTO payments (id, member_name, kind, amount, method, ref_id, created_at)"
             " VALUES (?1, 'Someone', ?2, ?3, 'cash', ?4, 1)",
             id, kind, amount, ref_id);
    }
};

// Both entries of the cashbox refuse the same amounts and store the same methods; only income has a kind.
TEST_F(IncomeTest, AmountsKindsAndMethodsOfIncomeAndExpenses) {
    struct Case {
        Json amount;
        const char* kind;
        std::optional<std::string> method;  // absent: not sent
        const char* error;                  // nullptr: recorded
        const char* stored_kind;
        const char* stored_method;
    };
    // The upper limit is inclusive: 1'000'000'000'000 is recorded and one more is refused. A
    // fraction or a string fails earlier, while the arguments are read, hence the other message.
    // Kinds and methods are matched by exact case and fall back instead of failing: "DAY_PASS" is
    // stored as "other" and "CARD"-like spellings such as "Card" as "cash". "pt" also becomes
    // "other", although the ledger has payments of that kind.
    const Case cases[] = {
        {0, "other", "cash", "Invalid amount", nullptr, nullptr},
        {-5, "other", "cash", "Invalid amount", nullptr, nullptr},
        {1'000'000'000'001, "other", "cash", "Invalid amount", nullptr, nullptr},
        {10.5, "other", "cash", "invalid args `amount`", nullptr, nullptr},
        {"50", "other", "cash", "invalid args `amount`", nullptr, nullptr},
        {1'000'000'000'000, "other", "cash", nullptr, "other", "cash"},
        {50, "DAY_PASS", "cash", nullptr, "other", "cash"},
        {50, "pt", "cash", nullptr, "other", "cash"},
        {50, "", "cash", nullptr, "other", "cash"},
        {50, "pt_session", "cash", nullptr, "pt_session", "cash"},
        {50, "day_pass", "Bank", nullptr, "day_pass", "cash"},
        {50, "other", std::nullopt, nullptr, "other", "cash"},
        {50, "other", "Card", nullptr, "other", "cash"},
        {50, "other", "CASH", nullptr, "other", "cash"},
        {50, "other", "instapay", nullptr, "other", "instapay"},
        {50, "other", "wallet", nullptr, "other", "wallet"},
        {50, "other", "transfer", nullptr, "other", "transfer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount.dump() + " " + c.kind + " " + c.method.value_or("(none)"));
        // Each case starts from empty tables, so the counts of 0 and 1 below speak of this case
        // alone and text() has a single row to find.
        exec("DELETE FROM payments");
        exec("DELETE FROM expenses");
        exec("DELETE FROM audit_logs");
        Json income{{"token", admin}, {"kind", c.kind}, {"amount", c.amount}};
        Json expense{{"token", admin}, {"category", "Rent"}, {"amount", c.amount}};
        // Without a method the key is left out of both requests, which is how the default of
        // "cash" is reached.
        if (c.method) income["method"] = expense["method"] = *c.method;

        const Reply income_reply = app.call("add_income", income);
        const Reply expense_reply = app.call("add_expense", expense);
        if (c.error) {
            // The expected text is searched for inside the error, since the argument errors are
            // listed here as a fragment.
            EXPECT_NE(income_reply.error.find(c.error), std::string::npos) << income_reply.error;
            EXPECT_NE(expense_reply.error.find(c.error), std::string::npos) << expense_reply.error;
            EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), 0);
            EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), 0);
            EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), 0);
            continue;
        }
        // ASSERT leaves the whole test, not just this case: the row checks below would mean
        // nothing after a refusal.
        ASSERT_TRUE(income_reply.ok) << income_reply.error;
        ASSERT_TRUE(expense_reply.ok) << expense_reply.error;
        EXPECT_TRUE(income_reply.value.is_null());
        EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), 1);
        // Looking the row up by the admin's user id also proves that the payment was booked to the
        // person signed in.
        EXPECT_EQ(text("SELECT kind FROM payments WHERE user_id = ?1", user_id_of(app, admin)), c.stored_kind);
        EXPECT_EQ(text("SELECT method FROM payments WHERE user_id = ?1", user_id_of(app, admin)), c.stored_method);
        EXPECT_EQ(text("SELECT method FROM expenses WHERE user_id = ?1", user_id_of(app, admin)), c.stored_method);
        // The audit line holds the kind as stored, not as sent: "DAY_PASS" with 50 is logged as
        // "other 50".
        EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = ?1", "add_income"),
                  std::string(c.stored_kind) + " " + c.amount.dump());
    }
}

TEST_F(IncomeTest, AWalkInIsNamedAsTypedAndBelongsToNoMember) {
    // The three calls cover a name sent empty, a name with spaces and no name at all. They are
    // read back in order of created_at, so rows[0] to rows[2] follow the order of the calls.
    app.ok("add_income", {{"token", admin}, {"kind", "day_pass"}, {"amount", 50}, {"customerName", ""}});
    app.ok("add_income", {{"token", admin},
                          {"kind", "other"},
                          {"amount", 150},
                          {"customerName", "  Samir "},
                          {"note", "Towel"}});
    app.ok("add_income", {{"token", admin}, {"kind", "pt_session"}, {"amount", 200}});

    const auto rows = payments();
    ASSERT_EQ(rows.size(), 3u);
    // An empty name stays an empty string while an absent one is null, as rows[2] shows; an
    // optional without a value doesn't equal "".
    EXPECT_EQ(rows[0].member_name, "");
    EXPECT_FALSE(rows[0].member_id.has_value());
    EXPECT_FALSE(rows[0].ref_id.has_value());
    EXPECT_EQ(rows[0].user_name, "Club Manager");
    EXPECT_EQ(rows[1].member_name, "  Samir ");
    EXPECT_EQ(rows[1].note, "Towel");
    EXPECT_FALSE(rows[2].member_name.has_value());
    EXPECT_FALSE(rows[2].note.has_value());
    const Json written = to_json(rows[0]);
    EXPECT_EQ(written["memberName"], "");
    EXPECT_TRUE(written["memberId"].is_null());

    EXPECT_EQ(text("SELECT group_concat(details, '|') FROM (SELECT details FROM audit_logs WHERE action = ?1 ORDER BY id)",
                   "add_income"),
              "day_pass 50|other 150|pt_session 200");
    // The audit row names no payment: resource_id stays null for income, unlike the deletes, which
    // are logged under the payment's id.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE resource_type = 'cashbox' AND resource_id IS NULL"), 3);
}

TEST_F(IncomeTest, OnlyTheDesksOwnIncomeCanBeDeletedAndOnlyOnce) {
    add_simple_member("1700000000001");  // writes a "subscription" payment
    const std::string subscription = text("SELECT id FROM payments WHERE kind = ?1", "subscription");
    insert_payment("p-pos", "pos", 120);
    insert_payment("p-refund", "refund", -40);
    insert_payment("p-pass", "day_pass", 50, "pass-1");  // a day pass's own payment goes with its pass
    insert_payment("p-pt", "pt", 300);
    // Counted after the planting, so it includes whatever payments the new member brought. The
    // same figure must return at the end of the test.
    const std::int64_t ledger = count("SELECT COUNT(*) FROM payments");

    for (const std::string& id : {subscription, std::string("p-pos"), std::string("p-refund"), std::string("p-pass"),
                                 std::string("p-pt"), std::string("no-such-payment")}) {
        SCOPED_TRACE(id);
        // The subscription, pos, refund and pt rows are refused for their kind, "p-pass" for its
        // ref_id in spite of its kind, and the last id because no row has it.
        EXPECT_EQ(app.error("delete_payment", {{"token", admin}, {"id", id}}), not_deletable);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), ledger);
    EXPECT_EQ(audits("delete_payment"), 0);

    for (const char* kind : {"day_pass", "pt_session", "other"}) {
        SCOPED_TRACE(kind);
        app.ok("add_income", {{"token", admin}, {"kind", kind}, {"amount", 75}});
        // For "day_pass" the ref_id condition is what picks the new income, as "p-pass" has the
        // same kind but carries "pass-1".
        const std::string id = text("SELECT id FROM payments WHERE kind = ?1 AND ref_id IS NULL", kind);
        EXPECT_TRUE(app.ok("delete_payment", {{"token", admin}, {"id", id}}).is_null());
        EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE id = ?1", id), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'delete_payment' AND resource_id = ?1", id), 1);
        // A second delete finds no row and is refused like an unknown id; the audit count must
        // then still be 1.
        EXPECT_EQ(app.error("delete_payment", {{"token", admin}, {"id", id}}), not_deletable);
        EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'delete_payment' AND resource_id = ?1", id), 1);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), ledger);
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE id = 'p-pass'"), 1);
}

TEST_F(IncomeTest, PermissionsComeBeforeEverythingElse) {
    // The cashier may take income but lacks view_all, the viewer the reverse, so each refusal
    // below can be traced to one key.
    const std::string cashier = sign_in_with_keys(app, admin, {"cashbox:view", "cashbox:create"});
    const std::string viewer = sign_in_with_keys(app, admin, {"cashbox:view", "cashbox:view_all"});
    app.ok("add_income", {{"token", cashier}, {"kind", "other"}, {"amount", 20}});
    const std::string id = text("SELECT id FROM payments WHERE kind = ?1", "other");

    // A refused amount would say "Invalid amount": the permission answers first.
    EXPECT_EQ(app.error("add_income", {{"token", viewer}, {"kind", "other"}, {"amount", 0}}),
              "PERMISSION_DENIED:cashbox:create");
    // The cashier took this payment and still can't delete it: having recorded it gives no right
    // to remove it.
    EXPECT_EQ(app.error("delete_payment", {{"token", cashier}, {"id", id}}), "PERMISSION_DENIED:cashbox:view_all");
    EXPECT_EQ(app.error("add_income", {{"token", "not-a-session"}, {"kind", "other"}, {"amount", 20}}),
              "SESSION_INVALID");
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), 1);
    EXPECT_EQ(audits("delete_payment"), 0);
    // The viewer deletes income taken by someone else and without cashbox:create, so deleting
    // doesn't depend on the right to add.
    EXPECT_TRUE(app.ok("delete_payment", {{"token", viewer}, {"id", id}}).is_null());
}

// The cashbox's refusals of income and expenses alike, in the language of the desk.
TEST_F(IncomeTest, ArabicTexts) {
    // Changing the setting isn't enough here: the flag is loaded again from the table, and the
    // lock is let go before the commands run.
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('language', 'ar')");
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        load_language_flag(app.db());
    }
    EXPECT_EQ(app.error("add_income", {{"token", admin}, {"kind", "other"}, {"amount", -1}}), "المبلغ غير صحيح");
    EXPECT_EQ(app.error("delete_payment", {{"token", admin}, {"id", "missing"}}),
              "لا يمكن حذف هذه الحركة (استخدم الاسترجاع أو تعديل العضو)");
    EXPECT_EQ(app.error("add_expense", {{"token", admin}, {"category", "إيجار"}, {"amount", 0}}), "المبلغ غير صحيح");
    EXPECT_EQ(app.error("delete_expense", {{"token", admin}, {"id", "missing"}}), "المصروف غير موجود");
    {
        // Puts the language back for whatever runs next. The checks above are EXPECTs, so a failed
        // one doesn't skip this block; an ASSERT would.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        app.db().execute("DELETE FROM settings WHERE key = 'language'");
        load_language_flag(app.db());
    }
}

}  // namespace
}  // namespace zarvo::testing
