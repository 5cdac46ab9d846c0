// Group classes: spots, the waiting list and who moves up, weekly copies, the week window, what
// names nothing, and a desk that serves women only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "training/training_fixture.hpp"

namespace zarvo::testing {
namespace {

// Drives the class commands of a test application end to end and checks the replies, the listed
// classes and the stored rows. The fixture seeds five members before each test; a typical test
// then saves a class, fills it past its capacity, acts on one booking and reads back who holds a
// spot and who waits. Refusals go through the calls that hand back the whole reply, while steps
// expected to succeed go through app.ok. Queue order rests on created_at, so tests that compare
// places first give the bookings small fixed values. Later tests swap the token, the interface
// language or the number of programs on the database file.
constexpr const char* already_booked_text = "This member is already booked";
constexpr const char* class_not_found_text = "Class not found";
constexpr const char* enter_class_text = "Enter the class name and number of spots";
// Seven days of 86,400,000 ms each, the step expected between weekly copies.
constexpr std::int64_t week_ms = 604'800'000;
// The last millisecond of the year 9999 in UTC. It is the largest start a class may have, so
// adding 1 gives the first refused value.
constexpr std::int64_t max_start_ts = 253'402'300'799'999;

class ClassesTest : public TrainingFixture {
protected:
    void SetUp() override {
        // Each member's phone ends in its id, so a listed phone shows whose it is.
        for (const char* id : {"M1", "M2", "M3", "M4", "M5"}) {
            Json record = member_record(id, std::string("Member ") + id);
            // id[1] is the digit character, so M2 gets 01000000002. An id with two digits would
            // add just its first one, and M10 would then share a number with M1.
            record["phoneNumber"] = std::string("0100000000") + id[1];
            add_member(record);
        }
    }

    // Keys in extra replace the defaults or add to them, so a test names just the fields it is
    // about. Passing an id this way turns the save into an edit.
    static Json class_record(const std::string& title, std::int64_t capacity, Json extra = Json::object()) {
        Json record{{"title", title}, {"startTs", at(18)}, {"durationMin", 60}, {"capacity", capacity}};
        record.update(extra);
        return record;
    }
    // An empty token stands for the admin's, so this helper cannot be used to send an empty token.
    // The same holds for the other helpers with a token parameter.
    Reply try_save(const Json& record, const std::string& token = "") {
        return app.call("save_class", Json{{"token", token.empty() ? admin : token}, {"class", record}});
    }
    // Saves a new, unrepeated class and gives its id; titles are unique within a test.
    std::string add_class(const std::string& title, std::int64_t capacity, Json extra = Json::object()) {
        app.ok("save_class", {{"token", admin}, {"class", class_record(title, capacity, std::move(extra))}});
        // The reply of the save is not used; the id is found by title. Titles are stored trimmed,
        // so one with blanks at its ends would not be found here.
        return text("SELECT id FROM classes WHERE title = ?1", title);
    }

    Reply try_book(const std::string& class_id, const std::string& member_id, const std::string& token = "") {
        return app.call("book_class", Json{{"token", token.empty() ? admin : token},
                                           {"classId", class_id},
                                           {"memberId", member_id}});
    }
    Json book(const std::string& class_id, const std::string& member_id) {
        return app.ok("book_class", {{"token", admin}, {"classId", class_id}, {"memberId", member_id}});
    }
    // Gives the member who moved up into the freed spot, or null when nobody did.
    Json cancel(const std::string& class_id, const std::string& member_id) {
        return app.ok("cancel_class_booking", {{"token", admin}, {"classId", class_id}, {"memberId", member_id}});
    }
    void mark(const std::string& class_id, const std::string& member_id, bool attended) {
        app.ok("mark_class_attended",
               {{"token", admin}, {"classId", class_id}, {"memberId", member_id}, {"attended", attended}});
    }
    // Books members in the order given, each a millisecond after the last, long before "now":
    // the queue order then does not hang on two bookings landing in the same millisecond.
    void book_in_order(const std::string& class_id, const std::vector<std::string>& member_ids) {
        for (const std::string& member_id : member_ids) {
            book(class_id, member_id);
            // The value is the row count of the whole table, over all classes: three bookings in
            // one class get 1, 2 and 3, and a second class goes on from 4. This needs members with
            // no row in the class yet, because rebooking a cancelled one adds no row and would
            // repeat a number.
            exec("UPDATE class_bookings SET created_at = (SELECT COUNT(*) FROM class_bookings) "
                 "WHERE class_id = ?1 AND member_id = ?2",
                 class_id, member_id);
        }
    }

    Json classes(std::int64_t from, std::int64_t to, const std::string& token = "") {
        return app.ok("get_classes", {{"token", token.empty() ? admin : token}, {"from", from}, {"to", to}});
    }
    Json class_row(const std::string& class_id, const std::string& token = "") {
        // Valid starts lie between 0 and max_start_ts, so this window takes in all classes the
        // token may list.
        for (const Json& row : classes(0, std::numeric_limits<std::int64_t>::max(), token)) {
            if (row["id"] == class_id) return row;
        }
        // The failure is recorded without stopping the test, which goes on with an object that has
        // no lists.
        ADD_FAILURE() << "class " << class_id << " not listed";
        return Json::object();
    }
    static std::vector<std::string> member_ids(const Json& rows) {
        std::vector<std::string> ids;
        for (const Json& row : rows) ids.push_back(row["memberId"]);
        return ids;
    }
    // Attended members appear in this list beside booked ones, since both hold a spot.
    std::vector<std::string> holding(const std::string& class_id) { return member_ids(class_row(class_id)["booked"]); }
    std::vector<std::string> queue(const std::string& class_id) { return member_ids(class_row(class_id)["waitlist"]); }
    template <class... Values>
    std::string read_text(const std::string& sql, const Values&... values) {
        // The lock is taken before the statement exists and, as locals are destroyed in reverse
        // order, released after the statement is gone. A caller must not hold db_lock already,
        // because a std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement row = app.db().prepare(sql);
        row.bind_all(values...);
        // The marker keeps a missing row apart from a row whose text is empty, and tests compare
        // against it to show that nothing was written.
        return row.step() ? row.text(0) : std::string("<no row>");
    }
    std::string status_of(const std::string& class_id, const std::string& member_id) {
        return read_text("SELECT status FROM class_bookings WHERE class_id = ?1 AND member_id = ?2", class_id,
                         member_id);
    }
};

using Ids = std::vector<std::string>;

TEST_F(ClassesTest, AFullClassQueuesNewcomersAndCountsTheirPlace) {
    const std::string spin = add_class("Spin", 1);
    struct Step {
        const char* member;
        const char* status;
        // Position 0 means a held spot; places in the queue count from 1.
        std::int64_t position;
    };
    for (const Step& step : {Step{"M1", "booked", 0}, Step{"M2", "waitlist", 1}, Step{"M3", "waitlist", 2}}) {
        SCOPED_TRACE(step.member);
        EXPECT_EQ(book(spin, step.member), (Json{{"status", step.status}, {"position", step.position}}));
    }

    // Attended spots count against the class as booked ones do.
    const std::string yoga = add_class("Yoga", 2);
    book_in_order(yoga, {"M1", "M2"});
    // One attended and one booked member fill both spots, so M3 has to wait at place 1. Were
    // attended rows left out of the count, M3 would be booked.
    mark(yoga, "M1", true);
    EXPECT_EQ(book(yoga, "M3"), (Json{{"status", "waitlist"}, {"position", 1}}));
    EXPECT_EQ(book(yoga, "M4"), (Json{{"status", "waitlist"}, {"position", 2}}));
}

TEST_F(ClassesTest, AMemberHoldsOneRowPerClassWhateverItsStatus) {
    const std::string spin = add_class("Spin", 1);
    book_in_order(spin, {"M1", "M2", "M3"});
    mark(spin, "M1", true);
    cancel(spin, "M3");
    // Read after the cancellation and before the rebooking, so the later comparison shows whether
    // the same row came back.
    const std::string m3_row = text("SELECT id FROM class_bookings WHERE member_id = ?1", "M3");

    struct Case {
        const char* member;
        const char* stored_status;
        const char* error;
    };
    // The two refusals leave the queue as it was. M3 then joins behind M2, which is why place 2 is
    // expected.
    for (const Case& c : {Case{"M1", "attended", already_booked_text}, Case{"M2", "waitlist", already_booked_text},
                          Case{"M3", "cancelled", nullptr}}) {
        SCOPED_TRACE(c.stored_status);
        const Reply reply = try_book(spin, c.member);
        if (c.error) {
            EXPECT_EQ(reply.error, c.error);
            EXPECT_EQ(status_of(spin, c.member), c.stored_status);
        } else {
            EXPECT_EQ(reply.value, (Json{{"status", "waitlist"}, {"position", 2}})) << reply.error;
        }
    }
    // The revived row is the old one, now at the back of the queue.
    EXPECT_EQ(text("SELECT id FROM class_bookings WHERE member_id = ?1", "M3"), m3_row);
    // The id check above reads a single row and could miss a second one; the count rules that out.
    EXPECT_EQ(count("SELECT COUNT(*) FROM class_bookings WHERE member_id = ?1", "M3"), 1);
    EXPECT_EQ(queue(spin), (Ids{"M2", "M3"}));
}

// M2 joined with created_at 2, ahead of M3 with 3 and M4 with 4. If rebooking kept that time, M2
// would return to the front; ending up last shows that the row gets a new one.
TEST_F(ClassesTest, ARevivedBookingGoesBehindEveryoneAlreadyWaiting) {
    const std::string spin = add_class("Spin", 1);
    book_in_order(spin, {"M1", "M2", "M3", "M4"});
    cancel(spin, "M2");
    book(spin, "M2");
    EXPECT_EQ(queue(spin), (Ids{"M3", "M4", "M2"}));
}

TEST_F(ClassesTest, AFreedSpotGoesToTheLongestWaitingMember) {
    const std::string spin = add_class("Spin", 1);
    book_in_order(spin, {"M1", "M2", "M3"});
    // Taken before the promotion, so the comparison below shows that moving up changes the status
    // and keeps the time of joining.
    const std::int64_t m2_joined = count("SELECT created_at FROM class_bookings WHERE member_id = ?1", "M2");

    const Json promoted = cancel(spin, "M1");
    EXPECT_EQ(promoted, (Json{{"memberId", "M2"},
                              {"name", "Member M2"},
                              {"phone", "01000000002"},
                              {"status", "booked"},
                              {"createdAt", m2_joined}}));
    EXPECT_EQ(holding(spin), (Ids{"M2"}));
    EXPECT_EQ(queue(spin), (Ids{"M3"}));
    EXPECT_EQ(status_of(spin, "M1"), "cancelled");
}

TEST_F(ClassesTest, OnlyAFreedSpotMovesTheQueue) {
    struct Case {
        const char* story;
        const char* cancelled_member;  // of: M1 attended, M2 booked (capacity 2), M3 and M4 waiting
        // Null when the cancellation moves nobody up.
        Json promoted;
        Ids holding;
        Ids queue;
    };
    // Capacity 2 is full with M1 and M2. Losing either one, attended or booked, brings in M3, the
    // first in line. Losing the waiting M3 just shortens the queue, and cancelling for M5, who has
    // no row, succeeds and changes nothing.
    const Case cases[] = {
        {"an attended member leaves", "M1", "M3", Ids{"M2", "M3"}, Ids{"M4"}},
        {"a booked member leaves", "M2", "M3", Ids{"M1", "M3"}, Ids{"M4"}},
        {"a waiting member leaves", "M3", nullptr, Ids{"M1", "M2"}, Ids{"M4"}},
        {"a member without a row", "M5", nullptr, Ids{"M1", "M2"}, Ids{"M3", "M4"}},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        // Classes of earlier rounds stay in the table, so the round number keeps titles unique for
        // the lookup in add_class. The same members can book again because the limit of one row
        // applies per class.
        const std::string id = add_class("Class " + std::to_string(++round), 2);
        book_in_order(id, {"M1", "M2", "M3", "M4"});
        mark(id, "M1", true);
        const Json promoted = cancel(id, c.cancelled_member);
        if (c.promoted.is_null()) {
            EXPECT_TRUE(promoted.is_null()) << promoted;
        } else {
            EXPECT_EQ(promoted["memberId"], c.promoted);
        }
        EXPECT_EQ(holding(id), c.holding);
        EXPECT_EQ(queue(id), c.queue);
    }
}

TEST_F(ClassesTest, ANewcomerWaitsBehindTheQueueEvenWithASpotFree) {
    // A free spot beside a waiting member, as bookings made before the queue was honoured
    // can have left it.
    const std::string spin = add_class("Spin", 1);
    book_in_order(spin, {"M1", "M2"});
    // Written straight to the table because saving the larger capacity through save_class would
    // move M2 up and leave no free spot to test.
    exec("UPDATE classes SET capacity = 2 WHERE id = ?1", spin);

    // One of two spots is taken, yet M3 gets place 2 behind M2. Booking a newcomer does not move
    // M2 up either, as the queue below shows.
    EXPECT_EQ(book(spin, "M3"), (Json{{"status", "waitlist"}, {"position", 2}}));
    EXPECT_EQ(queue(spin), (Ids{"M2", "M3"}));
}

TEST_F(ClassesTest, EditingTheCapacityMovesTheQueueOnlyWhenSpotsOpen) {
    const std::string spin = add_class("Spin", 1);
    book_in_order(spin, {"M1", "M2", "M3", "M4"});

    // Going from 1 to 3 opens two spots, so the first two in line, M2 and M3, move up in a single
    // save.
    app.ok("save_class", {{"token", admin}, {"class", class_record("Spin", 3, {{"id", spin}})}});
    EXPECT_EQ(holding(spin), (Ids{"M1", "M2", "M3"}));
    EXPECT_EQ(queue(spin), (Ids{"M4"}));

    // Down to one: nobody is sent back, and the next cancellation frees no spot below the limit.
    app.ok("save_class", {{"token", admin}, {"class", class_record("Spin", 1, {{"id", spin}})}});
    EXPECT_EQ(holding(spin), (Ids{"M1", "M2", "M3"}));
    // Three members hold spots against a limit of 1. After M1 leaves there are still two, so M4
    // stays in the queue and M5 lands at place 2.
    EXPECT_TRUE(cancel(spin, "M1").is_null());
    EXPECT_EQ(queue(spin), (Ids{"M4"}));
    EXPECT_EQ(book(spin, "M5"), (Json{{"status", "waitlist"}, {"position", 2}}));
}

TEST_F(ClassesTest, ANewClassIsCopiedWeeklyUpToTwelveWeeksAhead) {
    struct Case {
        std::int64_t repeat_weeks;
        std::int64_t rows;
    };
    // The rows are the class itself plus its copies: 20 is cut to 12 and gives 13, 3 gives 4, and
    // a negative count is treated like 0 and gives 1.
    for (const Case& c : {Case{20, 13}, Case{12, 13}, Case{3, 4}, Case{0, 1}, Case{-3, 1}}) {
        SCOPED_TRACE(c.repeat_weeks);
        // The rounds share one title and start, so leftovers from the round before would spoil the
        // row count and the weekly spacing.
        exec("DELETE FROM classes");
        app.ok("save_class", {{"token", admin}, {"class", class_record("Spin", 8, {{"repeatWeeks", c.repeat_weeks}})}});
        const Json listed = classes(0, std::numeric_limits<std::int64_t>::max());
        ASSERT_EQ(static_cast<std::int64_t>(listed.size()), c.rows);
        for (std::size_t week = 0; week < listed.size(); ++week) {
            // The list comes back ordered by start, so the index is also the number of weeks after
            // the first class: entry 2 starts at(18) plus 1,209,600,000 ms.
            EXPECT_EQ(listed[week]["startTs"], at(18) + static_cast<std::int64_t>(week) * week_ms);
        }
        EXPECT_EQ(count("SELECT COUNT(DISTINCT id) FROM classes"), c.rows);
    }

    // The copies are classes of their own: an edit reaches one week only.
    exec("DELETE FROM classes");
    app.ok("save_class", {{"token", admin}, {"class", class_record("Spin", 8, {{"repeatWeeks", 2}})}});
    const std::string week_one = read_text("SELECT id FROM classes ORDER BY start_ts LIMIT 1");
    // This record changes title, capacity and start together, so a change that leaked into the
    // other weeks would lower the count of 2 checked next.
    app.ok("save_class", {{"token", admin},
                          {"class", class_record("Spin late", 4, {{"id", week_one}, {"startTs", at(20)}})}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM classes WHERE title = 'Spin' AND capacity = 8"), 2);
    EXPECT_EQ(read_text("SELECT title || ' ' || capacity || ' ' || start_ts FROM classes WHERE id = ?1", week_one),
              "Spin late 4 " + std::to_string(at(20)));
}

TEST_F(ClassesTest, TheClassEditorsValuesAreCheckedAndEvenedOut) {
    struct Case {
        const char* story;
        Json changes;
        // A null error means the save is expected to succeed. Rows then give a duration or price
        // just where it differs from the defaults.
        const char* error = nullptr;
        std::int64_t duration = 60;
        std::int64_t price = 0;
    };
    // Short durations are raised to 15 and negative prices to 0, while a price over
    // 1,000,000,000,000 or a start out of range is refused. Both ends of each range are tried
    // beside their first refused neighbour. A no-break space counts as blank in a title, and with
    // both capacity and start wrong, the capacity message wins.
    const Case cases[] = {
        {"five minutes become fifteen", {{"durationMin", 5}}, nullptr, 15},
        {"fifteen minutes stay", {{"durationMin", 15}}, nullptr, 15},
        {"a negative price is free", {{"price", -10}}, nullptr, 60, 0},
        {"the largest price", {{"price", 1'000'000'000'000}}, nullptr, 60, 1'000'000'000'000},
        {"a price past the bound", {{"price", 1'000'000'000'001}}, "Invalid amount"},
        {"the first instant", {{"startTs", 0}}},
        {"the last instant", {{"startTs", max_start_ts}}},
        {"a second before 1970", {{"startTs", -1000}}, "Invalid class time"},
        {"past the year 9999", {{"startTs", max_start_ts + 1}}, "Invalid class time"},
        {"the far end of a 64-bit time", {{"startTs", std::numeric_limits<std::int64_t>::max()}}, "Invalid class time"},
        {"no spots", {{"capacity", 0}}, enter_class_text},
        {"a title of blanks", {{"title", " \t\u00a0 "}}, enter_class_text},
        {"no spots checked before the time", {{"capacity", -1}, {"startTs", -1}}, enter_class_text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        exec("DELETE FROM classes");
        // The padded title is part of the test: unless a case replaces it, it must be stored as
        // Spin.
        const Reply reply = try_save(class_record("  Spin  ", 10, c.changes));
        if (c.error) {
            EXPECT_EQ(reply.error, c.error);
            // A refused save must leave no row behind.
            EXPECT_EQ(count("SELECT COUNT(*) FROM classes"), 0);
            continue;
        }
        ASSERT_TRUE(reply.ok) << reply.error;
        // The table was emptied and one unrepeated class saved, so these queries need no condition
        // to find it.
        EXPECT_EQ(count("SELECT duration_min FROM classes"), c.duration);
        EXPECT_EQ(count("SELECT price FROM classes"), c.price);
        EXPECT_EQ(read_text("SELECT title FROM classes"), "Spin");
    }
}

TEST_F(ClassesTest, TheClassInputComesAsAnObjectOrANineValueArray) {
    add_trainer("TRN-1", "Omar");
    struct Case {
        const char* story;
        Json record;
        const char* error = nullptr;
    };
    // The array order is id, title, trainer, start, duration, capacity, price, note and repeat.
    // Null and an empty string both serve as the id of a new class. The repeat may be left off, so
    // eight values pass, while seven and ten are refused with different messages.
    const Case cases[] = {
        {"nine values", Json::array({nullptr, "Spin", "TRN-1", at(18), 45, 12, 100, "Bring water", 1})},
        {"without the repeat", Json::array({"", "Spin", "TRN-1", at(18), 45, 12, 100, "Bring water"})},
        {"ending before the note",
         Json::array({nullptr, "Spin", "TRN-1", at(18), 45, 12, 100}),
         "invalid args `class` for command `save_class`: invalid length 7, expected struct ClassInput with 9 "
         "elements"},
        {"ten values",
         Json::array({nullptr, "Spin", "TRN-1", at(18), 45, 12, 100, "Bring water", 1, 1}),
         "invalid args `class` for command `save_class`: invalid length 10, expected fewer elements in array"},
        {"an object without a capacity",
         Json{{"title", "Spin"}, {"startTs", at(18)}, {"durationMin", 45}},
         "invalid args `class` for command `save_class`: missing field `capacity`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.story);
        exec("DELETE FROM classes");
        const Reply reply = try_save(c.record);
        if (c.error) {
            EXPECT_EQ(reply.error, c.error);
            continue;
        }
        ASSERT_TRUE(reply.ok) << reply.error;
        const Json listed = classes(0, std::numeric_limits<std::int64_t>::max());
        // Stops the test here, since the next step reads the first element.
        ASSERT_FALSE(listed.empty());
        // A repeat of 1 stores two classes a week apart. The list is ordered by start, so the
        // first entry is the one with the given time in both accepted cases.
        Json first = listed[0];
        // The id is generated on saving and cannot be known in advance; the remaining fields must
        // match exactly.
        first.erase("id");
        EXPECT_EQ(first, (Json{{"title", "Spin"},
                               {"trainerId", "TRN-1"},
                               {"trainerName", "Omar"},
                               {"startTs", at(18)},
                               {"durationMin", 45},
                               {"capacity", 12},
                               {"price", 100},
                               {"note", "Bring water"},
                               {"booked", Json::array()},
                               {"waitlist", Json::array()}}));
    }
}

TEST_F(ClassesTest, TheWindowHoldsItsFirstInstantButNotItsLast) {
    // The classes are saved out of time order, so the expected titles also check the sorting:
    // 8:00, 9:00, then 12:00. The ones at 20:00 and 7:59 fall outside.
    add_class("At from", 5, {{"startTs", at(8)}});
    add_class("Inside", 5, {{"startTs", at(12)}});
    add_class("At to", 5, {{"startTs", at(20)}});
    add_class("Before", 5, {{"startTs", at(7, 59)}});
    // No trainer has this id. The save is accepted and the class must still be listed.
    add_class("Trainer gone", 5, {{"startTs", at(9)}, {"trainerId", "TRN-GONE"}});

    std::vector<std::string> titles;
    for (const Json& row : classes(at(8), at(20))) titles.push_back(row["title"]);
    EXPECT_EQ(titles, (Ids{"At from", "Trainer gone", "Inside"}));
    // A reversed window and one of zero length give an empty list, not an error.
    EXPECT_TRUE(classes(at(20), at(8)).empty());
    EXPECT_TRUE(classes(at(12), at(12)).empty());

    // Narrowed to one hour so that the class at 9:00 is the sole result.
    const Json gone = classes(at(9), at(10))[0];
    EXPECT_EQ(gone["trainerId"], "TRN-GONE");
    EXPECT_TRUE(gone["trainerName"].is_null());
    EXPECT_TRUE(gone["note"].is_null());
}

TEST_F(ClassesTest, ABookingOfADeletedMemberKeepsItsPlaceWithoutAName) {
    const std::string spin = add_class("Spin", 1);
    book_in_order(spin, {"M1", "M2"});
    // Deleting straight from the table leaves the booking row in place. That row still fills the
    // single spot, so M2 stays on the waiting list.
    exec("DELETE FROM members WHERE id = 'M1'");
    const Json row = class_row(spin);
    EXPECT_EQ(row["booked"][0]["name"], "—");
    // The phone is an empty string, not null, so a reader of the list gets text either way.
    EXPECT_EQ(row["booked"][0]["phone"], "");
    EXPECT_EQ(row["waitlist"][0]["name"], "Member M2");
}

TEST_F(ClassesTest, AttendanceIsMarkedOnlyOnAHeldSpot) {
    const std::string spin = add_class("Spin", 1);
    book_in_order(spin, {"M1", "M2", "M3"});
    cancel(spin, "M3");
    struct Case {
        const char* member;
        bool attended;
        const char* status_after;
    };
    // The cases run in order on the same class and build on each other: M1 is marked twice to show
    // that repeating is harmless, then set back to booked. For a waiting, cancelled or absent
    // member the command succeeds and changes nothing.
    for (const Case& c : {Case{"M1", true, "attended"}, Case{"M1", true, "attended"}, Case{"M1", false, "booked"},
                          Case{"M2", true, "waitlist"}, Case{"M3", true, "cancelled"}, Case{"M4", true, "<no row>"}}) {
        SCOPED_TRACE(std::string(c.member) + (c.attended ? " came" : " did not come"));
        mark(spin, c.member, c.attended);
        EXPECT_EQ(status_of(spin, c.member), c.status_after);
    }
    // Marking a class booking writes nothing to the attendance log.
    EXPECT_EQ(count("SELECT COUNT(*) FROM attendance_logs"), 0);
}

TEST_F(ClassesTest, DeletingAClassTakesEveryBookingWithItAndNothingElse) {
    const std::string spin = add_class("Spin", 1);
    const std::string yoga = add_class("Yoga", 1);
    book_in_order(spin, {"M1", "M2", "M3"});
    // Leaves a booked, a waiting and a cancelled row, so the deletion is tried on three statuses.
    // M1 also books the other class, which shows that rows are removed by class and not by member.
    cancel(spin, "M3");
    book(yoga, "M1");

    app.ok("delete_class", {{"token", admin}, {"id", spin}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM classes WHERE id = ?1", spin), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM class_bookings WHERE class_id = ?1", spin), 0);
    EXPECT_EQ(holding(yoga), (Ids{"M1"}));
}

TEST_F(ClassesTest, AnIdThatNamesNoClassFailsAndWritesNothing) {
    const std::string spin = add_class("Spin", 1);
    book(spin, "M1");
    // Counted after the setup, whose own commands may write audit rows.
    const std::int64_t audits = audit_rows();
    const auto state_of_classes = [&] {
        // Packs two counts into one number: one class with one booking gives 101. They stay apart
        // as long as there are fewer than 100 bookings.
        return count("SELECT COUNT(*) FROM classes") * 100 + count("SELECT COUNT(*) FROM class_bookings");
    };
    const std::int64_t before = state_of_classes();

    // Elements of a braced list are evaluated in order, so the commands run from top to bottom
    // before any reply is checked.
    const Reply replies[] = {
        try_save(class_record("Ghost", 3, {{"id", "NO-SUCH-CLASS"}})),
        app.call("delete_class", Json{{"token", admin}, {"id", "NO-SUCH-CLASS"}}),
        try_book("NO-SUCH-CLASS", "M2"),
        app.call("cancel_class_booking", Json{{"token", admin}, {"classId", "NO-SUCH-CLASS"}, {"memberId", "M1"}}),
        app.call("mark_class_attended",
                 Json{{"token", admin}, {"classId", "NO-SUCH-CLASS"}, {"memberId", "M1"}, {"attended", true}}),
    };
    for (const Reply& reply : replies) EXPECT_EQ(reply.error, class_not_found_text);
    EXPECT_EQ(state_of_classes(), before);
    EXPECT_EQ(audit_rows(), audits);

    // Messages are expected in Arabic from here to the end of the test, so the English comparisons
    // have to come before this object.
    ArabicInterface arabic;
    EXPECT_EQ(try_book("NO-SUCH-CLASS", "M2").error, "الحصة مش موجودة");
    EXPECT_EQ(try_book(spin, "M1").error, "العضو ده محجوز بالفعل");
    EXPECT_EQ(try_save(class_record("Spin", 0)).error, "اكتب اسم الحصة وعدد الأماكن");
    EXPECT_EQ(try_save(class_record("Spin", 1, {{"startTs", -1}})).error, "ميعاد الحصة مش صحيح");
    EXPECT_EQ(try_save(class_record("Spin", 1, {{"price", 2'000'000'000'000}})).error, "المبلغ غير صحيح");
}

TEST_F(ClassesTest, EachCommandAsksForItsOwnPermission) {
    const std::string spin = add_class("Spin", 1);
    const std::string viewer = sign_in_with_keys(app, admin, {"classes:view"});
    // Holds edit alone. The checks below show that edit does not bring view, create or delete with
    // it.
    const std::string editor = sign_in_with_keys(app, admin, {"classes:edit"});
    const Json by_viewer{{"token", viewer}, {"classId", spin}, {"memberId", "M1"}};

    EXPECT_EQ(app.error("get_classes", {{"token", editor}, {"from", 0}, {"to", 1}}), "PERMISSION_DENIED:classes:view");
    EXPECT_EQ(try_save(class_record("Spin 2", 1), editor).error, "PERMISSION_DENIED:classes:create");
    EXPECT_EQ(app.error("delete_class", {{"token", editor}, {"id", spin}}), "PERMISSION_DENIED:classes:delete");
    // The message names just classes:create, although edit would be accepted too.
    EXPECT_EQ(app.error("book_class", by_viewer), "PERMISSION_DENIED:classes:create");
    EXPECT_EQ(app.error("cancel_class_booking", by_viewer), "PERMISSION_DENIED:classes:create");
    Json mark_by_viewer = by_viewer;
    mark_by_viewer["attended"] = true;
    EXPECT_EQ(app.error("mark_class_attended", mark_by_viewer), "PERMISSION_DENIED:classes:create");

    // Either of create and edit is enough to work the bookings.
    EXPECT_EQ(try_book(spin, "M1", editor).value["status"], "booked");
    app.ok("mark_class_attended", {{"token", editor}, {"classId", spin}, {"memberId", "M1"}, {"attended", true}});
    app.ok("cancel_class_booking", {{"token", editor}, {"classId", spin}, {"memberId", "M1"}});
}

TEST_F(ClassesTest, AWomensDeskWorksOnlyWomensBookingsButSeesEveryPlace) {
    Json record = member_record("F1", "Mona Adel", "female");
    record["phoneNumber"] = "01000000009";
    add_member(record);
    const std::string desk = sign_in_with_keys(
        app, admin, {"classes:view", "classes:create", "classes:edit", "classes:delete"}, "female");
    const std::string spin = add_class("Spin", 1);
    // The admin does the booking, as the desk could not book the men. F1, M1 and M2 get the times
    // 1, 2 and 3 that the expected rows below contain.
    book_in_order(spin, {"F1", "M1", "M2"});

    // The men keep their places in the lists, nameless and without a phone.
    const Json row = class_row(spin, desk);
    EXPECT_EQ(row["booked"], (Json::array({Json{{"memberId", "F1"},
                                                {"name", "Mona Adel"},
                                                {"phone", "01000000009"},
                                                {"status", "booked"},
                                                {"createdAt", 1}}})));
    // The ids stay visible and the order is kept, so the desk can still see how long the queue is.
    EXPECT_EQ(member_ids(row["waitlist"]), (Ids{"M1", "M2"}));
    for (const Json& waiting : row["waitlist"]) {
        EXPECT_EQ(waiting["name"], "—");
        EXPECT_EQ(waiting["phone"], "");
    }

    const std::string refusal = "You're not allowed to see this member's data";
    EXPECT_EQ(try_book(spin, "M3", desk).error, refusal);
    EXPECT_EQ(app.error("cancel_class_booking", {{"token", desk}, {"classId", spin}, {"memberId", "M1"}}), refusal);
    EXPECT_EQ(app.error("mark_class_attended",
                        {{"token", desk}, {"classId", spin}, {"memberId", "M1"}, {"attended", true}}),
              refusal);
    // The refusals must come before any write: M3 gained no row, and M1 was neither cancelled nor
    // marked.
    EXPECT_EQ(status_of(spin, "M3"), "<no row>");
    EXPECT_EQ(status_of(spin, "M1"), "waitlist");

    // Her own member leaving moves a man up: the desk learns a place was filled, not by whom.
    const Json promoted =
        app.ok("cancel_class_booking", {{"token", desk}, {"classId", spin}, {"memberId", "F1"}});
    EXPECT_EQ(promoted, (Json{{"memberId", "M1"}, {"name", "—"}, {"phone", ""}, {"status", "booked"}, {"createdAt", 2}}));
    // M1 now holds the spot and M2 is first in line, so F1 comes back at place 2.
    EXPECT_EQ(try_book(spin, "F1", desk).value, (Json{{"status", "waitlist"}, {"position", 2}}));
    EXPECT_EQ(holding(spin), (Ids{"M1"}));
}

// Two copies of the program on one file, five members taking one last spot at the same moment
// from both: one gets the spot, the others wait in line behind it.
TEST_F(ClassesTest, TwoProgramsOnOneFileGiveTheLastSpotToOneMember) {
    // A second program opened on the same database file. A lock inside one program cannot order
    // the calls of the other, so the last spot has to be guarded through the file they share.
    TestApp other(app.state().db_path);
    const char* const members[] = {"M1", "M2", "M3", "M4", "M5"};
    // How the threads interleave differs from run to run, so several rounds give a clash more
    // chances to show.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const std::string spin = add_class("Spin " + std::to_string(round), 1);
        // Sized in advance so that each thread writes its own element; growing the vector while
        // threads run would move the elements under them.
        std::vector<Reply> replies(std::size(members));
        std::vector<std::thread> desks;
        for (std::size_t i = 0; i < std::size(members); ++i) {
            const Json arguments{{"token", admin}, {"classId", spin}, {"memberId", members[i]}};
            // M1, M3 and M5 go through the first program, M2 and M4 through the second, which must
            // also accept the admin token.
            TestApp& program = i % 2 == 0 ? app : other;
            // The index and arguments are copied because they end with the loop step, before the
            // thread may have run. The replies and the program outlive the threads and are held by
            // reference.
            desks.emplace_back([&replies, &program, arguments, i] { replies[i] = program.call("book_class", arguments); });
        }
        // All threads must finish before the replies are read. It also has to come before the
        // assertions that can leave the test, since destroying a thread that was not joined ends
        // the process.
        for (std::thread& desk : desks) desk.join();
        int booked = 0;
        std::vector<std::int64_t> places;
        for (const Reply& reply : replies) {
            ASSERT_TRUE(reply.ok) << reply.error;
            if (reply.value["status"] == "booked") ++booked;
            else places.push_back(reply.value["position"]);
        }
        EXPECT_EQ(booked, 1);
        // Which member gets which place depends on timing. Sorted, the places must be exactly 1 to
        // 4, so two members given the same place or a gap in the line would fail.
        std::sort(places.begin(), places.end());
        EXPECT_EQ(places, (std::vector<std::int64_t>{1, 2, 3, 4}));
        // Checks the stored rows as well as the replies, in case two rows were booked while the
        // replies looked right.
        EXPECT_EQ(count("SELECT COUNT(*) FROM class_bookings WHERE class_id = ?1 AND status = 'booked'", spin), 1);
    }
}

}  // namespace
}  // namespace zarvo::testing
