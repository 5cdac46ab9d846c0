// Lockers by the month: adding ranges, renting and renewing, freeing and removing them, and what
// a desk limited to one gender sees of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <thread>

#include "system/dates.hpp"
#include "training/training_fixture.hpp"
#include "support/test_values.hpp"

namespace zarvo::testing {
namespace {

// Sends the locker commands through app.call, then checks the reply and the rows behind it, read
// by SQL from lockers, payments and audit_logs. Lockers are added by number but rented, edited,
// freed and deleted by id, so a test adds them first and looks the id up by number. The try_
// helpers hand back the raw Reply for refusals to be compared, while add and assign expect success
// and return the value. Where a refusal must write nothing, the audit count is taken after the
// setup and compared at the end, as a successful rent writes an audit row itself.
class LockersTest : public MemberFixture {
protected:
    // An empty token stands for the admin's, so a test can't send an empty token through this
    // helper. On success the reply's value is how many lockers were really added, which can be
    // less than the range holds.
    Reply try_add(std::int64_t from, std::int64_t to, const std::string& size = "small", std::int64_t price = 100,
                  const std::string& token = "") {
        return app.call("add_lockers", Json{{"token", token.empty() ? admin : token},
                                            {"from", from},
                                            {"to", to},
                                            {"size", size},
                                            {"priceMonth", price}});
    }
    // A refusal is recorded as a failure but doesn't stop the test. The -1 returned then can't be
    // mistaken for a count, as 0 is a valid answer when the whole range is in use.
    std::int64_t add(std::int64_t from, std::int64_t to, const std::string& size = "small", std::int64_t price = 100) {
        const Reply reply = try_add(from, to, size, price);
        EXPECT_TRUE(reply.ok) << reply.error;
        return reply.ok ? reply.value.get<std::int64_t>() : -1;
    }

    // Reads through the command, so the token decides what is shown: a desk limited to one gender
    // gets other renters masked. rental_of reads the table itself and shows the rental as stored.
    Json lockers(const std::string& token = "") {
        return app.ok("get_lockers", {{"token", token.empty() ? admin : token}});
    }
    Json locker_numbered(const std::string& number, const std::string& token = "") {
        for (const Json& locker : lockers(token)) {
            if (locker["number"] == number) return locker;
        }
        return nullptr;
    }
    std::string id_of(const std::string& number) {
        return text("SELECT id FROM lockers WHERE number = ?1", number);
    }

    // extra is merged last, so it can add a key such as method and would also win over a key set
    // here. The token is the admin's unless extra brings another.
    Reply try_assign(const std::string& number, const std::string& member_id, std::int64_t months,
                     std::int64_t amount, Json extra = Json::object()) {
        Json arguments{{"token", admin}, {"id", id_of(number)}, {"memberId", member_id}, {"months", months},
                       {"amount", amount}};
        arguments.update(extra);
        return app.call("assign_locker", arguments);
    }
    std::string assign(const std::string& number, const std::string& member_id, std::int64_t months,
                       std::int64_t amount, Json extra = Json::object()) {
        const Reply reply = try_assign(number, member_id, months, amount, std::move(extra));
        EXPECT_TRUE(reply.ok) << reply.error;
        return reply.ok ? reply.value.get<std::string>() : std::string();
    }

    // The calendar day at the club's offset, not the UTC day. Rentals start and end on club days,
    // so expected dates must be worked out from this one.
    static std::string today() { return date_from_ms(now_ms(), club_offset_minutes); }

    std::int64_t locker_payments() { return count("SELECT COUNT(*) FROM payments WHERE kind = 'locker'"); }
    std::int64_t audit_rows() { return count("SELECT COUNT(*) FROM audit_logs"); }
    // The locker's renter, start and end as one text, to compare the whole rental at a glance.
    std::string rental_of(const std::string& number) {
        // In SQL a NULL joined with || makes the whole text NULL, so each column gets its own '-'.
        // A free locker reads "-/-/-".
        return text("SELECT COALESCE(member_id, '-') || '/' || COALESCE(start_date, '-') || '/' || "
                    "COALESCE(end_date, '-') FROM lockers WHERE number = ?1",
                    number);
    }
};

TEST_F(LockersTest, AddingARangeAgainSkipsTheNumbersInUseAndKeepsTheirSizeAndPrice) {
    const std::int64_t audits = audit_rows();
    // The first range is all new and gives 40, the second all in use and gives 0. Of 35 to 45, the
    // numbers 35 to 40 exist and are skipped, which leaves 41 to 45 as the 5 added. Their price of
    // -5 is stored as 0.
    EXPECT_EQ(add(1, 40, "small", 150), 40);
    EXPECT_EQ(add(1, 40, "large", 300), 0);
    EXPECT_EQ(add(35, 45, "large", -5), 5);

    EXPECT_EQ(count("SELECT COUNT(*) FROM lockers"), 45);
    EXPECT_EQ(count("SELECT COUNT(*) FROM lockers WHERE size = 'small' AND price_month = 150"), 40);
    EXPECT_EQ(count("SELECT COUNT(*) FROM lockers WHERE size = 'large' AND price_month = 0 "
                    "AND CAST(number AS INTEGER) BETWEEN 41 AND 45"),
              5);
    EXPECT_EQ(count("SELECT COUNT(DISTINCT id) FROM lockers WHERE length(id) = 36"), 45);
    EXPECT_EQ(count("SELECT COUNT(*) FROM lockers WHERE created_at <= 0"), 0);
    EXPECT_EQ(audit_rows(), audits);  // adding lockers is not an audited action
}

TEST_F(LockersTest, ARangeHoldsAtMost501NumbersWhereverItLies) {
    constexpr const char* reversed = "\"To number\" is less than \"From number\"";
    constexpr const char* too_many =
        "At most 501 lockers can be added at a time: narrow the range from \"From number\" to \"To number\"";
    struct Case {
        std::int64_t from;
        std::int64_t to;
        std::int64_t added;     // -1: refused
        const char* refusal = nullptr;
    };
    // The limit counts both ends: 1 to 501 holds 501 numbers and passes, 1 to 502 holds 502 and
    // doesn't. From -1 to int64_max the difference is one more than int64_max, so a plain signed
    // subtraction would overflow there too. A reversed range is named as such even at the
    // extremes. The accepted ranges don't overlap, which lets them share one table and still add
    // in full.
    const Case cases[] = {
        {5, 4, -1, reversed},
        {1, 502, -1, too_many},
        {int64_min, int64_max, -1, too_many},  // the span overflows a signed difference
        {int64_max, int64_min, -1, reversed},
        {-1, int64_max, -1, too_many},
        {1, 501, 501},
        {int64_max - 1, int64_max, 2},  // the last number ends the loop without overflowing
        {int64_min, int64_min + 1, 2},
        {-2, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        const Reply reply = try_add(c.from, c.to);
        if (c.added < 0) {
            EXPECT_EQ(reply.error, c.refusal);
        } else {
            ASSERT_TRUE(reply.ok) << reply.error;
            EXPECT_EQ(reply.value, c.added);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM lockers"), 501 + 2 + 2 + 3);
    // The extreme numbers must be stored digit for digit. Passing through a double would round
    // them, and the lookup by text would find no row.
    EXPECT_EQ(text("SELECT size FROM lockers WHERE number = ?1", "9223372036854775807"), "small");
    EXPECT_EQ(text("SELECT size FROM lockers WHERE number = ?1", "-9223372036854775808"), "small");
    EXPECT_EQ(text("SELECT size FROM lockers WHERE number = ?1", "-1"), "small");

    // Refusals follow the interface language for as long as this object lives.
    const ArabicInterface arabic;
    EXPECT_EQ(try_add(5, 4).error, "«لحد رقم» أصغر من «من رقم»");
    EXPECT_EQ(try_add(1, 502).error, "أقصى حاجة 501 خزنة في المرة الواحدة: صغّر المدى بين «من رقم» و«لحد رقم»");
}

// The bound itself is allowed: 1,000,000,000,000 is stored and one more is refused. It holds for
// the monthly price on adding and editing and for the amount of a rent. A negative price is not
// refused but stored as 0, as other tests here show.
TEST_F(LockersTest, PricesAndRentsBeyondTheMoneyBoundAreRefusedAndWriteNothing) {
    EXPECT_EQ(try_add(1, 3, "small", 1'000'000'000'001).error, "Invalid amount");
    EXPECT_EQ(try_add(1, 3, "small", int64_max).error, "Invalid amount");
    EXPECT_EQ(count("SELECT COUNT(*) FROM lockers"), 0);
    EXPECT_EQ(add(1, 1, "small", 1'000'000'000'000), 1);

    const std::string id = id_of("1");
    // The new size is valid and only the price is too high, yet the size stays small: a refused
    // edit changes no column.
    EXPECT_EQ(app.error("update_locker",
                        {{"token", admin}, {"id", id}, {"size", "large"}, {"priceMonth", 1'000'000'000'001}}),
              "Invalid amount");
    EXPECT_EQ(text("SELECT size || '/' || price_month FROM lockers WHERE id = ?1", id), "small/1000000000000");

    add_simple_member("M1");
    const std::int64_t audits = audit_rows();
    EXPECT_EQ(try_assign("1", "M1", 1, 1'000'000'000'001).error, "Invalid amount");
    EXPECT_EQ(rental_of("1"), "-/-/-");
    EXPECT_EQ(locker_payments(), 0);
    EXPECT_EQ(audit_rows(), audits);
    {
        const ArabicInterface arabic;
        EXPECT_EQ(try_add(1, 3, "small", int64_max).error, "المبلغ غير صحيح");
    }
}

// The lockers are added out of order. Sorted as text, "10" and "100" would come before "2"; sorted
// by value they come after it.
TEST_F(LockersTest, TheListRunsByTheNumbersValueAndShowsTheRenter) {
    add(100, 100);
    add(10, 10);
    add(2, 2, "medium", 75);
    exec("INSERT INTO lockers (id, number) VALUES ('odd', 'B1')");  // no leading digits: counts as 0
    add_member(member_record("M1", "Ali Hassan"));
    exec("UPDATE members SET phone_number = '01000000001' WHERE id = 'M1'");
    const std::string end = assign("2", "M1", 1, 75);
    app.ok("update_locker", {{"token", admin}, {"id", id_of("2")}, {"size", "medium"}, {"priceMonth", 75},
                             {"note", "key lost once"}});

    const Json list = lockers();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0]["number"], "B1");
    EXPECT_EQ(list[1]["number"], "2");
    EXPECT_EQ(list[2]["number"], "10");
    EXPECT_EQ(list[3]["number"], "100");
    EXPECT_EQ(list[1], Json({{"id", id_of("2")},
                             {"number", "2"},
                             {"size", "medium"},
                             {"priceMonth", 75},
                             {"memberId", "M1"},
                             {"memberName", "Ali Hassan"},
                             {"memberPhone", "01000000001"},
                             {"startDate", today()},
                             {"endDate", end},
                             {"note", "key lost once"}}));
    EXPECT_TRUE(list[2]["memberId"].is_null());
    EXPECT_TRUE(list[2]["note"].is_null());

    // A renter whose member row is gone keeps the locker, without a name.
    app.ok("delete_member", {{"token", admin}, {"id", "M1"}});
    const Json rented = locker_numbered("2");
    EXPECT_EQ(rented["memberId"], "M1");
    EXPECT_TRUE(rented["memberName"].is_null());
    EXPECT_TRUE(rented["memberPhone"].is_null());
}

TEST_F(LockersTest, RentingAFreeLockerStartsTodayAndBooksOneLockerPayment) {
    add(7, 7);
    add_member(member_record("M1", "Ali Hassan"));
    const std::string end = assign("7", "M1", 2, 300, {{"method", "instapay"}});
    // A month is 30 days, not a calendar month, so two months end 60 days after today.
    EXPECT_EQ(end, add_days(today(), 60));
    EXPECT_EQ(rental_of("7"), "M1/" + today() + "/" + end);

    EXPECT_EQ(locker_payments(), 1);
    // One NULL among the joined columns would make the whole text NULL, so a match also shows that
    // each is filled in. ref_id ties the payment to the locker and user_id to the staff account
    // that rented it out.
    EXPECT_EQ(text("SELECT member_id || '|' || member_name || '|' || amount || '|' || method || '|' || note || '|' || "
                   "ref_id || '|' || user_id FROM payments WHERE kind = ?1",
                   "locker"),
              "M1|Ali Hassan|300|instapay|Locker 7|" + id_of("7") + "|" + user_id_of(app, admin));
    EXPECT_EQ(text("SELECT resource_type || '|' || resource_id || '|' || details FROM audit_logs WHERE action = ?1",
                   "assign_locker"),
              "lockers|" + id_of("7") + "|7 → Ali Hassan");
}

TEST_F(LockersTest, APaymentMethodOutsideTheLedgersListOrNoneAtAllIsCash) {
    add(1, 3);
    add_simple_member("M1");
    assign("1", "M1", 1, 100);
    assign("2", "M1", 1, 100, {{"method", "bitcoin"}});
    assign("3", "M1", 1, 100, {{"method", nullptr}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE kind = 'locker' AND method = 'cash'"), 3);
}

TEST_F(LockersTest, ARenewalExtendsFromTheEndBeforeItAndFromTodayAfterIt) {
    struct Case {
        const char* name;
        std::int64_t end_from_today;  // the running rental's end, in days from today
        std::int64_t new_end_from_today;
    };
    // The 30 days are added to whichever is later, the old end or today: an end 10 days ahead
    // gives 40, an end today gives 30, and an end 10 days ago counts from today and gives 30, so
    // overdue days are not taken off the new month.
    const Case cases[] = {
        {"ten days before the end", 10, 40},
        {"on the last day", 0, 30},
        {"ten days overdue", -10, 30},
    };
    add(1, 1);
    add_simple_member("M1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the rental by SQL before each case, because the renewal before it moved the end
        // date. The old start must come through unchanged, as a renewal continues the same rental.
        exec("UPDATE lockers SET member_id = 'M1', start_date = '2024-03-01', end_date = ?1 WHERE number = '1'",
             add_days(today(), c.end_from_today));
        EXPECT_EQ(assign("1", "M1", 1, 100), add_days(today(), c.new_end_from_today));
        EXPECT_EQ(rental_of("1"), "M1/2024-03-01/" + add_days(today(), c.new_end_from_today));
    }
    // A rented locker that somehow lost its dates gets today's.
    exec("UPDATE lockers SET start_date = NULL, end_date = NULL WHERE number = '1'");
    EXPECT_EQ(assign("1", "M1", 1, 100), add_days(today(), 30));
    EXPECT_EQ(rental_of("1"), "M1/" + today() + "/" + add_days(today(), 30));
    EXPECT_EQ(locker_payments(), 4);
}

TEST_F(LockersTest, MonthsAreHeldBetweenOneAndTwentyFour) {
    struct Case {
        std::int64_t months;
        std::int64_t days;
    };
    // Months are brought into 1 to 24 and then taken as 30 days each: -3 becomes 1 and gives 30,
    // 36 becomes 24 and gives 720. The bounds must come before the multiplication, since int64_max
    // times 30 would overflow.
    const Case cases[] = {{0, 30}, {-3, 30}, {int64_min, 30}, {1, 30}, {24, 720}, {36, 720}, {int64_max, 720}};
    add_simple_member("M1");
    std::int64_t number = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.months);
        // Takes a fresh locker for each case. On a locker already rented to M1 the call would be a
        // renewal and extend the end of the case before.
        add(number, number);
        EXPECT_EQ(assign(std::to_string(number), "M1", c.months, 0), add_days(today(), c.days));
        ++number;
    }
}

TEST_F(LockersTest, AnotherMembersLockerIsNeitherTakenNorCharged) {
    add(1, 1);
    add_simple_member("M1");
    add_simple_member("M2");
    const std::string end = assign("1", "M1", 1, 100);
    const std::int64_t audits = audit_rows();

    EXPECT_EQ(try_assign("1", "M2", 3, 500).error, "This locker is with another member");
    EXPECT_EQ(rental_of("1"), "M1/" + today() + "/" + end);
    EXPECT_EQ(locker_payments(), 1);
    EXPECT_EQ(audit_rows(), audits);
    const ArabicInterface arabic;
    EXPECT_EQ(try_assign("1", "M2", 3, 500).error, "الخزنة دي مع عضو تاني");
}

TEST_F(LockersTest, ARentWithoutMoneyOrForNoKnownMemberStillRents) {
    add(1, 3);
    add_simple_member("M1");
    // An amount of 0 or below books no payment, but the locker is rented and the rent audited all
    // the same.
    assign("1", "M1", 1, 0);
    assign("2", "M1", 1, -50);
    EXPECT_EQ(rental_of("1").substr(0, 3), "M1/");
    EXPECT_EQ(rental_of("2").substr(0, 3), "M1/");
    EXPECT_EQ(locker_payments(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'assign_locker'"), 2);

    assign("3", "GHOST", 1, 80);
    EXPECT_EQ(rental_of("3").substr(0, 6), "GHOST/");
    // The brackets tell an empty name from a missing one: NULL would swallow the whole text, while
    // an empty name gives "[]". A rent for an unknown member is still booked as a payment, here of
    // 80.
    EXPECT_EQ(text("SELECT '[' || member_name || ']' FROM payments WHERE member_id = ?1", "GHOST"), "[]");
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'assign_locker' AND resource_id = ?1", id_of("3")),
              "3 → ");
}

TEST_F(LockersTest, ArabicPaymentNoteNamesTheLocker) {
    add(12, 12);
    add_member(member_record("M1", "علي حسن"));
    {
        const ArabicInterface arabic;
        assign("12", "M1", 1, 100);
    }
    // Both texts are read after the language is back to English. The note stays Arabic, so it is
    // stored in the language of the moment of renting; the audit detail has the same form in both
    // languages.
    EXPECT_EQ(text("SELECT note FROM payments WHERE kind = ?1", "locker"), "خزنة 12");
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = ?1", "assign_locker"), "12 → علي حسن");
}

TEST_F(LockersTest, RentalPaymentAndAuditStandOrFallTogether) {
    add(1, 1);
    add_simple_member("M1");
    // RAISE(ABORT) undoes only the insert that fired it. The locker's rental and the audit row
    // stay unwritten as well only if the command handles all three in one transaction.
    exec("CREATE TRIGGER ledger_closed BEFORE INSERT ON payments BEGIN SELECT RAISE(ABORT, 'ledger closed'); END");
    const std::int64_t audits = audit_rows();
    EXPECT_EQ(try_assign("1", "M1", 1, 100).error, "ledger closed");
    EXPECT_EQ(rental_of("1"), "-/-/-");
    EXPECT_EQ(audit_rows(), audits);
}

TEST_F(LockersTest, AFailedRangeLeavesNoLockerOfIt) {
    // The failure comes in the middle of the range. The trigger undoes only the insert of 13, so a
    // count of 0 shows that the numbers added before it were rolled back with it.
    exec("CREATE TRIGGER no_thirteen BEFORE INSERT ON lockers WHEN NEW.number = '13' "
         "BEGIN SELECT RAISE(ABORT, 'unlucky number'); END");
    EXPECT_EQ(try_add(1, 20).error, "unlucky number");
    EXPECT_EQ(count("SELECT COUNT(*) FROM lockers"), 0);
}

TEST_F(LockersTest, AnIdThatNamesNoLockerFailsAndWritesNothing) {
    add(1, 1);
    add_simple_member("M1");
    const std::int64_t audits = audit_rows();
    EXPECT_EQ(app.error("assign_locker", {{"token", admin}, {"id", "NOPE"}, {"memberId", "M1"}, {"months", 1},
                                          {"amount", 100}}),
              "Query returned no rows");
    EXPECT_EQ(app.error("update_locker", {{"token", admin}, {"id", "NOPE"}, {"size", "large"}, {"priceMonth", 5}}),
              "Locker not found");
    EXPECT_EQ(app.error("release_locker", {{"token", admin}, {"id", "NOPE"}}), "Locker not found");
    EXPECT_EQ(app.error("delete_locker", {{"token", admin}, {"id", "NOPE"}}), "Locker not found");
    {
        const ArabicInterface arabic;
        EXPECT_EQ(app.error("release_locker", {{"token", admin}, {"id", "NOPE"}}), "الخزنة مش موجودة");
    }
    EXPECT_EQ(audit_rows(), audits);
    EXPECT_EQ(locker_payments(), 0);
    EXPECT_EQ(text("SELECT size FROM lockers WHERE number = ?1", "1"), "small");
}

TEST_F(LockersTest, AnEditChangesSizePriceAndNoteOnly) {
    add(1, 1);
    add_simple_member("M1");
    const std::string end = assign("1", "M1", 1, 100);
    const std::string id = id_of("1");
    const std::int64_t audits = audit_rows();

    // The size is not held to small, medium and large, so "jumbo" is kept. A negative price
    // becomes 0, where a price above the bound is refused.
    app.ok("update_locker", {{"token", admin}, {"id", id}, {"size", "jumbo"}, {"priceMonth", -5}, {"note", "x"}});
    EXPECT_EQ(text("SELECT size || '/' || price_month || '/' || note FROM lockers WHERE id = ?1", id), "jumbo/0/x");
    // The note is left out here, and that clears it. A caller that wants to keep a note must send
    // it again with each edit.
    app.ok("update_locker", {{"token", admin}, {"id", id}, {"size", "large"}, {"priceMonth", 120}});
    const Json locker = locker_numbered("1");
    EXPECT_EQ(locker["size"], "large");
    EXPECT_EQ(locker["priceMonth"], 120);
    EXPECT_TRUE(locker["note"].is_null());
    EXPECT_EQ(rental_of("1"), "M1/" + today() + "/" + end);
    EXPECT_EQ(audit_rows(), audits);  // edits are not audited
}

TEST_F(LockersTest, ARentedLockerIsFreedBeforeItIsDeleted) {
    add(1, 1);
    add_simple_member("M1");
    assign("1", "M1", 1, 100);
    const std::string id = id_of("1");

    EXPECT_EQ(app.error("delete_locker", {{"token", admin}, {"id", id}}), "This locker is rented — free it first");
    {
        const ArabicInterface arabic;
        EXPECT_EQ(app.error("delete_locker", {{"token", admin}, {"id", id}}), "الخزنة دي مأجرة — فضّيها الأول");
    }
    app.ok("release_locker", {{"token", admin}, {"id", id}});
    EXPECT_EQ(rental_of("1"), "-/-/-");
    EXPECT_EQ(locker_payments(), 1);  // no money goes back
    EXPECT_EQ(text("SELECT resource_type || '|' || resource_id || '|' || COALESCE(details, 'none') FROM audit_logs "
                   "WHERE action = ?1",
                   "release_locker"),
              "lockers|" + id + "|none");

    // Releasing a free locker is harmless and still recorded.
    app.ok("release_locker", {{"token", admin}, {"id", id}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'release_locker'"), 2);

    app.ok("delete_locker", {{"token", admin}, {"id", id}});
    EXPECT_TRUE(lockers().empty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action LIKE '%delete%locker%'"), 0);
}

TEST_F(LockersTest, EachCommandNeedsItsOwnPermission) {
    add(1, 1);
    add_simple_member("M1");
    const std::string id = id_of("1");
    // Adding, renting, editing and freeing share lockers:create; listing and deleting each have
    // their own. With one key per account, the refusals also show that create doesn't bring view
    // or delete with it.
    const std::string viewer = sign_in_with_keys(app, admin, {"lockers:view"});
    const std::string renter = sign_in_with_keys(app, admin, {"lockers:create"});

    EXPECT_EQ(try_add(2, 2, "small", 100, viewer).error, "PERMISSION_DENIED:lockers:create");
    EXPECT_EQ(app.error("assign_locker", {{"token", viewer}, {"id", id}, {"memberId", "M1"}, {"months", 1},
                                          {"amount", 1}}),
              "PERMISSION_DENIED:lockers:create");
    EXPECT_EQ(app.error("update_locker", {{"token", viewer}, {"id", id}, {"size", "x"}, {"priceMonth", 1}}),
              "PERMISSION_DENIED:lockers:create");
    EXPECT_EQ(app.error("release_locker", {{"token", viewer}, {"id", id}}), "PERMISSION_DENIED:lockers:create");
    EXPECT_EQ(app.error("get_lockers", {{"token", renter}}), "PERMISSION_DENIED:lockers:view");
    EXPECT_EQ(app.error("delete_locker", {{"token", renter}, {"id", id}}), "PERMISSION_DENIED:lockers:delete");

    EXPECT_EQ(lockers(viewer).size(), 1u);
    // The viewer's refused call for number 2 left nothing behind, so both 2 and 3 are new and the
    // answer is 2.
    EXPECT_EQ(try_add(2, 3, "small", 100, renter).value, 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM lockers"), 3);
}

TEST_F(LockersTest, AWomensDeskSeesMensLockersTakenButCannotRentOrFreeThem) {
    add(1, 4);
    add_member(member_record("ALI", "Ali Hassan", "male"));
    add_member(member_record("MONA", "Mona Adel", "female"));
    const std::string ali_end = assign("1", "ALI", 1, 100);
    assign("2", "MONA", 1, 100);
    // GHOST has no member row and so no gender to check. The desk sees and frees such a locker
    // like one of its own.
    assign("3", "GHOST", 1, 100);
    const std::string desk =
        sign_in_with_keys(app, admin, {"lockers:view", "lockers:create", "lockers:delete"}, "female");

    const Json list = lockers(desk);
    ASSERT_EQ(list.size(), 4u);
    // Ali's locker keeps its place, so the free count stays true; nothing of his rental shows.
    EXPECT_EQ(list[0]["memberId"], "ALI");
    // A dash marks a name that is withheld. A null name, as on GHOST's locker, means that no
    // member row was found.
    EXPECT_EQ(list[0]["memberName"], "—");
    EXPECT_TRUE(list[0]["memberPhone"].is_null());
    EXPECT_TRUE(list[0]["startDate"].is_null());
    EXPECT_TRUE(list[0]["endDate"].is_null());
    EXPECT_TRUE(list[0]["note"].is_null());
    EXPECT_EQ(locker_numbered("1")["endDate"], ali_end);
    EXPECT_EQ(list[1]["memberName"], "Mona Adel");
    EXPECT_EQ(list[1]["memberPhone"], "01000000000");
    EXPECT_EQ(list[2]["memberId"], "GHOST");
    EXPECT_TRUE(list[2]["memberName"].is_null());
    EXPECT_TRUE(list[3]["memberId"].is_null());
    EXPECT_EQ(locker_numbered("1")["memberName"], "Ali Hassan");  // the manager sees everyone

    const std::string refusal = "You're not allowed to see this member's data";
    const std::int64_t audits = audit_rows();
    // The check covers the member to be rented to, here on a free locker, and below also renewing
    // or freeing a locker that a hidden member holds.
    EXPECT_EQ(app.error("assign_locker", {{"token", desk}, {"id", id_of("4")}, {"memberId", "ALI"}, {"months", 1},
                                          {"amount", 100}}),
              refusal);
    EXPECT_EQ(app.error("assign_locker", {{"token", desk}, {"id", id_of("1")}, {"memberId", "ALI"}, {"months", 1},
                                          {"amount", 100}}),
              refusal);
    EXPECT_EQ(app.error("release_locker", {{"token", desk}, {"id", id_of("1")}}), refusal);
    EXPECT_EQ(app.error("delete_locker", {{"token", desk}, {"id", id_of("1")}}),
              "This locker is rented — free it first");
    EXPECT_EQ(rental_of("4"), "-/-/-");
    EXPECT_EQ(rental_of("1"), "ALI/" + today() + "/" + ali_end);
    EXPECT_EQ(locker_payments(), 3);
    EXPECT_EQ(audit_rows(), audits);

    // Her own members and ids that name no member are hers to rent and free.
    app.ok("assign_locker", {{"token", desk}, {"id", id_of("4")}, {"memberId", "MONA"}, {"months", 1},
                             {"amount", 100}});
    app.ok("assign_locker", {{"token", desk}, {"id", id_of("2")}, {"memberId", "MONA"}, {"months", 1},
                             {"amount", 100}});
    app.ok("release_locker", {{"token", desk}, {"id", id_of("3")}});
    app.ok("release_locker", {{"token", desk}, {"id", id_of("4")}});
    app.ok("delete_locker", {{"token", desk}, {"id", id_of("4")}});
    // Three rents in the setup, then Mona's new rent and her renewal: 5 payments. Freeing changes
    // none of them.
    EXPECT_EQ(locker_payments(), 5);
    EXPECT_EQ(lockers(desk).size(), 3u);
}

// Two copies of the program on one file, two desks renting the same free locker at the same
// moment: the locker goes to one member, with one rent booked.
TEST_F(LockersTest, TwoProgramsOnOneFileRentAFreeLockerToOneMemberOnly) {
    add(1, 1);
    add_member(member_record("ALI", "Ali Hassan", "male"));
    add_member(member_record("BADR", "Badr Samir", "male"));
    // Opens the same database file as a second program. The admin's token is good in both, so the
    // arguments are built the same way for either side.
    TestApp other(app.state().db_path);
    const auto rent_to = [&](const std::string& member_id) {
        return Json{{"token", admin}, {"id", id_of("1")}, {"memberId", member_id}, {"months", 1}, {"amount", 100}};
    };
    constexpr int rounds = 12;
    // Which side wins can differ from round to round, so the race is run 12 times, each from a
    // freed locker. Freeing by SQL books no payment that could disturb the final count.
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        exec("UPDATE lockers SET member_id = NULL, start_date = NULL, end_date = NULL");
        const Json ali = rent_to("ALI");
        const Json badr = rent_to("BADR");
        Reply first;
        Reply second;
        // Each thread writes only its own Reply, and both are read after the joins, so the test's
        // own variables need no lock.
        std::thread here([&] { first = app.call("assign_locker", ali); });
        std::thread there([&] { second = other.call("assign_locker", badr); });
        here.join();
        there.join();
        // Exactly one call may succeed. Two successes would mean a locker rented twice, two
        // failures a locker nobody got.
        ASSERT_NE(first.ok, second.ok) << first.error << " / " << second.error;
        const Reply& refused = first.ok ? second : first;
        // The loser must meet the ordinary refusal, not a database error about a busy or locked
        // file.
        EXPECT_EQ(refused.error, "This locker is with another member");
        EXPECT_EQ(rental_of("1").substr(0, rental_of("1").find('/')), first.ok ? "ALI" : "BADR");
    }
    EXPECT_EQ(locker_payments(), rounds);
}

}  // namespace
}  // namespace zarvo::testing
