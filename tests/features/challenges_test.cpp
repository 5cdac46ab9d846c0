// Visit challenges: the club's day decides which visits count, the page's list with its leaders,
// saving and deleting, and the progress a check-in reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "features/challenges.hpp"
#include "members/visits_fixture.hpp"
#include "training/training_fixture.hpp"
#include "support/test_values.hpp"

namespace zarvo::testing {
namespace {

// Exercises visit challenges against a real application object, from saving to listing to
// check-in. Tests save and delete challenges through the app's commands, but write visits straight
// into the attendance table, so each visit can sit at an exact instant. Progress is then read back
// two ways: from the listed challenge with its leaders, and from the function that reports one
// member's progress at a given moment. Saving returns no id, so a test that edits or deletes looks
// the id up by title, which must therefore be unique within that test.
class ChallengesTest : public VisitsFixture {
protected:
    // An empty token stands for the admin, so only the permission tests have to pass one. The
    // whole reply is returned, refusals included, to let callers check either outcome.
    Reply save(const Json& fields, const std::string& token = "") {
        Json arguments = fields;
        arguments["token"] = token.empty() ? admin : token;
        return app.call("save_challenge", arguments);
    }
    // Returns void because ASSERT_TRUE can only be used in a void function. A failed assertion
    // leaves this helper but not the calling test, which runs on without the challenge.
    void create(const std::string& title, std::int64_t target, const std::string& start, const std::string& end) {
        const Reply reply = save({{"title", title}, {"target", target}, {"startDate", start}, {"endDate", end}});
        ASSERT_TRUE(reply.ok) << reply.error;
        EXPECT_TRUE(reply.value.is_null());
    }
    std::string id_of(const std::string& title) { return text("SELECT id FROM challenges WHERE title = ?1", title); }
    // Takes the instant in milliseconds and bypasses the check-in command, so its cooldown cannot
    // turn closely spaced visits into duplicates.
    void visit(const std::string& member_id, std::int64_t instant) {
        exec("INSERT INTO attendance_logs (member_id, timestamp, method) VALUES (?1, ?2, 'barcode')", member_id, instant);
    }
    Json listed(const std::string& token = "") { return app.ok("get_challenges", {{"token", token.empty() ? admin : token}}); }
    // Each leader's member id with the progress shown.
    static std::map<std::string, std::int64_t> progress_of(const Json& challenge) {
        std::map<std::string, std::int64_t> progress;
        for (const Json& leader : challenge["leaders"]) progress[leader["memberId"]] = leader["progress"];
        return progress;
    }
    // Calls the progress function directly, without a command around it, so the test has to hold
    // the database lock itself. The lock is released on return, and the result is a value that
    // outlives it. An empty result means no challenge is reported for that moment.
    std::optional<ChallengeProgress> progress_at(const std::string& member_id, bool counted, std::int64_t now) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        return challenge_progress_at(app.db(), member_id, counted, now);
    }
};

// The club's clock is two hours ahead of UTC on these dates, so its day changes at 22:00 UTC.
// Visits are placed a minute or less from the edges of March to catch counting by UTC day.
TEST_F(ChallengesTest, VisitsCountByTheClubsDayOncePerDay) {
    for (const char* id : {"LATE", "AFTER", "LEAP", "TWICE"}) add_simple_member(id);
    create("March", 2, "2024-03-01", "2024-03-31");
    visit("LATE", utc("2024-03-31", 21, 59));   // 23:59 at the club
    visit("AFTER", utc("2024-03-31", 22, 0));   // already 1 April at the club
    visit("LEAP", utc("2024-02-29", 22, 30));   // 00:30 on 1 March at the club
    visit("LEAP", utc("2024-03-01", 21, 0));    // still 1 March
    visit("TWICE", utc("2024-03-10", 8, 0));
    visit("TWICE", utc("2024-03-10", 18, 0));
    visit("TWICE", utc("2024-03-11", 8, 0));
    visit("AFTER", utc("2024-02-29", 21, 59));  // 29 February at the club

    const Json march = listed()[0];
    EXPECT_EQ(march["title"], "March");
    // Comparing the whole map also proves that AFTER is absent: one visit falls on 1 April and the
    // other on 29 February. LEAP's two visits share 1 March and TWICE's first two share 10 March,
    // giving 1 and 2.
    EXPECT_EQ(progress_of(march), (std::map<std::string, std::int64_t>{{"LATE", 1}, {"LEAP", 1}, {"TWICE", 2}}));
    EXPECT_EQ(march["participants"], 3);
    // Only TWICE, with two distinct days, reaches the target of 2.
    EXPECT_EQ(march["completed"], 1);
    EXPECT_EQ(march["leaders"][0], (Json{{"memberId", "TWICE"}, {"name", "Member TWICE"}, {"phone", "01000000000"},
                                         {"progress", 2}}));

    // A check-in on the last evening sees the same count; an hour later the challenge is over.
    const auto last_evening = progress_at("TWICE", true, utc("2024-03-31", 21, 59));
    ASSERT_TRUE(last_evening);
    EXPECT_EQ(last_evening->title, "March");
    EXPECT_EQ(last_evening->progress, 2);
    EXPECT_EQ(last_evening->target, 2);
    // 22:00 UTC is midnight on 1 April at the club, so nothing is in force. The next line asks at
    // 23:59 on 29 February, a minute before the start.
    EXPECT_FALSE(progress_at("TWICE", true, utc("2024-03-31", 22, 0)));
    EXPECT_FALSE(progress_at("TWICE", true, utc("2024-02-29", 21, 59)));
}

// The two visits lie on either side of 2020 to 2029, so the count shows which bound was ignored: a
// readable pair counts neither, an open start lets in 2019, an open end lets in 2030, and both
// open count 2.
TEST_F(ChallengesTest, UnreadableDatesOpenTheWindow) {
    add_simple_member("M1");
    visit("M1", utc("2019-06-01", 10));
    visit("M1", utc("2030-06-01", 10));
    struct Case {
        const char* start;
        const char* end;
        std::int64_t progress;
    };
    // Text comparison still has to put the end after the start.
    const Case cases[] = {{"2020-01-01", "2029-12-31", 0}, {"", "2029-12-31", 1}, {"2020-01-01", "2x", 1},
                          {"", "x", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " .. " + c.end);
        // Leaves one challenge at a time, so listed()[0] is the one from this case.
        exec("DELETE FROM challenges");
        create("Open", 5, c.start, c.end);
        EXPECT_EQ(listed()[0]["participants"], c.progress == 0 ? 0 : 1);
        // A member without counted visits is not among the leaders; the map's operator[] then
        // yields 0, which matches the first case.
        EXPECT_EQ(progress_of(listed()[0])["M1"], c.progress);
    }
}

TEST_F(ChallengesTest, TheListCountsEveryoneButShowsFiftyLeaders) {
    for (int i = 0; i < 60; ++i) {
        const std::string id = "M" + std::to_string(i);
        // Members 0 to 9 get three days; after them odd numbers get two and even numbers one. That
        // makes 10 members at 3 days, 25 at 2 and 25 at 1.
        add_simple_member(id);
        // Ten finishers with three days, the rest with one or two.
        const int days = i < 10 ? 3 : 1 + i % 2;
        for (int d = 0; d < days; ++d) visit(id, utc("2024-05-0" + std::to_string(d + 1), 12));
    }
    create("May", 3, "2024-05-01", "2024-05-31");
    const Json may = listed()[0];
    // The totals cover all 60 members although the leaders stop at 50, so they cannot be derived
    // from the list's length.
    EXPECT_EQ(may["participants"], 60);
    EXPECT_EQ(may["completed"], 10);
    ASSERT_EQ(may["leaders"].size(), 50u);
    // Starts at 3, the highest progress possible here, and then follows the list down to check
    // that progress never rises.
    std::int64_t previous = 3;
    for (const Json& leader : may["leaders"]) {
        EXPECT_LE(leader["progress"].get<std::int64_t>(), previous);
        previous = leader["progress"];
    }
    // Index 9 is the last of the ten finishers and index 10 the first member with two days, so the
    // cut between the groups is exact.
    EXPECT_EQ(may["leaders"][9]["progress"], 3);
    EXPECT_EQ(may["leaders"][10]["progress"], 2);

    // Only the 24 latest starts are listed, latest first.
    for (int day = 1; day <= 30; ++day) {
        // The day is padded to two digits to keep the date in its year-month-day form: day 8 gives
        // 2023-06-08.
        const std::string date = "2023-06-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        create("June " + std::to_string(day), 1, date, date);
    }
    const Json all = listed();
    ASSERT_EQ(all.size(), 24u);
    // May was created before the June challenges but starts later, so its first place shows that
    // the order follows the start date. The 23 remaining places run from June 30 down to June 8,
    // dropping the first seven.
    EXPECT_EQ(all[0]["title"], "May");
    EXPECT_EQ(all[1]["title"], "June 30");
    EXPECT_EQ(all[23]["title"], "June 8");
}

TEST_F(ChallengesTest, ADeskOfOneGenderCountsEveryoneButListsOnlyItsOwnLeaders) {
    add_simple_member("HE", "male");
    add_simple_member("SHE", "female");
    visit("HE", utc("2024-05-01", 12));
    visit("HE", utc("2024-05-02", 12));
    visit("SHE", utc("2024-05-01", 12));
    create("May", 2, "2024-05-01", "2024-05-31");

    // The session may view challenges but is limited to female members, which narrows the leaders
    // and leaves the totals alone.
    const std::string desk = sign_in_with_keys(app, admin, {"challenges:view"}, "female");
    const Json may = listed(desk)[0];
    EXPECT_EQ(may["participants"], 2);
    // The one finisher is HE, with two days against a target of 2. He is counted here although his
    // row is withheld from this desk.
    EXPECT_EQ(may["completed"], 1);
    // His days are his as much as his name: the women's desk sees only her.
    EXPECT_EQ(may["leaders"], (Json{{{"memberId", "SHE"}, {"name", "Member SHE"}, {"phone", "01000000000"},
                                     {"progress", 1}}}));
    EXPECT_EQ(listed(admin)[0]["leaders"].size(), 2u);
}

TEST_F(ChallengesTest, SavingChecksTheDetailsAndKeepsWhatItIsNotGiven) {
    struct Case {
        const char* what;
        Json fields;
        const char* refusal;
        const char* arabic;
    };
    // The last row breaks two rules at once and expects the target's message, which fixes the
    // order of the checks: target before dates.
    const Case refused[] = {
        {"end before start",
         {{"title", "T"}, {"target", 5}, {"startDate", "2024-05-02"}, {"endDate", "2024-05-01"}},
         "The end date is before the start", "تاريخ النهاية قبل البداية"},
        {"title of spaces",
         {{"title", " \t "}, {"target", 5}, {"startDate", "2024-05-01"}, {"endDate", "2024-05-01"}},
         "Enter the challenge name", "اكتب اسم التحدي"},
        {"target 0",
         {{"title", "T"}, {"target", 0}, {"startDate", "2024-05-01"}, {"endDate", "2024-05-01"}},
         "The target must be at least 1", "عدد أيام الحضور المطلوبة لازم يكون 1 على الأقل"},
        {"negative target",
         {{"title", "T"}, {"target", -3}, {"startDate", "2024-05-01"}, {"endDate", "2024-05-31"}},
         "The target must be at least 1", "عدد أيام الحضور المطلوبة لازم يكون 1 على الأقل"},
        {"negative target and end before start",
         {{"title", "T"}, {"target", -3}, {"startDate", "2024-05-31"}, {"endDate", "2024-05-01"}},
         "The target must be at least 1", "عدد أيام الحضور المطلوبة لازم يكون 1 على الأقل"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(save(c.fields).error, c.refusal);
        // Switches the messages to Arabic until the end of the loop body, so the next case's first
        // save is answered in English again.
        const ArabicInterface arabic;
        EXPECT_EQ(save(c.fields).error, c.arabic);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM challenges"), 0);

    // One day is enough; an empty id is a new challenge.
    ASSERT_TRUE(save({{"id", ""}, {"title", "  Sprint "}, {"target", 1}, {"startDate", "2024-05-01"},
                      {"endDate", "2024-05-01"}, {"prize", "A towel"}})
                    .ok);
    // Finding the row under "Sprint" shows that the spaces around the title were trimmed before it
    // was stored.
    const std::string id = id_of("Sprint");
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(text("SELECT kind FROM challenges WHERE id = ?1", id), "visits");
    // Kept to compare after the edit, which must update the row without resetting its creation
    // time.
    const std::int64_t created_at = count("SELECT created_at FROM challenges WHERE id = ?1", id);
    EXPECT_GT(created_at, 0);

    // An edit without a prize clears it; kind and creation stay.
    ASSERT_TRUE(save({{"id", id}, {"title", "Sprint 2"}, {"target", 4}, {"startDate", "2024-05-01"},
                      {"endDate", "2024-05-09"}, {"prize", nullptr}})
                    .ok);
    EXPECT_EQ(listed()[0], (Json{{"id", id}, {"title", "Sprint 2"}, {"target", 4}, {"startDate", "2024-05-01"},
                                 {"endDate", "2024-05-09"}, {"prize", nullptr}, {"participants", 0},
                                 {"completed", 0}, {"leaders", Json::array()}}));
    EXPECT_EQ(count("SELECT created_at FROM challenges WHERE id = ?1", id), created_at);
    // An edit is held to the same bounds and changes nothing when refused.
    EXPECT_EQ(save({{"id", id}, {"title", "Sprint 3"}, {"target", 4}, {"startDate", "2024-05-09"},
                    {"endDate", "2024-05-01"}})
                  .error,
              "The end date is before the start");
    // Reads title and end date together, so a partial write by the refused edit would show in
    // either half.
    EXPECT_EQ(text("SELECT title || '/' || end_date FROM challenges WHERE id = ?1", id), "Sprint 2/2024-05-09");
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE resource_type = 'challenges'"), 0);
}

TEST_F(ChallengesTest, AnUnknownChallengeIsNotFoundAndDeletingKeepsTheVisits) {
    add_simple_member("M1");
    visit("M1", utc("2024-05-01", 12));
    create("May", 1, "2024-05-01", "2024-05-31");
    // Taken after the challenge is created, so the comparison below covers just the refused save
    // and deletes.
    const std::int64_t audits_before = count("SELECT COUNT(*) FROM audit_logs");

    EXPECT_EQ(save({{"id", "no-such-id"}, {"title", "Ghost"}, {"target", 1}, {"startDate", "2024-05-01"},
                    {"endDate", "2024-05-02"}})
                  .error,
              "Challenge not found");
    EXPECT_EQ(app.error("delete_challenge", {{"token", admin}, {"id", "no-such-id"}}), "Challenge not found");
    {
        ArabicInterface arabic;
        EXPECT_EQ(app.error("delete_challenge", {{"token", admin}, {"id", "no-such-id"}}), "التحدي مش موجود");
    }
    // Still one row: an unknown id is refused and does not create a challenge under that id.
    EXPECT_EQ(count("SELECT COUNT(*) FROM challenges"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), audits_before);

    EXPECT_TRUE(app.ok("delete_challenge", {{"token", admin}, {"id", id_of("May")}}).is_null());
    EXPECT_EQ(listed(), Json::array());
    EXPECT_EQ(visits("M1"), 1);
}

TEST_F(ChallengesTest, ViewingAndChangingNeedTheirKeys) {
    create("May", 1, "2024-05-01", "2024-05-31");
    const std::string viewer = sign_in_with_keys(app, admin, {"challenges:view"});
    // Holding the create key does not include viewing, as the refused list below shows. The same
    // key also governs deleting.
    const std::string editor = sign_in_with_keys(app, admin, {"challenges:create"});
    EXPECT_EQ(listed(viewer).size(), 1u);
    EXPECT_EQ(app.error("get_challenges", {{"token", editor}}), "PERMISSION_DENIED:challenges:view");
    EXPECT_EQ(save({{"title", "June"}, {"target", 1}, {"startDate", "2024-06-01"}, {"endDate", "2024-06-30"}}, viewer)
                  .error,
              "PERMISSION_DENIED:challenges:create");
    EXPECT_EQ(app.error("delete_challenge", {{"token", viewer}, {"id", id_of("May")}}),
              "PERMISSION_DENIED:challenges:create");
    // May is still there to delete because the viewer's attempt was refused.
    EXPECT_TRUE(app.ok("delete_challenge", {{"token", editor}, {"id", id_of("May")}}).is_null());
}

TEST_F(ChallengesTest, JustCompletedBelongsToTheFirstCountedVisitThatReachesTheTarget) {
    add_simple_member("M1");
    create("May", 2, "2024-05-01", "2024-05-31");
    visit("M1", utc("2024-05-01", 12));
    visit("M1", utc("2024-05-02", 9));
    // One minute after the second visit, which brings M1 to the target of 2 on its second distinct
    // day.
    const std::int64_t now = utc("2024-05-02", 9, 1);
    struct Case {
        const char* what;
        bool counted;
        bool just_completed;
    };
    // Both cases read the same rows and get progress 2. Only the counted flag differs, so a
    // repeated scan cannot announce the completion twice.
    for (const Case& c : {Case{"recorded", true, true}, Case{"duplicate", false, false}}) {
        SCOPED_TRACE(c.what);
        const auto progress = progress_at("M1", c.counted, now);
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->progress, 2);
        EXPECT_EQ(progress->just_completed, c.just_completed);
    }
    // A second visit the same day, then a day past the target: no longer just completed.
    visit("M1", utc("2024-05-02", 15));
    // The day count is still 2 and the visit counted, but an earlier visit today had already
    // reached the target.
    EXPECT_FALSE(progress_at("M1", true, utc("2024-05-02", 15, 1))->just_completed);
    visit("M1", utc("2024-05-03", 9));
    const auto past = progress_at("M1", true, utc("2024-05-03", 9, 1));
    // Progress is not capped at the target: three days against a target of 2 are reported as 3.
    EXPECT_EQ(past->progress, 3);
    EXPECT_FALSE(past->just_completed);
}

TEST_F(ChallengesTest, ACheckInReportsTheChallengeThatStartedLast) {
    add_current_member("M1");
    EXPECT_TRUE(checkin("M1").value["challenge"].is_null());  // none in force
    // A challenge that cannot be read costs the check-in nothing but its challenge.
    exec("INSERT INTO challenges (id, title, target, start_date, end_date) VALUES ('bad', 'Bad', 'many', ?1, ?2)",
         day(-1), day(1));
    // Without a cooldown the second check-in is recorded as a visit instead of a duplicate, which
    // the count of 2 below relies on.
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('checkin_cooldown_min', '0')");
    const Reply damaged = checkin("M1");
    ASSERT_TRUE(damaged.ok) << damaged.error;
    EXPECT_TRUE(damaged.value["challenge"].is_null());
    EXPECT_EQ(visits("M1"), 2);
    // Clears the damaged challenge, the cooldown override and both visits, so the next part starts
    // from no progress and the usual duplicate handling.
    exec("DELETE FROM challenges");
    exec("DELETE FROM settings WHERE key = 'checkin_cooldown_min'");
    exec("DELETE FROM attendance_logs");

    create("Long", 1, day(-20), day(20));
    // Long and Recent are both in force today; Recent started later, so it is the one reported.
    // Later has the latest start but begins tomorrow.
    create("Recent", 2, day(-5), day(5));
    create("Later", 1, day(1), day(9));  // not started yet
    // Yesterday's visit is day one of Recent, so today's check-in becomes day two and meets its
    // target of 2.
    visit("M1", now_ms() - ms_per_day);

    const Json first = checkin("M1").value;
    EXPECT_EQ(first["challenge"], (Json{{"title", "Recent"}, {"progress", 2}, {"target", 2}, {"justCompleted", true}}));
    const Json duplicate = checkin("M1").value;
    EXPECT_EQ(duplicate["duplicate"], true);
    EXPECT_EQ(duplicate["challenge"],
              (Json{{"title", "Recent"}, {"progress", 2}, {"target", 2}, {"justCompleted", false}}));

    // With the cooldown at 0 the third check-in is a real visit, not a duplicate. It falls on a
    // day already counted, so progress stays at 2 and completion is not announced again.
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('checkin_cooldown_min', '0')");
    const Json again = checkin("M1").value;
    EXPECT_EQ(again["duplicate"], false);
    EXPECT_EQ(again["challenge"], (Json{{"title", "Recent"}, {"progress", 2}, {"target", 2}, {"justCompleted", false}}));
}

}  // namespace
}  // namespace zarvo::testing
