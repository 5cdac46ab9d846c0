// The send log: a batch of messages logged at one instant and as a whole, the log newest first
// within its limit and the caller's gender scope, and today's messaged members by the page's clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "members/member_fixture.hpp"
#include "system/dates.hpp"

namespace zarvo::testing {
namespace {

// Batches go in through log_messages and are read back through get_message_logs and
// get_messaged_today, with row counts showing whether a refused batch left anything behind. Where
// a test needs its own timestamps it writes the rows by SQL instead of sending them. An empty
// token in the helpers stands for the signed-in manager.
class MessageLogTest : public MemberFixture {
protected:
    static Json entry(const std::string& member_id, const std::string& body) {
        return Json{{"memberId", member_id}, {"memberName", "Member " + member_id}, {"phone", "0100 000 0000"},
                    {"templateTitle", "Renewal"}, {"body", body}};
    }

    // Returns the whole Reply, not just its value, so the same helper serves accepted and refused
    // batches.
    Reply log(const Json& entries, const std::string& token = "") {
        return app.call("log_messages", Json{{"token", token.empty() ? admin : token}, {"entries", entries}});
    }

    // Takes the extra arguments by value and adds the token to that copy, so callers pass only
    // what differs, such as a limit.
    Json logs(Json extra = Json::object(), const std::string& token = "") {
        extra["token"] = token.empty() ? admin : token;
        return app.ok("get_message_logs", extra);
    }

    std::set<std::string> messaged_today(std::int64_t tz_offset) {
        const Json ids = app.ok("get_messaged_today", {{"token", admin}, {"tzOffset", tz_offset}});
        std::set<std::string> unique(ids.begin(), ids.end());
        // The set would hide a member listed twice, so its size is compared with that of the raw
        // list.
        EXPECT_EQ(unique.size(), ids.size()) << "each member once";
        return unique;
    }

    // A row written as if logged at `at`, by the signed-in manager.
    void logged_at(const std::string& member_id, std::int64_t at) {
        // Goes round log_messages, which gives the caller no say over created_at.
        exec("INSERT INTO message_logs (member_id, member_name, body, user_id, created_at) VALUES (?1, ?2, 'Hi', ?3, ?4)",
             member_id, "Member " + member_id, user_id_of(app, admin), at);
    }
};

TEST_F(MessageLogTest, ABatchIsLoggedAtOneInstantAndListedNewestFirst) {
    // An empty batch is accepted and writes no row.
    EXPECT_EQ(log(Json::array()).value, Json(nullptr));
    EXPECT_EQ(count("SELECT COUNT(*) FROM message_logs"), 0);

    const std::int64_t before = now_ms();
    const Reply reply = log(Json::array({entry("m-1", "first"), entry("m-2", "second"), entry("m-1", "third")}));
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, Json(nullptr));
    // An entry needs only its body. The member, phone and template title it leaves out come back
    // as null below.
    ASSERT_TRUE(log(Json::array({Json{{"body", "a free text"}}})).ok);

    const Json rows = logs();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["body"], "a free text");  // the later call comes first
    EXPECT_EQ(rows[0]["memberId"], nullptr);
    EXPECT_EQ(rows[0]["memberName"], nullptr);
    EXPECT_EQ(rows[0]["phone"], nullptr);
    EXPECT_EQ(rows[0]["templateTitle"], nullptr);
    // Rows 1 to 3 are the batch. Its instant is read from the first of them and the other two must
    // match it exactly.
    const std::int64_t batch_instant = rows[1]["createdAt"];
    EXPECT_GE(batch_instant, before);
    std::set<std::string> bodies;
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(rows[i]["createdAt"], batch_instant);
        EXPECT_EQ(rows[i]["userName"], "Club Manager");
        EXPECT_EQ(rows[i]["phone"], "0100 000 0000");
        EXPECT_EQ(rows[i]["templateTitle"], "Renewal");
        bodies.insert(rows[i]["body"].get<std::string>());
    }
    // Bodies are compared as a set because rows sharing one instant have no order that this test
    // relies on.
    EXPECT_EQ(bodies, (std::set<std::string>{"first", "second", "third"}));
    EXPECT_EQ(rows[0].size(), 8u);

    // The member messaged twice is listed once; the entry without a member never.
    EXPECT_EQ(messaged_today(120), (std::set<std::string>{"m-1", "m-2"}));
}

TEST_F(MessageLogTest, ABatchIsLoggedWholeOrNotAtAll) {
    // The trigger refuses the middle entry, when the first has already been inserted. A count of
    // zero afterwards therefore shows that the first was rolled back too.
    exec("CREATE TRIGGER refuse_second BEFORE INSERT ON message_logs WHEN NEW.body = 'second' "
         "BEGIN SELECT RAISE(ABORT, 'log refused'); END");
    EXPECT_EQ(log(Json::array({entry("m-1", "first"), entry("m-2", "second"), entry("m-3", "third")})).error,
              "log refused");
    EXPECT_EQ(count("SELECT COUNT(*) FROM message_logs"), 0);
    // The connection is left usable: the next batch goes in.
    ASSERT_TRUE(log(Json::array({entry("m-1", "first")})).ok);
    EXPECT_EQ(count("SELECT COUNT(*) FROM message_logs"), 1);
}

TEST_F(MessageLogTest, MalformedBatchesAndMissingPermissionsAreRefusedBeforeAnythingIsWritten) {
    // The second entry has no body. The whole batch is refused as invalid arguments, even though
    // the first entry is good.
    EXPECT_TRUE(log(Json::array({entry("m-1", "fine"), Json{{"memberId", "m-2"}}}))
                    .error.starts_with("invalid args `entries` for command `log_messages`"));
    // A member id must be text; a number is refused, not converted.
    EXPECT_TRUE(log(Json::array({Json{{"memberId", 7}, {"body", "x"}}})).error.starts_with("invalid args `entries`"));
    EXPECT_TRUE(app.error("get_messaged_today", {{"token", admin}}).starts_with("invalid args `tzOffset`"));

    // Viewing and sending are separate rights: each of these two users holds one key and is
    // refused what the other may do.
    const std::string viewer = sign_in_with_keys(app, admin, {"messages:view"});
    EXPECT_EQ(log(Json::array({entry("m-1", "x")}), viewer).error, "PERMISSION_DENIED:messages:create");
    const std::string sender = sign_in_with_keys(app, admin, {"messages:create"});
    EXPECT_EQ(app.error("get_message_logs", {{"token", sender}}), "PERMISSION_DENIED:messages:view");
    EXPECT_EQ(app.error("get_messaged_today", {{"token", sender}, {"tzOffset", 0}}), "PERMISSION_DENIED:messages:view");
    // One count at the end covers every refused batch above.
    EXPECT_EQ(count("SELECT COUNT(*) FROM message_logs"), 0);
}

// Rows are placed around the start of the page's local day, worked out from the real clock.
TEST_F(MessageLogTest, TodayBeginsAtTheClientsLocalMidnight) {
    const std::int64_t minute = ms_per_minute;
    // Offsets are minutes ahead of UTC. The set covers east, west, UTC itself and 1440, a full
    // day, which is still accepted.
    for (const std::int64_t offset : {std::int64_t{120}, std::int64_t{-300}, std::int64_t{0}, std::int64_t{1440}}) {
        SCOPED_TRACE(offset);
        exec("DELETE FROM message_logs");
        const std::int64_t now = now_ms();
        const std::int64_t local = now + offset * minute;
        // Rounds the local time down to its day and shifts back to UTC. With offset 120 and 23:30
        // UTC, local time is 01:30, so 90 minutes come off and midnight is 22:00 UTC.
        const std::int64_t midnight = (local - local % ms_per_day) - offset * minute;
        // Within the first 15 minutes of the local day this row lies ahead of the clock, and it
        // must be counted all the same.
        logged_at("just-after", midnight + 15 * minute);
        logged_at("at-midnight", midnight);
        // One millisecond before midnight is already yesterday, while midnight itself belongs to
        // today.
        logged_at("just-before", midnight - 1);
        logged_at("yesterday", midnight - ms_per_day + minute);
        // The day cannot have turned between the rows and the question, unless it is midnight now.
        if (now_ms() - midnight >= ms_per_day) GTEST_SKIP() << "the local day turned during the test";
        EXPECT_EQ(messaged_today(offset), (std::set<std::string>{"just-after", "at-midnight"}));
    }
}

TEST_F(MessageLogTest, AnOffsetBeyondADayIsRefusedRatherThanOverflowing) {
    // 1441 and -1441 are the first values past a full day. The two extremes would overflow a
    // signed 64-bit integer if they were turned into milliseconds, so the range has to be checked
    // before any arithmetic.
    for (const std::int64_t offset : {std::int64_t{1441}, std::int64_t{-1441}, INT64_MAX, INT64_MIN}) {
        EXPECT_EQ(app.error("get_messaged_today", {{"token", admin}, {"tzOffset", offset}}), "Invalid time-zone offset")
            << offset;
    }
}

TEST_F(MessageLogTest, TheLogListsThreeHundredRowsUnlessAskedForMore) {
    {
        // The block ends the transaction and releases the lock before logs() runs a command on the
        // same database.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Transaction transaction(app.db());
        // Rows lie one second apart, so their order is never in doubt: m-599 is the newest, and
        // 300 rows reach back to m-300.
        for (std::int64_t i = 0; i < 600; ++i) {
            app.db().execute("INSERT INTO message_logs (member_id, body, created_at) VALUES (?1, 'x', ?2)",
                             "m-" + std::to_string(i), 1'700'000'000'000 + i * 1000);
        }
        transaction.commit();
    }
    const Json three_hundred = logs();
    ASSERT_EQ(three_hundred.size(), 300u);
    EXPECT_EQ(three_hundred[0]["memberId"], "m-599");
    EXPECT_EQ(three_hundred[299]["memberId"], "m-300");
    // These rows were written without a user_id, so there is no sender to name.
    EXPECT_EQ(three_hundred[0]["userName"], nullptr);
    // A null limit means the default of 300, zero gives no rows, and a negative one lifts the
    // limit, as LIMIT does in SQLite. A fraction is refused.
    EXPECT_EQ(logs({{"limit", nullptr}}).size(), 300u);
    EXPECT_EQ(logs({{"limit", 500}}).size(), 500u);
    EXPECT_EQ(logs({{"limit", 0}}).size(), 0u);
    EXPECT_EQ(logs({{"limit", -1}}).size(), 600u);
    EXPECT_TRUE(app.error("get_message_logs", {{"token", admin}, {"limit", 2.5}}).starts_with("invalid args `limit`"));
}

TEST_F(MessageLogTest, AMessageOfADeletedUserShowsNoSender) {
    const std::string receptionist = sign_in_with_keys(app, admin, {"messages:create"});
    ASSERT_TRUE(log(Json::array({entry("m-1", "from the desk")}), receptionist).ok);
    // Deleting the sender must not take the message along: the row stays and only its userName
    // becomes null.
    app.ok("delete_user", {{"token", admin}, {"userId", user_id_of(app, receptionist)}});
    const Json rows = logs();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["userName"], nullptr);
    EXPECT_EQ(rows[0]["body"], "from the desk");
}

// A women-only receptionist sees the messages of the club's current women and nothing else:
// not the men's, not a deleted member's, not a text logged without a member.
TEST_F(MessageLogTest, AGenderScopedCallerSeesOnlyTheirCurrentMembersMessages) {
    add_simple_member("her", "female");
    add_simple_member("gone", "female");
    add_simple_member("him", "male");
    // One batch holds the four cases: a current woman, a woman about to be deleted, a man, and a
    // text with no member.
    ASSERT_TRUE(log(Json::array({entry("her", "to her"), entry("gone", "to the one who left"), entry("him", "to him"),
                                 Json{{"body", "no member"}}}))
                    .ok);
    // The message itself stays, as the manager's count of four shows, but its member can no longer
    // be matched to a gender.
    app.ok("delete_member", {{"token", admin}, {"id", "gone"}});

    const std::string women_desk = sign_in_with_keys(app, admin, {"messages:view"}, "female");
    const Json seen = logs(Json::object(), women_desk);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["body"], "to her");
    EXPECT_EQ(logs({{"limit", 0}}, women_desk).size(), 0u);
    // The men's desk gets just the message to him. The text without a member is outside both
    // scopes.
    EXPECT_EQ(logs(Json::object(), sign_in_with_keys(app, admin, {"messages:view"}, "male")).size(), 1u);
    EXPECT_EQ(logs().size(), 4u);  // the unscoped manager sees every row
}

// The log's index on its time is added at start-up to a file made before it existed.
TEST(MessageLogIndex, AnOlderFileGetsItAtStartUp) {
    TempDir folder;
    const auto path = folder.path() / "zarvo.db";
    const std::string index_count = "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_message_logs_created'";
    {
        TestApp first(path);
        std::lock_guard<std::mutex> lock(first.state().db_lock);
        // Dropping the index makes the file look like an older one. The block then closes this app
        // so that the next start opens the file afresh.
        first.db().exec("DROP INDEX idx_message_logs_created");
        ASSERT_EQ(query_i64(first.db(), index_count), 0);
    }
    TestApp reopened(path);
    std::lock_guard<std::mutex> lock(reopened.state().db_lock);
    EXPECT_EQ(query_i64(reopened.db(), index_count), 1);
}

}  // namespace
}  // namespace zarvo::testing
