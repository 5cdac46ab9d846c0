// Body measurements on the member profile.
#include <gtest/gtest.h>

#include "members/visits_fixture.hpp"
#include "support/test_values.hpp"

namespace zarvo::testing {
namespace {

// Records, lists and deletes body measurements through the progress commands, each test first
// adding the fixture's member because an entry for an unknown member is refused. Entries are sent
// by key or as an array and are read back through `get_progress` or counted in `member_progress`.
// The tests cover listing order, the accepted range of each measure, and who may read or delete,
// which depends on both permission keys and the member's gender.
class ProgressTest : public VisitsFixture {};

TEST_F(ProgressTest, MeasurementsAreListedOldestFirst) {
    add_current_member(member_id);
    // Taken before the first add, so entries sent without `recordedAt` must be dated at or after
    // it.
    const std::int64_t before = now_ms();
    app.ok("add_progress", {{"token", admin}, {"entry", {{"memberId", member_id}, {"weightKg", 82}, {"note", "Start"}}}});
    // Added second but dated far in the past, so it has to move to the front of the list.
    app.ok("add_progress",
           {{"token", admin}, {"entry", {{"memberId", member_id}, {"waistCm", 90.5}, {"recordedAt", 1'000}}}});
    // The array form: id, memberId, the nine measures and the note.
    app.ok("add_progress", {{"token", admin},
                            {"entry", Json::array({0, member_id, nullptr, 18.5, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, nullptr, 181, nullptr})}});
    const Json rows = app.ok("get_progress", {{"token", admin}, {"memberId", member_id}});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["recordedAt"], 1'000);
    EXPECT_EQ(rows[0]["waistCm"], 90.5);
    EXPECT_TRUE(rows[0]["weightKg"].is_null());
    // Twelve fields as in the array form above, plus `recordedAt` and `userName`.
    EXPECT_EQ(rows[0].size(), 14u);
    // The two entries dated by the clock may share a millisecond, so they are compared only with
    // `before` and not told apart.
    EXPECT_GE(rows[1]["recordedAt"].get<std::int64_t>(), before);
    EXPECT_GE(rows[2]["recordedAt"].get<std::int64_t>(), before);
    // None of the entries sent a name, so the back end fills it in from the signed-in user.
    for (const Json& row : rows) EXPECT_EQ(row["userName"], "Club Manager");
    EXPECT_EQ(audits("add_progress"), 3);

    // The array may stop after the note, as the twelve values above show, but three values end
    // before the measures do. The message still gives the full length of 14.
    EXPECT_EQ(app.call("add_progress", Json{{"token", admin}, {"entry", Json::array({0, member_id, nullptr})}}).error,
              "invalid args `entry` for command `add_progress`: invalid length 3, expected struct ProgressRow with 14 "
              "elements");
}

TEST_F(ProgressTest, AMeasureNoBodyCouldHaveIsRefusedAndNothingIsWritten) {
    add_current_member(member_id);
    // The inside values are the limits themselves and must be accepted; the outside values must
    // give `error`.
    struct Case {
        const char* measure;
        double inside_low, inside_high, outside_low, outside_high;
        std::string error;
    };
    // Most outside values miss the limit by 0.1, such as 1.9 and 400.1 for a weight of 2 to 400.
    // Chest and hips also try zero, a negative number and a value ten times too large.
    const Case cases[] = {
        {"weightKg", 2, 400, 1.9, 400.1, "Weight must be between 2 and 400 kg"},
        {"bodyFatPct", 2, 70, 1.9, 70.1, "Body fat must be between 2 and 70 %"},
        {"muscleKg", 1, 200, 0.9, 200.1, "Muscle mass must be between 1 and 200 kg"},
        {"waistCm", 5, 250, 4.9, 250.1, "Waist must be between 5 and 250 cm"},
        {"chestCm", 5, 250, 0, 251, "Chest must be between 5 and 250 cm"},
        {"hipsCm", 5, 250, -5, 2500, "Hips must be between 5 and 250 cm"},
        {"armsCm", 5, 250, 4.9, 250.1, "Arm must be between 5 and 250 cm"},
        {"thighCm", 5, 250, 4.9, 250.1, "Thigh must be between 5 and 250 cm"},
        {"heightCm", 40, 250, 39.9, 250.1, "Height must be between 40 and 250 cm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.measure);
        for (double outside : {c.outside_low, c.outside_high}) {
            // The note is valid, so the zero count below also shows that an entry isn't stored
            // without its bad measure.
            const Json entry{{"memberId", member_id}, {"note", "Monthly"}, {c.measure, outside}};
            EXPECT_EQ(app.error("add_progress", {{"token", admin}, {"entry", entry}}), c.error);
        }
        EXPECT_EQ(count("SELECT COUNT(*) FROM member_progress"), 0);
        EXPECT_EQ(audits("add_progress"), 0);
        for (double inside : {c.inside_low, c.inside_high}) {
            app.ok("add_progress", {{"token", admin}, {"entry", {{"memberId", member_id}, {c.measure, inside}}}});
        }
        // The two accepted entries and their audit rows have to go, or the next case would find 2
        // where it expects 0.
        exec("DELETE FROM member_progress");
        exec("DELETE FROM audit_logs");
    }
    {
        const ArabicInterface arabic;
        // 800 kg is above the limit of 400, and the Arabic text must quote the same range as the
        // English one.
        const Json entry{{"memberId", member_id}, {"weightKg", 800}};
        EXPECT_EQ(app.error("add_progress", {{"token", admin}, {"entry", entry}}), "الوزن لازم يكون بين 2 و 400 كجم");
    }
}

TEST_F(ProgressTest, DeletingAndWhoMayDoWhat) {
    add_current_member(member_id, "male");
    EXPECT_EQ(app.error("add_progress", {{"token", admin}, {"entry", {{"memberId", "ghost"}, {"weightKg", 70}}}}),
              "Member not found");
    app.ok("add_progress", {{"token", admin}, {"entry", {{"memberId", member_id}, {"weightKg", 70}}}});
    // The table holds a single row, so the first integer the query returns is that row's id.
    const std::int64_t id = count("SELECT id FROM member_progress");

    // The key for viewing members is enough to read measurements, while the check-in key below is
    // not.
    const std::string viewer = sign_in_with_keys(app, admin, {"members:view"});
    EXPECT_EQ(app.ok("get_progress", {{"token", viewer}, {"memberId", member_id}}).size(), 1u);
    EXPECT_EQ(app.error("get_progress", {{"token", sign_in_with_keys(app, admin, {"checkin:view"})},
                                         {"memberId", member_id}}),
              "PERMISSION_DENIED:progress:view");
    // This user holds the progress keys but is limited to female members, so the refusals come
    // from the male member and not from a missing key.
    const std::string women_coach =
        sign_in_with_keys(app, admin, {"progress:view", "progress:create", "progress:delete"}, "female");
    EXPECT_EQ(app.error("get_progress", {{"token", women_coach}, {"memberId", member_id}}),
              "You're not allowed to see this member's data");
    // Only the measurement id is sent, so the back end has to find the member through the row
    // before it can judge access.
    EXPECT_EQ(app.error("delete_progress", {{"token", women_coach}, {"id", id}}),
              "You're not allowed to see this member's data");

    // Succeeds only because the refused delete left the row in place.
    app.ok("delete_progress", {{"token", admin}, {"id", id}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM member_progress"), 0);
    // A second delete reports an error instead of passing silently.
    EXPECT_EQ(app.error("delete_progress", {{"token", admin}, {"id", id}}), "Measurement not found");
}

}  // namespace
}  // namespace zarvo::testing
