// The day-pass list, removing a pass sold by mistake, and linking a visitor to the member they became.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "daypass/daypass_fixture.hpp"

namespace zarvo::testing {
namespace {

// Drives the list, delete and link calls on sold passes, then checks both the replies and the rows
// left in the database. The call helpers hand back the reply without asserting anything, so a test
// can expect success or an exact error, and an empty token stands for the manager's. Direct SQL
// sets up states the sale helper does not give, such as a payment tied to no pass. After refused
// calls, several tests compare counts of passes, payments or audit entries to show that nothing
// was changed.
class DayPassesTest : public DayPassFixture {
protected:
    // Keeps the order of the reply, so comparing the result with a list checks the sorting as well
    // as which passes were found.
    std::vector<std::string> names_listed(const Json& rows) {
        std::vector<std::string> names;
        for (const Json& row : rows) names.push_back(row["fullName"].get<std::string>());
        return names;
    }
    // Gives a JSON null when no row has the id, so a "visits" lookup on a missing row fails its
    // comparison with the expected number.
    Json row_of(const Json& rows, const std::string& id) {
        for (const Json& row : rows) {
            if (row["id"] == id) return row;
        }
        return nullptr;
    }

    Reply try_delete(const std::string& id, const std::string& token = "") {
        return app.call("delete_day_pass", Json{{"token", token.empty() ? admin : token}, {"id", id}});
    }
    Reply try_convert(const std::string& id, const std::string& member_id, const std::string& token = "") {
        return app.call("mark_day_pass_converted",
                        Json{{"token", token.empty() ? admin : token}, {"id", id}, {"memberId", member_id}});
    }
};

TEST_F(DayPassesTest, TheListShowsTheRangeNewestFirstAndFindsByNameOrPhone) {
    const std::string early = sell(pass("Ali Hassan", "2025-03-01", {{"phone", "0100 123 4567"}}));
    const std::string first_of_day = sell(pass("Mona", "2025-03-05", {{"gender", "female"}}));
    const std::string later_of_day = sell(pass("Omar", "2025-03-05"));
    // This pass and the next lie one day beyond either end of the range, while passes on 03-01 and
    // 03-05 themselves are expected: both bounds are inclusive.
    sell(pass("Outside", "2025-03-06"));
    sell(pass("Before", "2025-02-28"));
    // Mona and Omar share a visit date, so the creation time decides between them: 2000 comes
    // before 1000 and Omar is listed first.
    recorded_at(first_of_day, 1'000);
    recorded_at(later_of_day, 2'000);

    struct Case {
        const char* label;
        Json extra;
        std::vector<std::string> names;
    };
    // A null or blank search filters nothing. The text works as a LIKE-style pattern: "%" matches
    // every pass, and the underscore in "M_na" takes the place of one letter. "1234" finds Ali
    // only because the phone is stored without the spaces it was sold with; "0100 123 4567" itself
    // does not contain that run.
    const Case cases[] = {
        {"q absent", Json::object(), {"Omar", "Mona", "Ali Hassan"}},
        {"q null", {{"q", nullptr}}, {"Omar", "Mona", "Ali Hassan"}},
        {"q blank", {{"q", "   "}}, {"Omar", "Mona", "Ali Hassan"}},
        {"a lone percent sign", {{"q", "%"}}, {"Omar", "Mona", "Ali Hassan"}},
        {"name in another case, trimmed", {{"q", " hASSan "}}, {"Ali Hassan"}},
        {"phone fragment", {{"q", "1234"}}, {"Ali Hassan"}},
        {"underscore is a wildcard", {{"q", "M_na"}}, {"Mona"}},
        {"nothing", {{"q", "zzz"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(names_listed(passes("2025-03-01", "2025-03-05", c.extra)), c.names);
    }
    // A range that ends before it starts is an empty list, not an error.
    EXPECT_TRUE(passes("2025-03-05", "2025-03-01").empty());

    // This sale gave only a name, a date and a phone, so the male gender, the price of 50 and the
    // cash method below are what a sale fills in by itself.
    const Json row = row_of(passes("2025-03-01", "2025-03-01"), early);
    EXPECT_EQ(row["phone"], "01001234567");
    EXPECT_EQ(row["gender"], "male");
    EXPECT_EQ(row["price"], 50);
    EXPECT_EQ(row["method"], "cash");
    EXPECT_EQ(row["visitDate"], "2025-03-01");
    EXPECT_TRUE(row["notes"].is_null());
    EXPECT_TRUE(row["memberId"].is_null());
    EXPECT_TRUE(row["userName"].is_string());
    EXPECT_GT(row["createdAt"].get<std::int64_t>(), 0);
    EXPECT_EQ(row["visits"], 1);

    // Dates must be zero-padded year-month-day. Each call spoils one end only, so both ends are
    // shown to be checked.
    EXPECT_EQ(app.error("get_day_passes", {{"token", admin}, {"from", "2025-3-1"}, {"to", "2025-03-05"}}),
              "Invalid date");
    EXPECT_EQ(app.error("get_day_passes", {{"token", admin}, {"from", "2025-03-01"}, {"to", "05/03/2025"}}),
              "Invalid date");
    // Being allowed to sell does not open the list; the error names the key that is lacking.
    const std::string seller = sign_in_with_keys(app, admin, {"daypass:create"});
    EXPECT_EQ(app.error("get_day_passes", {{"token", seller}, {"from", "2025-03-01"}, {"to", "2025-03-05"}}),
              "PERMISSION_DENIED:daypass:view");
}

TEST_F(DayPassesTest, TheListStopsAt2000Passes) {
    // Inserts 2001 rows straight into the table, one more than the list returns, with creation
    // times 1 to 2001 to fix their order. Newest first, P2001 is at index 0 and P2 at index 1999,
    // so the oldest, P1, is the one dropped.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2001)\n"
         "INSERT INTO day_passes (id, full_name, gender, price, method, visit_date, created_at)\n"
         "SELECT 'P' || i, 'Walk-in ' || i, 'male', 50, 'cash', '2025-03-10', i FROM n");
    const Json rows = passes("2025-03-10", "2025-03-10");
    ASSERT_EQ(rows.size(), 2000u);
    EXPECT_EQ(rows[0]["id"], "P2001");
    EXPECT_EQ(rows[1999]["id"], "P2");
    EXPECT_EQ(rows[0]["visits"], 1);
}

TEST_F(DayPassesTest, VisitsCountThePhoneOrElseTheExactNameOverAllDatesAndBothGenders) {
    // The two passes with phone 0100 differ in name, gender and year, yet each counts for the
    // other, which gives 2 visits.
    const std::string phone_a = sell(pass("Ali", "2025-03-10", {{"phone", "0100"}}));
    sell(pass("Ali Renamed", "2024-01-01", {{"phone", "0100"}, {"gender", "female"}}));
    sell(pass("Sara", "2025-03-10", {{"phone", "0111"}, {"gender", "female"}}));
    const std::string no_phone = sell(pass("Sara", "2025-03-10", {{"gender", "female"}}));
    sell(pass("Sara", "2023-05-05", {{"gender", "female"}}));
    // Differs from the others only in the case of its first letter and must not be counted: the
    // three passes under "Sara" give 3, and this one would make it 4.
    sell(pass("sara", "2025-03-10", {{"gender", "female"}}));

    const Json rows = passes("2025-03-10", "2025-03-10");
    EXPECT_EQ(row_of(rows, phone_a)["visits"], 2);
    // Without a phone every pass under exactly that name counts, with a phone or without.
    EXPECT_EQ(row_of(rows, no_phone)["visits"], 3);

    const std::string women_desk = sign_in_with_keys(app, admin, {"daypass:view"}, "female");
    // Of the four passes on this date Ali's is male, which leaves three rows for a reader limited
    // to women. The visit count still reaches back to the 2023 pass outside the range.
    const Json scoped = app.ok("get_day_passes", {{"token", women_desk}, {"from", "2025-03-10"}, {"to", "2025-03-10"}});
    EXPECT_EQ(names_listed(scoped).size(), 3u);
    for (const Json& row : scoped) EXPECT_EQ(row["gender"], "female");
    EXPECT_EQ(row_of(scoped, no_phone)["visits"], 3);
}

TEST_F(DayPassesTest, DeletingAPassTakesOnlyItsOwnPaymentOutOfTheCashbox) {
    const std::string paid = sell(pass("Ali", "2025-03-10", {{"price", 50}}));
    const std::string free = sell(pass("Omar", "2025-03-10", {{"price", 0}}));
    const std::string kept = sell(pass("Sara", "2025-03-10", {{"price", 60}}));
    // Day-pass takings booked by hand at the cashbox belong to no pass.
    exec("INSERT INTO payments (id, kind, amount, method, ref_id, created_at) VALUES ('manual', 'day_pass', 30, "
         "'cash', NULL, 1)");
    // Carries the id of the pass about to be deleted but another kind, so a delete that matched on
    // the reference alone would take this payment too.
    exec("INSERT INTO payments (id, kind, amount, method, ref_id, created_at) VALUES ('other', 'locker', 30, "
         "'cash', ?1, 1)",
         paid);

    EXPECT_TRUE(try_delete(paid).ok);
    EXPECT_TRUE(try_delete(free).ok);
    EXPECT_EQ(pass_count(), 1);
    // The three left are the payment of the kept pass, the manual one and the locker one; the free
    // pass leaves none behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE ref_id = ?1", kept), 1);
    // IFNULL turns a null into "-", so this expects an audit entry for the deleted pass that
    // carries no details.
    EXPECT_EQ(text("SELECT IFNULL(details, '-') FROM audit_logs WHERE action = 'delete_day_pass' AND resource_id = ?1",
                   paid),
              "-");

    // Taken before the refused deletes, so the comparison at the end shows that none of them wrote
    // an audit entry.
    const std::int64_t audits = audit_rows("delete_day_pass");
    EXPECT_EQ(try_delete(paid).error, "Visitor not found");
    // This user holds the delete permission but is limited to women, and the kept pass was sold
    // without a gender, hence as male. The refusal therefore comes from the scope, not from the
    // permission.
    const std::string women_desk = sign_in_with_keys(app, admin, {"daypass:delete"}, "female");
    EXPECT_EQ(try_delete(kept, women_desk).error, "Not allowed");
    const std::string seller = sign_in_with_keys(app, admin, {"daypass:create"});
    EXPECT_EQ(try_delete(kept, seller).error, "PERMISSION_DENIED:daypass:delete");
    EXPECT_EQ(pass_count(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), 3);
    EXPECT_EQ(audit_rows("delete_day_pass"), audits);

    const ArabicInterface arabic;
    EXPECT_EQ(try_delete(kept, women_desk).error, "مش مسموح لك");
}

TEST_F(DayPassesTest, ADeleteThatCannotRemoveThePassKeepsItsPayment) {
    const std::string paid = sell(pass("Ali", "2025-03-10", {{"price", 50}}));
    // Makes the database itself refuse to delete the pass. A TEMP trigger is visible only to the
    // connection that created it, so this test relies on the delete call running on the same
    // connection as exec.
    exec("CREATE TEMP TRIGGER pass_locked BEFORE DELETE ON day_passes BEGIN SELECT RAISE(ABORT, 'pass locked'); END");

    EXPECT_NE(try_delete(paid).error.find("pass locked"), std::string::npos);
    // Pass, payment and audit log must all be as before: the delete takes effect as a whole or not
    // at all.
    EXPECT_EQ(pass_count(), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE kind = 'day_pass' AND ref_id = ?1", paid), 1);
    EXPECT_EQ(audit_rows("delete_day_pass"), 0);
}

TEST_F(DayPassesTest, AConvertedVisitorTakesAlongTheUnlinkedPassesOfTheSamePhoneButNotOfTheSameName) {
    add_simple_member("M1");
    add_simple_member("M2");
    const std::string converted = sell(pass("Ali", "2025-03-10", {{"phone", "0100"}}));
    // Differs from the converted pass in gender and date, neither of which keeps it from being
    // linked along with it.
    const std::string earlier = sell(pass("Ali", "2025-01-10", {{"phone", "0100"}, {"gender", "female"}}));
    const std::string later = sell(pass("Ali", "2025-04-10", {{"phone", "0100"}}));
    const std::string claimed = sell(pass("Ali", "2025-02-10", {{"phone", "0100"}}));
    const std::string same_name = sell(pass("Ali", "2025-03-10"));
    const std::string other_phone = sell(pass("Ali", "2025-03-10", {{"phone", "0199"}}));
    // Linked earlier, before this phone's other passes were sold.
    exec("UPDATE day_passes SET member_id = 'M2' WHERE id = ?1", claimed);

    ASSERT_TRUE(try_convert(converted, "M1").ok);
    EXPECT_EQ(member_of(converted), "M1");
    EXPECT_EQ(member_of(earlier), "M1");
    EXPECT_EQ(member_of(later), "M1");
    EXPECT_EQ(member_of(claimed), "M2");
    EXPECT_EQ(member_of(same_name), "-");
    EXPECT_EQ(member_of(other_phone), "-");
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'convert_day_pass' AND resource_id = ?1",
                   converted),
              "M1");

    // A pass without a phone is linked alone; a new link replaces the old one.
    ASSERT_TRUE(try_convert(same_name, "M2").ok);
    EXPECT_EQ(member_of(same_name), "M2");
    EXPECT_EQ(member_of(other_phone), "-");
    // Only unlinked passes come along, so the chosen pass moves to M2 while the later one, already
    // linked to M1, stays there.
    ASSERT_TRUE(try_convert(converted, "M2").ok);
    EXPECT_EQ(member_of(converted), "M2");
    EXPECT_EQ(member_of(later), "M1");
}

TEST_F(DayPassesTest, AConversionNeedsAKnownPassAndMemberInsideTheCallersScope) {
    add_simple_member("HIM");
    add_simple_member("HER", "female");
    const std::string his = sell(pass("Ali", "2025-03-10", {{"phone", "0100"}}));
    const std::string hers = sell(pass("Mona", "2025-03-10", {{"phone", "0122"}, {"gender", "female"}}));
    // The same phone once sold as a man's pass: the phone still links it.
    const std::string same_phone = sell(pass("Mona", "2025-02-10", {{"phone", "0122"}}));
    // Holds only members:create, and that is enough to convert, as the successful call further
    // down shows. The viewer has neither that nor daypass:create and is refused with the latter
    // named.
    const std::string women_desk = sign_in_with_keys(app, admin, {"members:create"}, "female");
    const std::string viewer = sign_in_with_keys(app, admin, {"daypass:view"});

    struct Case {
        const char* label;
        std::string id;
        std::string member;
        std::string token;
        std::string error;
    };
    // Each case breaks one condition and keeps the others sound, so the error shows which check
    // refused. The two gender cases mirror each other: first the pass lies outside the caller's
    // scope, then the member does.
    const Case cases[] = {
        {"unknown pass", "no-such-pass", "HIM", admin, "Visitor not found"},
        {"unknown member", his, "no-such-member", admin, "Member not found"},
        {"pass of the other gender", his, "HER", women_desk, "Not allowed"},
        {"member of the other gender", hers, "HIM", women_desk, "You're not allowed to see this member's data"},
        {"neither permission", hers, "HER", viewer, "PERMISSION_DENIED:daypass:create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(try_convert(c.id, c.member, c.token).error, c.error);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM day_passes WHERE member_id IS NOT NULL"), 0);
    EXPECT_EQ(audit_rows("convert_day_pass"), 0);

    // The scope is checked on the chosen pass and the member, not on the passes that come along:
    // the man's pass with the same phone is linked although this user is limited to women.
    ASSERT_TRUE(try_convert(hers, "HER", women_desk).ok);
    EXPECT_EQ(member_of(hers), "HER");
    EXPECT_EQ(member_of(same_phone), "HER");

    const ArabicInterface arabic;
    EXPECT_EQ(try_convert("no-such-pass", "HIM").error, "الزائر غير موجود");
    EXPECT_EQ(try_convert(his, "no-such-member").error, "العضو غير موجود");
}

}  // namespace
}  // namespace zarvo::testing
