// Trainer pay: the pay scheme's bounds, private sessions and their takings in the cashbox, and
// the monthly payout overview with its totals.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "system/dates.hpp"
#include "training/training_fixture.hpp"
#include "support/test_values.hpp"

namespace zarvo::testing {
namespace {

// Sets trainers' pay, sells private sessions and reads the payouts through the app's commands,
// then compares the replies with rows of trainers, pt_sessions and payments. The percentage set by
// set_trainer_pay gives the commission stored with a session, and the payout adds commission to
// the salary and the fixed rate per session. A test must therefore set the terms before it records
// sessions. money_bound is the highest amount accepted for a salary, a rate or a session.
constexpr std::int64_t money_bound = 1'000'000'000'000;

// Each test starts with one trainer, one man and one woman. T9 is never added, so it stands for a
// trainer that doesn't exist.
class TrainerPayTest : public TrainingFixture {
protected:
    void SetUp() override {
        add_trainer("T1", "Coach Amr");
        add_member(member_record("M1", "Ali Hassan"));
        add_member(member_record("F1", "Mona Adel", "female"));
    }

    // The three terms share one type, so swapped arguments compile. The order is percentage, rate,
    // salary, the same as in pay_terms.
    Reply try_pay(const std::string& trainer, std::int64_t pct, std::int64_t rate, std::int64_t salary,
                  const std::string& token = "") {
        return app.call("set_trainer_pay", Json{{"token", token.empty() ? admin : token},
                                                {"trainerId", trainer},
                                                {"commissionPct", pct},
                                                {"ptRate", rate},
                                                {"salary", salary}});
    }
    // The fixed keys are merged over extra, so token, trainer and amount win over keys of the same
    // name. extra is a copy, which keeps the caller's case unchanged.
    Reply try_session(const std::string& trainer, std::int64_t amount, Json extra = Json::object(),
                      const std::string& token = "") {
        extra.update(Json{{"token", token.empty() ? admin : token}, {"trainerId", trainer}, {"amount", amount}});
        return app.call("record_pt_session", extra);
    }
    Json payouts(std::int64_t from, std::int64_t to, const std::string& token = "") {
        return app.ok("get_trainer_payouts", {{"token", token.empty() ? admin : token}, {"from", from}, {"to", to}});
    }
    // Wide enough around now to hold every session a test records.
    Json this_month() { return payouts(now_ms() - 86'400'000, now_ms() + 86'400'000); }
    std::string pay_terms(const std::string& trainer) {
        return text("SELECT commission_pct || '/' || pt_rate || '/' || monthly_salary FROM trainers WHERE id = ?1",
                    trainer);
    }
    // Counts sessions and their payments together: a paid session adds 2, a free one only 1, as it
    // has no payment.
    std::int64_t written_rows() {
        return count("SELECT (SELECT COUNT(*) FROM pt_sessions) + (SELECT COUNT(*) FROM payments WHERE kind = 'pt')");
    }
};

TEST_F(TrainerPayTest, ThePaySchemeRefusesATermOutOfRangeByNameAndNamesARealTrainer) {
    constexpr const char* salary_text = "The monthly salary can't be negative";
    constexpr const char* pct_text = "The commission on private sessions must be from 0 to 100%";
    constexpr const char* rate_text = "The fixed amount per private session can't be negative";
    struct Case {
        std::int64_t pct;
        std::int64_t rate;
        std::int64_t salary;
        const char* stored;   // the terms as stored, or nullptr when refused
        const char* refusal;  // the refusal; the terms unchanged
    };
    // The limits themselves pass: 0 and 100 percent, and money_bound for rate and salary. A
    // negative term is refused in its own words, an amount above the bound with the general text.
    // With all three out of range, the salary is the one named.
    const Case cases[] = {
        {0, 50, 3000, "0/50/3000", nullptr},
        {100, money_bound, money_bound, "100/1000000000000/1000000000000", nullptr},
        {150, 0, 0, nullptr, pct_text},
        {-10, 50, 3000, nullptr, pct_text},
        {int64_max, 0, 0, nullptr, pct_text},
        {10, -5, 0, nullptr, rate_text},
        {10, 0, -1, nullptr, salary_text},
        {-10, -5, -1, nullptr, salary_text},  // the dialog's first field is named first
        {10, money_bound + 1, 0, nullptr, "Invalid amount"},
        {10, 0, money_bound + 1, nullptr, "Invalid amount"},
        {10, int64_max, int64_max, nullptr, "Invalid amount"},
    };
    // Holds the terms last accepted. After the second case that is 100 percent with both amounts
    // at the bound, and each refusal after it must leave exactly that.
    std::string previous = pay_terms("T1");
    const std::int64_t audits = audit_rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pct) + "/" + std::to_string(c.rate) + "/" + std::to_string(c.salary));
        const Reply reply = try_pay("T1", c.pct, c.rate, c.salary);
        if (c.stored) {
            ASSERT_TRUE(reply.ok) << reply.error;
            EXPECT_EQ(reply.value, nullptr);
            previous = c.stored;
        } else {
            EXPECT_EQ(reply.error, c.refusal);
        }
        EXPECT_EQ(pay_terms("T1"), previous);
    }
    {
        const ArabicInterface arabic;
        EXPECT_EQ(try_pay("T1", 10, money_bound + 1, 0).error, "المبلغ غير صحيح");
        EXPECT_EQ(try_pay("T1", 10, 0, -1).error, "المرتب الشهري ما ينفعش يكون بالسالب");
        EXPECT_EQ(try_pay("T1", 101, 0, 0).error, "النسبة على الحصص الخاصة لازم تكون من 0 لـ 100%");
        EXPECT_EQ(try_pay("T1", 10, -1, 0).error, "المبلغ الثابت على الحصة الخاصة ما ينفعش يكون بالسالب");
        EXPECT_EQ(try_pay("T9", 10, 0, 0).error, "المدرب مش موجود");
    }

    EXPECT_EQ(try_pay("T9", 10, 0, 0).error, "Trainer not found");
    // Quotes and SQL words in an id are just part of its text. As a whole it names no trainer, so
    // T1 keeps its terms.
    EXPECT_EQ(try_pay("T1' OR '1'='1", 10, 0, 0).error, "Trainer not found");
    EXPECT_EQ(pay_terms("T1"), previous);
    // The count was taken before the loop, so it also shows that an accepted change of pay writes
    // no audit row.
    EXPECT_EQ(audit_rows(), audits);
}

TEST_F(TrainerPayTest, APrivateSessionGoesIntoTheCashboxAndFixesTheTrainersCommission) {
    ASSERT_TRUE(try_pay("T1", 15, 0, 0).ok);
    struct Case {
        std::int64_t amount;
        Json extra;
        std::int64_t commission;
        std::string session;  // amount|commission|method|member of the session row
        std::string payment;  // amount|method|member id|member name, or "" for no payment
    };
    // At 15 percent the commission is cut to whole units: 250 gives 37.5 and stores 37, 99 gives
    // 14.85 and stores 14. An amount of 0 records the session without a payment. The session keeps
    // the method as sent, while the payment turns one the ledger doesn't know, here visa, into
    // cash. A payment without a member has a NULL name, shown as a dash; an unknown member gives
    // an empty one.
    const Case cases[] = {
        {250, {{"memberId", "M1"}}, 37, "250|37|cash|M1", "250|cash|M1|Ali Hassan"},
        {0, {{"method", "card"}}, 0, "0|0|card|-", ""},
        {200, {{"method", "visa"}}, 30, "200|30|visa|-", "200|cash|-|-"},
        {200, {{"method", "wallet"}, {"memberId", nullptr}}, 30, "200|30|wallet|-", "200|wallet|-|-"},
        {99, {{"memberId", "ghost"}, {"note", "left knee"}}, 14, "99|14|cash|ghost", "99|cash|ghost|"},
        {money_bound, Json::object(), 150'000'000'000, "1000000000000|150000000000|cash|-",
         "1000000000000|cash|-|-"},
    };
    const std::string me = user_id_of(app, admin);
    const std::int64_t audits = audit_rows();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        const Reply reply = try_session("T1", c.amount, c.extra);
        ASSERT_TRUE(reply.ok) << reply.error;
        EXPECT_EQ(reply.value, c.commission);
        // Takes the row inserted last. Sessions of one run can share a created_at, so the time
        // wouldn't tell them apart.
        const std::string id = text("SELECT id FROM pt_sessions WHERE trainer_id = ?1 ORDER BY rowid DESC LIMIT 1", "T1");
        EXPECT_EQ(text("SELECT amount || '|' || commission || '|' || method || '|' || COALESCE(member_id, '-') "
                       "FROM pt_sessions WHERE id = ?1",
                       id),
                  c.session);
        EXPECT_EQ(text("SELECT user_id FROM pt_sessions WHERE id = ?1", id), me);
        const std::string payment =
            text("SELECT amount || '|' || method || '|' || COALESCE(member_id, '-') || '|' || "
                 "COALESCE(member_name, '-') FROM payments WHERE kind = 'pt' AND ref_id = ?1",
                 id);
        EXPECT_EQ(payment, c.payment.empty() ? "<no row>" : c.payment);
        if (!c.payment.empty()) {
            EXPECT_EQ(text("SELECT note || '|' || user_id FROM payments WHERE ref_id = ?1", id),
                      "Private session with Coach Amr|" + me);
            // Session and payment carry the same timestamp, so a report over a range can't count
            // one and miss the other.
            EXPECT_EQ(count("SELECT COUNT(*) FROM payments p JOIN pt_sessions s ON s.id = p.ref_id "
                            "WHERE p.created_at = s.created_at AND s.id = ?1",
                            id),
                      1);
        }
    }
    EXPECT_EQ(text("SELECT note FROM pt_sessions WHERE member_id = ?1", "ghost"), "left knee");
    EXPECT_EQ(audit_rows(), audits);

    const ArabicInterface arabic;
    ASSERT_TRUE(try_session("T1", 100).ok);
    // No case above uses 100, so the amount picks out this payment. Its note is stored in the
    // language of the moment of sale.
    EXPECT_EQ(text("SELECT note FROM payments WHERE kind = ?1 AND amount = 100", "pt"), "حصة خاصة مع Coach Amr");
}

TEST_F(TrainerPayTest, ASessionThatCannotBeRecordedWritesNothing) {
    const std::int64_t written = written_rows();
    EXPECT_EQ(try_session("T9", 200).error, "Trainer not found");
    EXPECT_EQ(try_session("T1", -50).error, "The session amount can't be negative");
    EXPECT_EQ(try_session("T1", int64_min).error, "The session amount can't be negative");
    EXPECT_EQ(try_session("T1", money_bound + 1).error, "Invalid amount");
    EXPECT_EQ(try_session("T1", int64_max).error, "Invalid amount");
    {
        const ArabicInterface arabic;
        EXPECT_EQ(try_session("T9", 200).error, "المدرب مش موجود");
        EXPECT_EQ(try_session("T1", -1).error, "مبلغ الحصة ما ينفعش يكون بالسالب");
    }
    // The session and its takings are one write: a ledger that refuses leaves no session behind.
    exec("CREATE TRIGGER ledger_closed BEFORE INSERT ON payments BEGIN SELECT RAISE(ABORT, 'ledger closed'); END");
    // The trigger closes only the payments table, so a session row could still go in. The
    // unchanged count shows that none is left behind by the refused payment.
    EXPECT_EQ(try_session("T1", 200).error, "ledger closed");
    EXPECT_EQ(written_rows(), written);
}

TEST_F(TrainerPayTest, ADeskServingWomenRecordsSessionsOnlyForWomen) {
    const std::string desk = sign_in_with_keys(app, admin, {"cashbox:create"}, "female");
    EXPECT_EQ(try_session("T1", 200, {{"memberId", "M1"}}, desk).error,
              "You're not allowed to see this member's data");
    EXPECT_EQ(written_rows(), 0);
    EXPECT_TRUE(try_session("T1", 200, {{"memberId", "F1"}}, desk).ok);
    EXPECT_TRUE(try_session("T1", 200, Json::object(), desk).ok);
    // Two sessions, one for a woman and one without a member, each with its payment: 4 rows.
    EXPECT_EQ(written_rows(), 4);
}

TEST_F(TrainerPayTest, PermissionsOfThePayCommands) {
    const std::string viewer = sign_in_with_keys(app, admin, {"trainers:view"});
    const std::string reports = sign_in_with_keys(app, admin, {"reports:view"});
    const std::string editor = sign_in_with_keys(app, admin, {"trainers:edit"});
    const std::string nobody = sign_in_with_keys(app, admin, {});

    EXPECT_EQ(try_pay("T1", 10, 0, 0, viewer).error, "PERMISSION_DENIED:trainers:edit");
    // Either trainers:edit or cashbox:create opens this command, as the test above shows, but the
    // refusal names only trainers:edit.
    EXPECT_EQ(try_session("T1", 200, Json::object(), viewer).error, "PERMISSION_DENIED:trainers:edit");
    // Colleagues' pay is read only by those who set it: the Trainer and Reception roles see the
    // trainers, not their salaries.
    for (const std::string* token : {&nobody, &viewer, &reports}) {
        EXPECT_EQ(app.error("get_trainer_payouts", {{"token", *token}, {"from", 0}, {"to", 1}}),
                  "PERMISSION_DENIED:trainers:edit");
    }
    EXPECT_TRUE(try_pay("T1", 10, 0, 0, editor).ok);
    EXPECT_TRUE(try_session("T1", 200, Json::object(), editor).ok);
    // The range from 0 to 1 holds no session, yet T1 is listed: active trainers get a line whether
    // or not they sold anything.
    EXPECT_EQ(payouts(0, 1, editor).size(), 1u);
}

TEST_F(TrainerPayTest, ThePayoutAddsSalaryRateAndCommissionAndOnlyCountsClasses) {
    add_trainer("T2", "Coach Basma");
    add_trainer("T3", "Coach Old", {{"active", 0}});
    ASSERT_TRUE(try_pay("T1", 10, 50, 3000).ok);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(try_session("T1", 200).ok);
    // Sessions can be sold for an inactive trainer, who still has no payout line.
    ASSERT_TRUE(try_session("T3", 500).ok);

    const std::int64_t now = now_ms();
    exec("INSERT INTO classes (id, title, trainer_id, start_ts) VALUES ('C1', 'Spin', 'T1', ?1)", now);
    // A week ahead is outside the day around now that this_month reads, so only C1 counts.
    exec("INSERT INTO classes (id, title, trainer_id, start_ts) VALUES ('C2', 'Yoga', 'T1', ?1)", now + 7 * 86'400'000);
    struct Booking {
        const char* member;
        const char* status;
    };
    // Booked and attended count as attendees, waitlisted and cancelled don't, which makes 2 of the
    // 4. M2 to M4 have no member row, and M2 is counted all the same.
    for (const Booking& booking :
         {Booking{"M1", "booked"}, Booking{"M2", "attended"}, Booking{"M3", "waitlist"}, Booking{"M4", "cancelled"}}) {
        exec("INSERT INTO class_bookings (id, class_id, member_id, status) VALUES (?1, 'C1', ?2, ?3)",
             std::string("B") + booking.member, booking.member, booking.status);
    }

    const Json list = this_month();
    // T1 sold 4 sessions at 200: revenue 800, commission 80 at 10 percent, and 4 times the rate of
    // 50 is 200. With the salary of 3000 the total is 3280; classes add nothing to it. T2 is
    // listed with zeros, T3 left out despite its session.
    const Json expected = Json::array({
        {{"trainerId", "T1"}, {"name", "Coach Amr"}, {"commissionPct", 10}, {"ptRate", 50}, {"salary", 3000},
         {"sessions", 4}, {"revenue", 800}, {"commission", 80}, {"classes", 1}, {"classAttendees", 2},
         {"totalDue", 3280}},
        {{"trainerId", "T2"}, {"name", "Coach Basma"}, {"commissionPct", 0}, {"ptRate", 0}, {"salary", 0},
         {"sessions", 0}, {"revenue", 0}, {"commission", 0}, {"classes", 0}, {"classAttendees", 0},
         {"totalDue", 0}},
    });
    EXPECT_EQ(list, expected);
}

TEST_F(TrainerPayTest, BeforeATrainerIsDeletedTheDeskLearnsWhatTheTrainerStillHas) {
    add_trainer("T2", "Coach Basma");
    ASSERT_TRUE(try_pay("T1", 10, 50, 3000).ok);
    ASSERT_TRUE(try_session("T1", 200).ok);
    ASSERT_TRUE(try_session("T1", 300).ok);
    const std::int64_t now = now_ms();
    exec("INSERT INTO classes (id, title, trainer_id, start_ts) VALUES ('C1', 'Spin', 'T1', ?1)", now - hour_ms);
    exec("INSERT INTO classes (id, title, trainer_id, start_ts) VALUES ('C2', 'Yoga', 'T1', ?1)", now + hour_ms);
    // The std::int64_t is needed here: 30 days are 2,592,000,000 ms, more than a 32-bit int holds.
    // C1 began an hour ago, so C2 and C3 are the upcoming classes.
    exec("INSERT INTO classes (id, title, trainer_id, start_ts) VALUES ('C3', 'Yoga', 'T1', ?1)",
         now + 30 * std::int64_t{86'400'000});

    const std::string deleter = sign_in_with_keys(app, admin, {"trainers:view", "trainers:delete"});
    const auto ties = [&](const std::string& trainer, std::int64_t from, std::int64_t to) {
        return app.call("get_trainer_ties", {{"token", deleter}, {"trainerId", trainer}, {"from", from}, {"to", to}});
    };
    // Classes to come count whatever the range; the sessions and the pay are the range's.
    EXPECT_EQ(ties("T1", now - 86'400'000, now + 86'400'000).value,
              (Json{{"upcomingClasses", 2}, {"sessions", 2}, {"payDue", 3000 + 2 * 50 + 50}}));
    // The range starts tomorrow, after the two sessions, so only the salary is left. It is due in
    // full, not in proportion to the range.
    EXPECT_EQ(ties("T1", now + 86'400'000, now + 2 * 86'400'000).value,
              (Json{{"upcomingClasses", 2}, {"sessions", 0}, {"payDue", 3000}}));
    EXPECT_EQ(ties("T2", 0, now + 86'400'000).value, (Json{{"upcomingClasses", 0}, {"sessions", 0}, {"payDue", 0}}));

    const std::int64_t audits = audit_rows();
    EXPECT_EQ(ties("T9", 0, now).error, "Trainer not found");
    EXPECT_EQ(audit_rows(), audits);
    const std::string editor = sign_in_with_keys(app, admin, {"trainers:view", "trainers:edit"});
    EXPECT_EQ(app.error("get_trainer_ties", {{"token", editor}, {"trainerId", "T1"}, {"from", 0}, {"to", now}}),
              "PERMISSION_DENIED:trainers:delete");
}

TEST_F(TrainerPayTest, TheRangeHoldsItsStartAndNotItsEnd) {
    ASSERT_TRUE(try_session("T1", 200).ok);
    const std::int64_t at = count("SELECT created_at FROM pt_sessions");
    EXPECT_EQ(payouts(at, at + 1)[0]["sessions"], 1);
    EXPECT_EQ(payouts(at - 1, at)[0]["sessions"], 0);
    // A range that ends before it starts is not refused but holds nothing.
    EXPECT_EQ(payouts(at + 1, at)[0]["sessions"], 0);
}

TEST_F(TrainerPayTest, ATotalPastTheIntegerRangeIsRefusedNotWrapped) {
    // With 0 percent and a rate of 1, the one session adds exactly 1 to the salary: int64_max - 1
    // just reaches int64_max, and int64_max would pass it.
    ASSERT_TRUE(try_pay("T1", 0, 1, 0).ok);
    ASSERT_TRUE(try_session("T1", 200).ok);
    // Only a file changed behind the pay scheme's back can hold such a salary.
    exec("UPDATE trainers SET monthly_salary = ?1 WHERE id = 'T1'", int64_max - 1);
    EXPECT_EQ(this_month()[0]["totalDue"], int64_max);
    exec("UPDATE trainers SET monthly_salary = ?1 WHERE id = 'T1'", int64_max);
    // One total that doesn't fit refuses the whole call, so no list comes back at all.
    EXPECT_EQ(app.error("get_trainer_payouts", {{"token", admin}, {"from", 0}, {"to", int64_max}}),
              "Invalid amount");
}

}  // namespace
}  // namespace zarvo::testing
