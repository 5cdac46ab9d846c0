// Quick workout plans: written whole or not at all, listed newest first, removed with their exercises.
#include <gtest/gtest.h>

#include "system/dates.hpp"
#include "training/training_fixture.hpp"

namespace zarvo::testing {
namespace {

// Exercises the workout plan commands and checks that a plan and its exercises are stored, refused
// and removed as one unit. Tests build records with the fixture's plan and exercise helpers, send
// them through add_plan or app.error, and read them back with plans_of. Where a command must
// change nothing, the text from written is taken before and compared after. That text counts the
// whole audit log, so it has to be taken after any setup that writes audit rows.
class WorkoutPlansTest : public TrainingFixture {
protected:
    // A plan for an unknown member fails on a foreign key, so M1 has to exist before each test
    // body runs.
    void SetUp() override { add_simple_member("M1"); }
    // Leaving the token out sends the plan as the manager. The call goes through app.ok, so this
    // helper is for plans that should be accepted.
    void add_plan(const Json& record, const std::string& token = "") {
        app.ok("add_workout_plan", {{"token", token.empty() ? admin : token}, {"plan", record}});
    }
    Json plans_of(const std::string& member_id, const std::string& token = "") {
        return app.ok("get_workout_plans", {{"token", token.empty() ? admin : token}, {"memberId", member_id}});
    }
    // Rows of both tables and the audit log, in one line to compare.
    std::string written() {
        // With one plan of two exercises the text starts with "1 2 " and ends with the number of
        // audit rows, so a leftover in any of the three tables changes it.
        return std::to_string(count("SELECT COUNT(*) FROM workout_plans")) + " " +
               std::to_string(count("SELECT COUNT(*) FROM workout_exercises")) + " " + std::to_string(audit_rows());
    }
};

TEST_F(WorkoutPlansTest, APlanComesBackDatedByTheClubWithItsExercisesInOrder) {
    const std::int64_t before = now_ms();
    // The id 99 and the plan OTHER are sent to show that the client's values are ignored: the
    // reply must carry a database id and WKT-1. The other two exercises leave fields out, to see
    // them stored as null.
    Json record = plan("WKT-1", "M1",
                       Json::array({exercise("Squat", {{"id", 99}, {"planId", "OTHER"}, {"sets", 4}, {"reps", 8},
                                                       {"weightKg", 60}, {"notes", "slow"}}),
                                    exercise("", {{"weightKg", 12.5}, {"sets", 100}}), exercise("Plank")}));
    record["goal"] = "muscle_gain";
    record["createdAt"] = 5;
    add_plan(record);
    add_plan(plan("WKT-2", "M1"));
    // Both plans can be created within the same millisecond, which would leave newest first
    // undecided. Moving WKT-1 back by one second settles it, and is why the date check below
    // allows for 1000 less.
    exec("UPDATE workout_plans SET created_at = created_at - 1000 WHERE id = 'WKT-1'");

    const Json plans = plans_of("M1");
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(plans[0]["id"], "WKT-2");  // newest first
    EXPECT_EQ(plans[0]["exercises"], Json::array());
    const Json& first = plans[1];
    EXPECT_GE(first["createdAt"].get<std::int64_t>(), before - 1000);
    EXPECT_EQ(first["goal"], "muscle_gain");
    EXPECT_TRUE(first["trainerId"].is_null());
    const Json& exercises = first["exercises"];
    ASSERT_EQ(exercises.size(), 3u);
    // The database picks the id, so it is taken from the reply. The later exercises need only have
    // higher ids, which shows they were inserted in the order sent.
    const std::int64_t first_id = exercises[0]["id"];
    EXPECT_EQ(exercises[0], Json({{"id", first_id},
                                  {"planId", "WKT-1"},
                                  {"exerciseName", "Squat"},
                                  {"sets", 4},
                                  {"reps", 8},
                                  {"weightKg", 60.0},
                                  {"notes", "slow"}}));
    EXPECT_EQ(exercises[1]["exerciseName"], "");
    EXPECT_EQ(exercises[1]["weightKg"], 12.5);
    EXPECT_EQ(exercises[1]["sets"], 100);
    EXPECT_TRUE(exercises[1]["reps"].is_null());
    EXPECT_EQ(exercises[2]["exerciseName"], "Plank");
    EXPECT_GT(exercises[1]["id"].get<std::int64_t>(), first_id);
    EXPECT_GT(exercises[2]["id"].get<std::int64_t>(), exercises[1]["id"].get<std::int64_t>());
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'create_workout' AND resource_id = ?1", "WKT-1"),
              "Plan WKT-1");
    EXPECT_EQ(plans_of("NOBODY"), Json::array());
}

TEST_F(WorkoutPlansTest, AFailedPlanLeavesNothingBehind) {
    add_plan(plan("WKT-1", "M1", Json::array({exercise("Squat"), exercise("Row")})));
    // Reads "1 2 " and the audit count at this point, and must read the same after each refusal
    // below.
    const std::string before = written();

    // The member is valid here, so the trainer is the only reference that can break the foreign
    // key.
    Json unknown_trainer = plan("WKT-3", "M1", Json::array({exercise("Lunge")}));
    unknown_trainer["trainerId"] = "NO-TRAINER";
    struct Case {
        const char* story;
        Json record;
        const char* error;
    };
    // Each record carries exercises, so a refusal that kept the plan out but let its exercises in
    // would still show in the counts. The reused id comes with Lunge and Curl instead of Squat and
    // Row, to reveal an overwrite of the stored plan.
    const Case cases[] = {
        {"an unknown member", plan("WKT-2", "GHOST", Json::array({exercise("Lunge")})), "FOREIGN KEY constraint failed"},
        {"an unknown trainer", unknown_trainer, "FOREIGN KEY constraint failed"},
        {"an id already used", plan("WKT-1", "M1", Json::array({exercise("Lunge"), exercise("Curl")})),
         "UNIQUE constraint failed: workout_plans.id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        EXPECT_EQ(app.error("add_workout_plan", {{"token", admin}, {"plan", c.record}}), c.error);
        EXPECT_EQ(written(), before);
    }
    const Json kept = plans_of("M1");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["name"], "Plan WKT-1");
    ASSERT_EQ(kept[0]["exercises"].size(), 2u);
    // Still Row and not Curl, so the clash on WKT-1 left the first plan's exercises alone.
    EXPECT_EQ(kept[0]["exercises"][1]["exerciseName"], "Row");
}

TEST_F(WorkoutPlansTest, SetsRepsAndWeightsNoOneTrainsByAreRefusedAndNothingIsWritten) {
    const std::string before = written();
    struct Case {
        Json values;
        const char* error;  // empty: stored
    };
    // Each limit is tried on both sides, and the limits themselves are accepted: 1 and 100 sets
    // pass, 0 and 101 don't. Weight may be zero and may have fractions, so its outer cases are
    // half a kilo off. The messages say Exercise 2 because the tested values sit in the second
    // exercise and counting starts at 1.
    const Case cases[] = {
        {{{"sets", 0}}, "Exercise 2: sets must be between 1 and 100"},
        {{{"sets", 1}}, ""},
        {{{"sets", 100}}, ""},
        {{{"sets", 101}}, "Exercise 2: sets must be between 1 and 100"},
        {{{"reps", 0}}, "Exercise 2: reps must be between 1 and 1,000"},
        {{{"reps", 1}}, ""},
        {{{"reps", 1000}}, ""},
        {{{"reps", 1001}}, "Exercise 2: reps must be between 1 and 1,000"},
        {{{"weightKg", -0.5}}, "Exercise 2: weight must be between 0 and 1,000 kg"},
        {{{"weightKg", 0}}, ""},
        {{{"weightKg", 1000}}, ""},
        {{{"weightKg", 1000.5}}, "Exercise 2: weight must be between 0 and 1,000 kg"},
    };
    int stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.dump());
        // The id moves on only after a plan is stored. WKT-0 is refused with 0 sets and then
        // accepted with 1, which would clash if the refusal had left a row behind. Six of the
        // twelve cases are stored, so the last accepted id is WKT-5.
        const Json record = plan("WKT-" + std::to_string(stored), "M1",
                                 Json::array({exercise("Squat", {{"sets", 3}}), exercise("Row", c.values)}));
        if (std::string(c.error).empty()) {
            add_plan(record);
            ++stored;
        } else {
            EXPECT_EQ(app.error("add_workout_plan", {{"token", admin}, {"plan", record}}), c.error);
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM workout_plans"), stored);
    EXPECT_EQ(audit_rows("create_workout"), stored);
    // Exercises go before the plans they refer to. Only the audit rows of accepted plans are
    // cleared, so the comparison that follows also catches a refusal that wrote an audit row under
    // another action.
    exec("DELETE FROM workout_exercises");
    exec("DELETE FROM workout_plans");
    exec("DELETE FROM audit_logs WHERE action = 'create_workout'");
    EXPECT_EQ(written(), before);

    const ArabicInterface arabic;
    // This plan has a single exercise, so the Arabic message numbers it 1.
    const Json too_many_reps = plan("WKT-A", "M1", Json::array({exercise("Squat", {{"reps", 5000}})}));
    EXPECT_EQ(app.error("add_workout_plan", {{"token", admin}, {"plan", too_many_reps}}),
              "التمرين 1: العدات لازم تكون بين 1 و 1000");
}

TEST_F(WorkoutPlansTest, DeletingAPlanOrItsMemberTakesTheExercisesToo) {
    add_simple_member("M2");
    // Two plans for M1 and one for M2, so each deletion has a neighbour that must survive it.
    add_plan(plan("WKT-1", "M1", Json::array({exercise("Squat"), exercise("Row")})));
    add_plan(plan("WKT-2", "M1", Json::array({exercise("Curl")})));
    add_plan(plan("WKT-3", "M2", Json::array({exercise("Plank")})));

    const std::string before = written();
    EXPECT_EQ(app.error("delete_workout_plan", {{"token", admin}, {"id", "NOPE"}}), "Plan not found");
    {
        const ArabicInterface arabic;
        EXPECT_EQ(app.error("delete_workout_plan", {{"token", admin}, {"id", "NOPE"}}), "الخطة مش موجودة");
    }
    EXPECT_EQ(written(), before);

    app.ok("delete_workout_plan", {{"token", admin}, {"id", "WKT-1"}});
    // Counted in the table itself, because plans_of can't show exercises whose plan is gone.
    EXPECT_EQ(count("SELECT COUNT(*) FROM workout_exercises WHERE plan_id = ?1", "WKT-1"), 0);
    EXPECT_EQ(audit_rows("delete_workout"), 1);
    EXPECT_EQ(plans_of("M1").size(), 1u);

    // WKT-2 was never deleted by name: it and its Curl row must go with the member, while M2 keeps
    // its plan.
    app.ok("delete_member", {{"token", admin}, {"id", "M1"}});
    EXPECT_EQ(plans_of("M1"), Json::array());
    EXPECT_EQ(count("SELECT COUNT(*) FROM workout_exercises WHERE plan_id = ?1", "WKT-2"), 0);
    EXPECT_EQ(plans_of("M2").size(), 1u);
}

TEST_F(WorkoutPlansTest, PermissionsAndTheGenderScope) {
    add_simple_member("F1", "female");
    add_plan(plan("WKT-M", "M1", Json::array({exercise("Squat")})));
    add_plan(plan("WKT-F", "F1", Json::array({exercise("Squat")})));

    // Seeing members is enough to list their plans, without any workouts key. The editor below
    // holds a workouts key, but the edit key grants neither creating, viewing nor deleting.
    const std::string reception = sign_in_with_keys(app, admin, {"members:view"});
    EXPECT_EQ(plans_of("F1", reception).size(), 1u);
    const std::string editor = sign_in_with_keys(app, admin, {"workouts:edit"});
    EXPECT_EQ(app.error("add_workout_plan", {{"token", editor}, {"plan", plan("WKT-X", "M1")}}),
              "PERMISSION_DENIED:workouts:create");
    EXPECT_EQ(app.error("get_workout_plans", {{"token", editor}, {"memberId", "M1"}}),
              "PERMISSION_DENIED:workouts:view");
    EXPECT_EQ(app.error("delete_workout_plan", {{"token", editor}, {"id", "WKT-M"}}),
              "PERMISSION_DENIED:workouts:delete");

    // He holds the keys for all three commands, so the refusals for F1 can come only from the male
    // scope given as the last argument.
    const std::string men_coach =
        sign_in_with_keys(app, admin, {"workouts:view", "workouts:create", "workouts:delete"}, "male");
    const std::string refusal = "You're not allowed to see this member's data";
    const std::string before = written();
    EXPECT_EQ(app.error("add_workout_plan", {{"token", men_coach}, {"plan", plan("WKT-X", "F1")}}), refusal);
    EXPECT_EQ(app.error("get_workout_plans", {{"token", men_coach}, {"memberId", "F1"}}), refusal);
    // Only the plan id is sent here, so the scope has to be checked against the member the stored
    // plan belongs to.
    EXPECT_EQ(app.error("delete_workout_plan", {{"token", men_coach}, {"id", "WKT-F"}}), refusal);
    EXPECT_EQ(written(), before);

    // The same id was refused for F1 above and is free to use now. M1 then has WKT-M and WKT-X,
    // which makes two.
    add_plan(plan("WKT-X", "M1"), men_coach);
    EXPECT_EQ(plans_of("M1", men_coach).size(), 2u);
    app.ok("delete_workout_plan", {{"token", men_coach}, {"id", "WKT-M"}});
}

}  // namespace
}  // namespace zarvo::testing
