// Appointments: the trainer's time, reopening cancelled ones, what names nothing, and the gender scope.
#include <gtest/gtest.h>

#include "training/training_fixture.hpp"

namespace zarvo::testing {
namespace {

// Appointments are made, moved between statuses, listed and deleted through the app's commands,
// and the outcome is checked in the replies, the bookings table and the audit log. The rule behind
// much of it is that a trainer's time is held by a booking unless its status is exactly
// "cancelled", both when one is added and when a cancelled one is reopened. Refusals are checked
// to leave the audit count as it was, so the tests take that count after their own setup and
// before the attempt. These two texts are the English refusals; the Arabic ones are compared where
// the interface is switched.
constexpr const char* busy_text = "The trainer has another booking at the same time";
constexpr const char* end_time_text = "The end time must be after the start time";

// Gives each test two members and one trainer to book with. They must exist first, because a
// booking that names an unknown member or trainer fails on a foreign key.
class BookingsTest : public TrainingFixture {
protected:
    void SetUp() override {
        add_simple_member("M1");
        add_simple_member("M2");
        add_trainer("TRN-1", "Omar");
    }
    // For bookings that must succeed, mostly setup. Tests that expect a refusal use try_booking,
    // which hands back the reply.
    void book(const Json& record) { app.ok("add_booking", {{"token", admin}, {"booking", record}}); }
    std::string status_of(const std::string& id) { return text("SELECT status FROM bookings WHERE id = ?1", id); }
};

TEST_F(BookingsTest, ATrainersHourIsHeldByEveryStatusButCancelled) {
    struct Case {
        const char* story;
        std::string held_status;  // the status of the trainer's 10–11 appointment
        std::optional<std::string> trainer;
        std::int64_t start;
        std::int64_t end;
        std::string new_status = "confirmed";
        // Null means the booking must be accepted; otherwise this is the exact refusal.
        const char* error = nullptr;
    };
    // Ranges that only touch do not clash: 11–12 fits after 10–11, while 10:30–11:30 shares half
    // an hour with it. The new booking's own status does not help it, as even a cancelled one is
    // refused over a held hour. The end time is checked before the trainer: 10:30–10:30 lies
    // inside the held hour yet gets the end time message.
    const Case cases[] = {
        {"right after", "confirmed", "TRN-1", at(11), at(12)},
        {"right before", "confirmed", "TRN-1", at(9), at(10)},
        {"half an hour into it", "confirmed", "TRN-1", at(10, 30), at(11, 30), "confirmed", busy_text},
        {"around it", "confirmed", "TRN-1", at(9), at(12), "confirmed", busy_text},
        {"inside it", "confirmed", "TRN-1", at(10, 15), at(10, 45), "confirmed", busy_text},
        {"over a cancelled one", "cancelled", "TRN-1", at(10), at(11)},
        {"over a waiting one", "waiting", "TRN-1", at(10), at(11), "confirmed", busy_text},
        {"over an attended one", "attended", "TRN-1", at(10), at(11), "confirmed", busy_text},
        {"over a no-show", "no_show", "TRN-1", at(10), at(11), "confirmed", busy_text},
        {"over a word the desk made up", "Cancelled", "TRN-1", at(10), at(11), "confirmed", busy_text},
        {"a cancelled one over a held hour", "confirmed", "TRN-1", at(10), at(11), "cancelled", busy_text},
        {"without a trainer", "confirmed", std::nullopt, at(10), at(11)},
        {"ending as it starts, over the held hour", "confirmed", "TRN-1", at(10, 30), at(10, 30), "confirmed",
         end_time_text},
        {"ending before it starts", "confirmed", "TRN-1", at(12), at(11), "confirmed", end_time_text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        // Clears the bookings of the previous case, so that HELD can reuse its id and is the only
        // one the new booking can clash with.
        exec("DELETE FROM bookings");
        book(booking("HELD", "M1", "TRN-1", at(10), at(11), c.held_status));
        // Taken after HELD is booked, since that booking writes an audit row too.
        const std::int64_t audits = audit_rows();
        const Reply reply = try_booking(booking("NEW", "M2", c.trainer, c.start, c.end, c.new_status));
        if (c.error) {
            EXPECT_EQ(reply.error, c.error);
            // The one row left is HELD.
            EXPECT_EQ(count("SELECT COUNT(*) FROM bookings"), 1);
            EXPECT_EQ(audit_rows(), audits);
        } else {
            EXPECT_TRUE(reply.ok) << reply.error;
            EXPECT_EQ(audit_rows(), audits + 1);
        }
    }
}

TEST_F(BookingsTest, AppointmentsWithoutATrainerNeverClash) {
    // All three share the member as well as the hour, so a member's own overlapping appointments
    // are not refused either.
    for (const char* id : {"A", "B", "C"}) book(booking(id, "M1", std::nullopt, at(10), at(11)));
    EXPECT_EQ(count("SELECT COUNT(*) FROM bookings WHERE trainer_id IS NULL"), 3);
}

TEST_F(BookingsTest, ReopeningACancelledAppointmentNeedsTheTrainerFree) {
    book(booking("OLD", "M1", "TRN-1", at(10), at(11)));
    app.ok("update_booking_status", {{"token", admin}, {"id", "OLD"}, {"status", "cancelled"}});
    // Possible only because OLD was cancelled. From here the two overlap between 10:30 and 11,
    // which is what blocks OLD from reopening.
    book(booking("NEWER", "M2", "TRN-1", at(10, 30), at(11, 30)));

    const std::int64_t audits = audit_rows();
    EXPECT_EQ(app.error("update_booking_status", {{"token", admin}, {"id", "OLD"}, {"status", "waiting"}}), busy_text);
    EXPECT_EQ(status_of("OLD"), "cancelled");
    EXPECT_EQ(audit_rows(), audits);
    // Cancelling again takes no time, so it is never refused.
    app.ok("update_booking_status", {{"token", admin}, {"id", "OLD"}, {"status", "cancelled"}});

    // With NEWER cancelled, the trainer's hour is free again and the same OLD can be reopened.
    app.ok("update_booking_status", {{"token", admin}, {"id", "NEWER"}, {"status", "cancelled"}});
    app.ok("update_booking_status", {{"token", admin}, {"id", "OLD"}, {"status", "confirmed"}});
    EXPECT_EQ(status_of("OLD"), "confirmed");
    // A held appointment moves between the held statuses without tripping over itself.
    app.ok("update_booking_status", {{"token", admin}, {"id", "OLD"}, {"status", "attended"}});
    // The audit details hold the new status. OLD has several update rows by now, so the newest is
    // picked by id.
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'update_booking' AND resource_id = ?1 "
                   "ORDER BY id DESC LIMIT 1",
                   "OLD"),
              "attended");
}

TEST_F(BookingsTest, WhatNamesNothingIsRefusedWithoutAnAuditRow) {
    book(booking("B1", "M1", "TRN-1", at(10), at(11)));
    const std::int64_t audits = audit_rows();
    struct Case {
        const char* command;
        Json arguments;
        const char* error;
    };
    // Statuses are matched exactly, so a capital letter or a leading space is refused. The new
    // bookings run 12–13, clear of B1's 10–11, so the refusal comes from the database's
    // constraints and not from the trainer check; its message reaches the caller unchanged.
    const Case cases[] = {
        {"delete_booking", {{"id", "NOPE"}}, "Booking not found"},
        {"update_booking_status", {{"id", "NOPE"}, {"status", "confirmed"}}, "Booking not found"},
        {"update_booking_status", {{"id", "B1"}, {"status", "Confirmed"}}, "Invalid status"},
        {"update_booking_status", {{"id", "B1"}, {"status", " confirmed"}}, "Invalid status"},
        {"add_booking", {{"booking", booking("B2", "GHOST", std::nullopt, at(12), at(13))}},
         "FOREIGN KEY constraint failed"},
        {"add_booking", {{"booking", booking("B2", "M1", "NO-TRAINER", at(12), at(13))}},
         "FOREIGN KEY constraint failed"},
        {"add_booking", {{"booking", booking("B1", "M2", std::nullopt, at(12), at(13))}},
         "UNIQUE constraint failed: bookings.id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.dump());
        // The cases are const, so the token is added to a copy.
        Json arguments = c.arguments;
        arguments["token"] = admin;
        EXPECT_EQ(app.error(c.command, arguments), c.error);
        EXPECT_EQ(audit_rows(), audits);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM bookings"), 1);
    EXPECT_EQ(status_of("B1"), "confirmed");

    {
        const ArabicInterface arabic;
        EXPECT_EQ(app.error("delete_booking", {{"token", admin}, {"id", "NOPE"}}), "الحجز مش موجود");
        // B1 still holds 10–11, so 10–12 clashes, while 12–12 fails on its end time.
        EXPECT_EQ(try_booking(booking("B2", "M2", "TRN-1", at(10), at(12))).error, "المدرب لديه حجز آخر في نفس الوقت");
        EXPECT_EQ(try_booking(booking("B2", "M2", "TRN-1", at(12), at(12))).error,
                  "وقت النهاية يجب أن يكون بعد وقت البداية");
    }
    app.ok("delete_booking", {{"token", admin}, {"id", "B1"}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM bookings"), 0);
    EXPECT_EQ(audit_rows("delete_booking"), 1);
}

// The bookings go in as LATE, PAST, EARLY, so an order by insertion would not pass. LATE is
// cancelled and is listed all the same.
TEST_F(BookingsTest, TheListRunsByStartAndLosesAMembersAppointmentsWithTheMember) {
    book(booking("LATE", "M1", "TRN-1", at(15), at(16), "cancelled"));
    book(booking("PAST", "M2", std::nullopt, at(-48), at(-47)));
    Json early = booking("EARLY", "M1", "TRN-1", at(8), at(9));
    early["recurringRule"] = "weekly";
    // A creation time sent by the caller is not kept; the list must show a later one than this 5.
    early["createdAt"] = 5;
    book(early);

    Json list = app.ok("get_bookings", {{"token", admin}});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["id"], "PAST");
    EXPECT_EQ(list[1]["id"], "EARLY");
    EXPECT_EQ(list[2]["id"], "LATE");
    EXPECT_EQ(list[1]["recurringRule"], "weekly");
    EXPECT_GT(list[1]["createdAt"].get<std::int64_t>(), 5);
    EXPECT_TRUE(list[0]["trainerId"].is_null());

    // Takes EARLY and LATE with it, both M1's, and leaves M2's PAST.
    app.ok("delete_member", {{"token", admin}, {"id", "M1"}});
    list = app.ok("get_bookings", {{"token", admin}});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["id"], "PAST");
}

TEST_F(BookingsTest, AScopedDeskBooksListsAndChangesOnlyItsOwnGender) {
    add_simple_member("F1", "female");
    book(booking("MEN", "M1", "TRN-1", at(10), at(11)));
    book(booking("WOMEN", "F1", "TRN-1", at(12), at(13)));
    // An appointment whose member row went missing while the keys were off.
    exec("PRAGMA foreign_keys = OFF");
    // Written straight into the table, since add_booking refuses an unknown member. The keys have
    // to be off for this insert, and they go back on so that later commands run under the usual
    // constraints.
    exec("INSERT INTO bookings (id, member_id, booking_type, start_time, end_time, status, created_at) "
         "VALUES ('ORPHAN', 'GONE', 'PT', ?1, ?2, 'confirmed', 1)",
         at(14), at(15));
    exec("PRAGMA foreign_keys = ON");

    const std::string men_desk = sign_in_with_keys(
        app, admin, {"booking:view", "booking:create", "booking:edit", "booking:delete"}, "male");
    std::vector<std::string> seen;
    for (const Json& b : app.ok("get_bookings", {{"token", men_desk}})) seen.push_back(b["id"]);
    // ORPHAN has no member row and so no gender to compare; it stays visible to the men's desk,
    // while WOMEN is left out.
    EXPECT_EQ(seen, (std::vector<std::string>{"MEN", "ORPHAN"}));
    EXPECT_EQ(app.ok("get_bookings", {{"token", admin}}).size(), 3u);

    const std::string refusal = "You're not allowed to see this member's data";
    const std::int64_t audits = audit_rows();
    // No trainer and a free hour, so only the member's gender can be the reason for the refusal.
    EXPECT_EQ(try_booking(booking("NEW", "F1", std::nullopt, at(16), at(17)), men_desk).error, refusal);
    EXPECT_EQ(app.error("update_booking_status", {{"token", men_desk}, {"id", "WOMEN"}, {"status", "attended"}}),
              refusal);
    EXPECT_EQ(app.error("delete_booking", {{"token", men_desk}, {"id", "WOMEN"}}), refusal);
    EXPECT_EQ(audit_rows(), audits);
    EXPECT_EQ(status_of("WOMEN"), "confirmed");
    EXPECT_EQ(count("SELECT COUNT(*) FROM bookings"), 3);

    // Their own members' appointments go through.
    EXPECT_TRUE(try_booking(booking("NEW", "M2", std::nullopt, at(16), at(17)), men_desk).ok);
    // MEN is changed before it is deleted, so one row serves for both commands.
    app.ok("update_booking_status", {{"token", men_desk}, {"id", "MEN"}, {"status", "attended"}});
    app.ok("delete_booking", {{"token", men_desk}, {"id", "MEN"}});
}

TEST_F(BookingsTest, EachCommandAsksForItsOwnPermission) {
    book(booking("B1", "M1", "TRN-1", at(10), at(11)));
    const std::string viewer = sign_in_with_keys(app, admin, {"booking:view"});
    EXPECT_EQ(app.ok("get_bookings", {{"token", viewer}}).size(), 1u);
    // The booking is valid in itself, with a known member, no trainer and a proper end time, so
    // the missing permission alone refuses it.
    EXPECT_EQ(try_booking(booking("B2", "M1", std::nullopt, at(12), at(13)), viewer).error,
              "PERMISSION_DENIED:booking:create");
    EXPECT_EQ(app.error("update_booking_status", {{"token", viewer}, {"id", "B1"}, {"status", "attended"}}),
              "PERMISSION_DENIED:booking:edit");
    EXPECT_EQ(app.error("delete_booking", {{"token", viewer}, {"id", "B1"}}), "PERMISSION_DENIED:booking:delete");
    // An account with no keys at all cannot even list.
    EXPECT_EQ(app.error("get_bookings", {{"token", sign_in_with_keys(app, admin, {})}}),
              "PERMISSION_DENIED:booking:view");
}

}  // namespace
}  // namespace zarvo::testing
