// Staff limited to one gender's members: the stored scope, the single-member guard and
// the two ways member statements are narrowed.
#include "auth/gender_scope.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "auth/session.hpp"
#include "db/database.hpp"
#include "support/auth_helpers.hpp"
#include "support/scoped_state.hpp"
#include "support/test_app.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

using testing::TestApp;

// Checks how a requested scope is normalised, how SQL is narrowed by an added clause or by
// rewriting the members table, and how one member is refused. The text-only tests use this helper,
// whose session carries a scope and nothing else. The last test signs in a real desk limited to
// women and runs the narrowed statements on stored members, so the text and its effect are both
// covered.
SessionContext scoped(std::optional<std::string> scope) {
    SessionContext session;
    session.gender_scope = std::move(scope);
    return session;
}

TEST(GenderScope, NormalizingARequestedScope) {
    EXPECT_EQ(normalize_gender_scope(std::string("female")), "female");
    EXPECT_EQ(normalize_gender_scope(std::string("male")), "male");
    // The match is exact: a capital letter or a leading space is enough to miss it. Whatever is
    // not recognised, an absent value included, becomes "all".
    for (std::optional<std::string> other :
         {std::optional<std::string>("Female"), std::optional<std::string>(" female"), std::optional<std::string>(""),
          std::optional<std::string>("all"), std::optional<std::string>()}) {
        EXPECT_EQ(normalize_gender_scope(other), "all") << other.value_or("(absent)");
    }
}

TEST(GenderScope, FilterClause) {
    // The clause begins with " AND ", so it can only follow an existing WHERE condition. Without a
    // scope it is empty and the statement stays as it was. The column name is used just as the
    // caller gives it.
    EXPECT_EQ(gender_filter_clause(scoped(std::nullopt), "d.gender"), "");
    EXPECT_EQ(gender_filter_clause(scoped("female"), "d.gender"), " AND d.gender = 'female'");
    EXPECT_EQ(gender_filter_clause(scoped("male"), "gender"), " AND gender = 'male'");
    // Only the two known scopes ever reach SQL text.
    EXPECT_EQ(gender_filter_clause(scoped("x' OR '1'='1"), "gender"), "");
    EXPECT_EQ(scope_members_sql(scoped("x' OR '1'='1"), "SELECT * FROM members"), "SELECT * FROM members");
}

TEST(GenderScope, RewritingMemberStatements) {
    // The table is replaced by this subquery, which then needs a name: the statement's own alias,
    // or "members" when there is none, so that columns written as members.x still resolve.
    const std::string female = "(SELECT * FROM members WHERE gender = 'female')";
    struct Case {
        std::string input;
        std::string output;
    };
    // Only upper-case FROM or JOIN, one space and the whole word members are rewritten; lower
    // case, two spaces or a line break leave the text alone. A longer name such as members_archive
    // or membersé is another table. A following where, in either case, is not taken for an alias.
    // Each match is replaced, also inside a nested SELECT.
    const Case cases[] = {
        {"SELECT COUNT(*) FROM members WHERE status = 'active'",
         "SELECT COUNT(*) FROM " + female + " members WHERE status = 'active'"},
        {"FROM members m LEFT JOIN packages p ON p.id = m.package_id",
         "FROM " + female + " m LEFT JOIN packages p ON p.id = m.package_id"},
        {"FROM subscriptions s LEFT JOIN members m ON m.id = s.member_id",
         "FROM subscriptions s LEFT JOIN " + female + " m ON m.id = s.member_id"},
        {"SELECT COUNT(*) FROM members", "SELECT COUNT(*) FROM " + female + " members"},
        {"FROM members_archive", "FROM members_archive"},
        {"from members", "from members"},
        {"FROM  members", "FROM  members"},
        {"FROM\nmembers", "FROM\nmembers"},
        {"FROM members where x = 1", "FROM " + female + " members where x = 1"},
        {"FROM members AS m", "FROM " + female + " AS m"},
        {"(SELECT id FROM members)", "(SELECT id FROM " + female + " members)"},
        {"FROM members, packages", "FROM " + female + " members, packages"},
        {"FROM membersx JOIN members2 JOIN members ON 1",
         "FROM membersx JOIN members2 JOIN " + female + " members ON 1"},
        {"FROM membersé", "FROM membersé"},
        {"FROM members a JOIN members b ON a.id = b.family_id WHERE a.id IN (SELECT id FROM members)",
         "FROM " + female + " a JOIN " + female + " b ON a.id = b.family_id WHERE a.id IN (SELECT id FROM " + female +
             " members)"},
    };
    for (const Case& c : cases) EXPECT_EQ(scope_members_sql(scoped("female"), c.input), c.output) << c.input;
    // Without a scope the statement comes back unchanged.
    EXPECT_EQ(scope_members_sql(scoped(std::nullopt), cases[0].input), cases[0].input);
    EXPECT_EQ(scope_members_sql(scoped("male"), "FROM members"),
              "FROM (SELECT * FROM members WHERE gender = 'male') members");
}

TEST(GenderScope, RewrittenStatementsRunAndCountOnlyTheScope) {
    TestApp app;
    const std::string admin = testing::sign_in_admin(app);
    const std::string female_desk = testing::sign_in_with_keys(app, admin, {"members:view"}, "female");
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        // m4 is stored as "Male" with a capital, so it equals neither scope word. Two of the four
        // rows are female, which is the count expected below.
        for (const auto& [id, gender] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"m1", "female"}, {"m2", "female"}, {"m3", "male"}, {"m4", "Male"}}) {
            app.db().execute(
                "INSERT INTO members (id, full_name, gender, phone_number, subscription_price, subscription_start_date,"
                " subscription_end_date) VALUES (?1, 'Member', ?2, '0100', 0, '2024-01-01', '2024-02-01')",
                std::string(id), std::string(gender));
        }
    }

    auto session = require_session(app.state(), female_desk);
    ASSERT_TRUE(session.ok()) << session.error();
    // Runs on the session's own database. Each statement is a COUNT(*), so there is always one row
    // to read.
    const auto count = [&](const std::string& sql) {
        Statement statement = session->database().prepare(sql);
        statement.step();
        return statement.int64(0);
    };
    EXPECT_EQ(count(scope_members_sql(*session, "SELECT COUNT(*) FROM members")), 2);
    // The men are already gone inside the subquery, so the statement's own condition finds none: a
    // caller's WHERE cannot widen the scope.
    EXPECT_EQ(count(scope_members_sql(*session, "SELECT COUNT(*) FROM members m WHERE m.gender = 'male'")), 0);
    // WHERE 1 = 1 only gives the added " AND gender = ..." a condition to follow.
    EXPECT_EQ(count("SELECT COUNT(*) FROM members WHERE 1 = 1" + gender_filter_clause(*session, "gender")), 2);

    EXPECT_TRUE(ensure_member_visible(*session, "m1").ok());
    // An unknown id passes the guard, so success here does not prove that the member exists; a
    // caller that needs to know must check for itself.
    EXPECT_TRUE(ensure_member_visible(*session, "no-such-member").ok());
    const auto refused = ensure_member_visible(*session, "m3");
    EXPECT_EQ(refused.error(), "You're not allowed to see this member's data");
    // "Male" is refused like "male", since the guard lets a stored member through by matching the
    // scope, and this one does not match "female".
    EXPECT_EQ(testing::in_arabic([&] { return ensure_member_visible(*session, "m4").error(); }),
              "مش مسموح لك تشوف بيانات العضو ده");

    // Without a scope nothing is read at all.
    SessionContext unscoped;
    EXPECT_TRUE(ensure_member_visible(unscoped, "m3").ok());
}

}  // namespace
}  // namespace zarvo
