// The trainers list: adding, editing, removing and the order the pages show them in.
#include <gtest/gtest.h>

#include "system/dates.hpp"
#include "training/training_fixture.hpp"

namespace zarvo::testing {
namespace {

// Drives the trainer commands through the app and checks their replies against rows read straight
// from the database. The helper trainer_named looks a trainer up in the get_trainers reply, so it
// sees what a page would receive, while pay_of goes to the table by SQL because that reply carries
// no pay columns. A test sets up its rows with add_trainer or raw SQL, sends commands as the
// manager or as a user with chosen keys, and then compares replies, stored rows and audit entries.
class TrainersTest : public TrainingFixture {
protected:
    // Gives JSON null when the list holds no such id, so a comparison with an expected field value
    // then fails.
    Json trainer_named(const std::string& id) {
        for (const Json& trainer : app.ok("get_trainers", {{"token", admin}})) {
            if (trainer["id"] == id) return trainer;
        }
        return nullptr;
    }
    // The three pay columns as one text, to compare at a glance.
    std::string pay_of(const std::string& id) {
        // The || operator joins the columns as text, so 30, 150 and 4000 read as 30/150/4000. One
        // NULL column would turn the whole result NULL.
        return text("SELECT commission_pct || '/' || pt_rate || '/' || monthly_salary FROM trainers WHERE id = ?1", id);
    }
};

TEST_F(TrainersTest, ANewTrainerIsDatedByTheClubAndAnEditClearsWhatItLeavesOut) {
    // A lower bound for the creation time: the createdAt of 5 sent below would fall far under it
    // if the command stored it.
    const std::int64_t before = now_ms();
    app.ok("add_trainer", {{"token", admin},
                           {"trainer", {{"id", "TRN-1"}, {"fullName", ""}, {"specialty", "CrossFit"}, {"createdAt", 5},
                                        {"commissionPct", 40}}}});
    Json trainer = trainer_named("TRN-1");
    // The whole record is compared, so an extra field in the reply fails too. The creation time
    // can't be known beforehand, so it is copied from the reply here and checked by itself below.
    EXPECT_EQ(trainer, Json({{"id", "TRN-1"},
                             {"fullName", ""},
                             {"specialty", "CrossFit"},
                             {"phone", nullptr},
                             {"bio", nullptr},
                             {"active", 1},
                             {"createdAt", trainer["createdAt"]}}));
    EXPECT_GE(trainer["createdAt"].get<std::int64_t>(), before);
    EXPECT_EQ(pay_of("TRN-1"), "0/0/0");  // pay is trainer pay's business, not this form's
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'create_trainer' AND resource_id = ?1", "TRN-1"), "");

    // Values other than zero are needed here, since an edit that reset the pay columns would
    // otherwise look the same as one that left them alone.
    exec("UPDATE trainers SET commission_pct = 30, pt_rate = 150, monthly_salary = 4000 WHERE id = 'TRN-1'");
    const std::int64_t created = trainer["createdAt"];
    // The specialty is left out on purpose and has to come back null, not CrossFit. The createdAt
    // of 7 must be ignored in favour of the stored date.
    app.ok("update_trainer", {{"token", admin},
                              {"trainer", {{"id", "TRN-1"}, {"fullName", "Omar"}, {"phone", "0100"}, {"active", 0},
                                           {"createdAt", 7}}}});
    trainer = trainer_named("TRN-1");
    EXPECT_EQ(trainer["fullName"], "Omar");
    EXPECT_TRUE(trainer["specialty"].is_null());
    EXPECT_EQ(trainer["phone"], "0100");
    EXPECT_EQ(trainer["active"], 0);
    EXPECT_EQ(trainer["createdAt"], created);
    EXPECT_EQ(pay_of("TRN-1"), "30/150/4000");
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'update_trainer' AND resource_id = ?1", "TRN-1"),
              "Omar");
}

TEST_F(TrainersTest, WhatNamesNoTrainerOrClashesWritesNothing) {
    add_trainer("TRN-1", "Omar");
    // Counted after the setup, because adding Omar writes an audit row of its own.
    const std::int64_t audits = audit_rows();
    EXPECT_EQ(app.error("update_trainer", {{"token", admin}, {"trainer", {{"id", "NOPE"}, {"fullName", "X"}}}}),
              "Trainer not found");
    EXPECT_EQ(app.error("delete_trainer", {{"token", admin}, {"id", "NOPE"}}), "Trainer not found");
    // The database's own constraint message reaches the caller unchanged. The name and row count
    // checked below show that the clash neither replaced Omar nor added a second row.
    EXPECT_EQ(app.error("add_trainer", {{"token", admin}, {"trainer", {{"id", "TRN-1"}, {"fullName", "Other"}}}}),
              "UNIQUE constraint failed: trainers.id");
    EXPECT_EQ(audit_rows(), audits);
    EXPECT_EQ(trainer_named("TRN-1")["fullName"], "Omar");
    EXPECT_EQ(count("SELECT COUNT(*) FROM trainers"), 1);
    {
        // The braces limit the Arabic interface to this one call.
        const ArabicInterface arabic;
        EXPECT_EQ(app.error("delete_trainer", {{"token", admin}, {"id", "NOPE"}}), "المدرب مش موجود");
    }

    app.ok("delete_trainer", {{"token", admin}, {"id", "TRN-1"}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM trainers"), 0);
    EXPECT_EQ(audit_rows("delete_trainer"), 1);
}

TEST_F(TrainersTest, EveryoneSignedInMayListButChangesNeedTheirPermission) {
    add_trainer("TRN-1", "Omar");
    const std::string desk = sign_in_with_keys(app, admin, {"trainers:view"});
    EXPECT_EQ(app.ok("get_trainers", {{"token", sign_in_with_keys(app, admin, {})}}).size(), 1u);

    // No TRN-2 exists, yet the edit must be refused for its permission and not as an unknown
    // trainer, so the permission has to be checked before the lookup.
    const Json trainer{{"id", "TRN-2"}, {"fullName", "Sara"}};
    EXPECT_EQ(app.error("add_trainer", {{"token", desk}, {"trainer", trainer}}), "PERMISSION_DENIED:trainers:create");
    EXPECT_EQ(app.error("update_trainer", {{"token", desk}, {"trainer", trainer}}), "PERMISSION_DENIED:trainers:edit");
    EXPECT_EQ(app.error("delete_trainer", {{"token", desk}, {"id", "TRN-1"}}), "PERMISSION_DENIED:trainers:delete");
    EXPECT_EQ(app.error("get_trainers", {{"token", "made-up"}}), "SESSION_INVALID");
}

TEST_F(TrainersTest, PausedTrainersComeAfterActiveOnesAndNamesSortByByte) {
    // By name alone Adam would lead the list, but a paused trainer comes after zeina, the last
    // active one. Within the active group the first bytes decide: B is 66, l is 108 and z is 122.
    add_trainer("A", "Adam", {{"active", 0}});
    add_trainer("Z", "zeina");
    add_trainer("B", "Bassem");
    add_trainer("L", "laila");
    add_trainer("S", "Samy", {{"active", 0}});
    std::vector<std::string> order;
    for (const Json& trainer : app.ok("get_trainers", {{"token", admin}})) order.push_back(trainer["fullName"]);
    EXPECT_EQ(order, (std::vector<std::string>{"Bassem", "laila", "zeina", "Adam", "Samy"}));
}

TEST_F(TrainersTest, ATrainersDepartureLeavesAppointmentsAndPlansWithoutATrainer) {
    add_simple_member("M1");
    add_trainer("TRN-1", "Omar");
    app.ok("add_booking", {{"token", admin}, {"booking", booking("B1", "M1", "TRN-1", at(10), at(11))}});
    // The plan helper takes no trainer, so the lambda adds the id to its record before it is sent.
    app.ok("add_workout_plan", {{"token", admin}, {"plan", [&] {
                                    Json p = plan("W1", "M1", Json::array({exercise("Squat")}));
                                    p["trainerId"] = "TRN-1";
                                    return p;
                                }()}});
    exec("INSERT INTO trainer_notes (trainer_id, member_id, note, created_at) VALUES ('TRN-1', 'M1', 'knee', 1)");

    app.ok("delete_trainer", {{"token", admin}, {"id", "TRN-1"}});
    const Json bookings = app.ok("get_bookings", {{"token", admin}});
    // Stops the test here if the booking went with its trainer, because the next line reads
    // element 0.
    ASSERT_EQ(bookings.size(), 1u);
    EXPECT_TRUE(bookings[0]["trainerId"].is_null());
    const Json plans = app.ok("get_workout_plans", {{"token", admin}, {"memberId", "M1"}});
    ASSERT_EQ(plans.size(), 1u);
    EXPECT_TRUE(plans[0]["trainerId"].is_null());
    EXPECT_EQ(plans[0]["exercises"].size(), 1u);
    // Notes are the exception: they are deleted with the trainer, where the booking and the plan
    // stay and just lose the link.
    EXPECT_EQ(count("SELECT COUNT(*) FROM trainer_notes"), 0);
}

}  // namespace
}  // namespace zarvo::testing
