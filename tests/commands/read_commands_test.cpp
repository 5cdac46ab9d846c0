// Reads beside the writer: the commands registered as reads run on the reader pool, so a desk's
// check-in never waits for another desk's dashboard, and a read never waits for a write.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "auth/session.hpp"
#include "auth/sign_in.hpp"
#include "commands/command_table.hpp"
#include "db/schema.hpp"
#include "finance/cash_report.hpp"
#include "members/member_fixture.hpp"
#include "system/dates.hpp"

namespace zarvo::testing {
namespace {

// Only to turn a read that wrongly waits into a failure rather than a hung test: the reads
// below finish in milliseconds, and nothing here races this bound.
constexpr auto hang_guard = std::chrono::seconds(60);

class ReadCommandsTest : public MemberFixture {
protected:
    void SetUp() override {
        for (const char* id : {"m-1", "m-2", "m-3"}) add_simple_member(id);
        // Every check-in writes its visit.
        exec("UPDATE settings SET value = '0' WHERE key = 'checkin_cooldown_min'");
    }

    std::vector<std::string> member_ids(const std::string& token) {
        Reply reply = app.call("get_members", Json{{"token", token}, {"withPhotos", false}});
        EXPECT_TRUE(reply.ok) << reply.error;
        std::vector<std::string> ids;
        for (const Json& member : reply.value) ids.push_back(member["id"]);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    std::size_t visits_listed(const std::string& token) {
        return app.ok("get_attendance_logs", {{"token", token}}).size();
    }
};

TEST_F(ReadCommandsTest, AReadIsAnsweredWhileAnotherDeskHoldsTheWriterAndSeesOnlyWhatIsCommitted) {
    std::promise<void> holding, release;
    std::thread desk([&] {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Transaction transaction(app.db());
        app.db().execute(
            "INSERT INTO members (id, full_name, gender, phone_number, subscription_price, subscription_start_date,"
            " subscription_end_date, created_at) VALUES ('m-new', 'New', 'male', '01000000001', 0, '2025-01-01',"
            " '2025-01-31', 1)");
        holding.set_value();
        release.get_future().wait();
        transaction.commit();
    });
    holding.get_future().wait();

    // The writer's lock and its open transaction are held meanwhile: a read that took the lock
    // would not come back until the desk lets go.
    auto during = std::async(std::launch::async, [&] { return member_ids(admin); });
    const bool answered = during.wait_for(hang_guard) == std::future_status::ready;
    release.set_value();
    desk.join();
    ASSERT_TRUE(answered) << "the read waited for the writer";
    EXPECT_EQ(during.get(), (std::vector<std::string>{"m-1", "m-2", "m-3"}));
    // The next read sees the write.
    EXPECT_EQ(member_ids(admin), (std::vector<std::string>{"m-1", "m-2", "m-3", "m-new"}));
}

TEST_F(ReadCommandsTest, ACheckInIsWrittenWhileAReadIsPartWayAndTheReadKeepsItsView) {
    const std::size_t before = visits_listed(admin);
    // A read under way on another desk: a pooled connection whose view is fixed. Under a rollback
    // journal its shared lock would keep the check-in from committing ("database is locked").
    auto reading = app.state().readers.acquire();
    ASSERT_TRUE(reading);
    ASSERT_TRUE(reading->renew());
    const std::int64_t seen = query_i64(reading->database(), "SELECT COUNT(*) FROM attendance_logs");

    Reply checkin = app.call("log_checkin", Json{{"token", admin}, {"memberId", "m-1"}, {"method", "qr"}});
    ASSERT_TRUE(checkin.ok) << checkin.error;
    EXPECT_EQ(query_i64(reading->database(), "SELECT COUNT(*) FROM attendance_logs"), seen);
    // Another read, beside the one under way, sees the visit.
    EXPECT_EQ(visits_listed(admin), before + 1);
}

// A command that writes, as one registered as a read by mistake would.
Result<void> write_the_card_fee(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    try {
        session->database().execute("UPDATE settings SET value = '99' WHERE key = 'qr_card_fee'");
    } catch (const DbError& error) {
        return fail(error.what());
    }
    return done;
}

TEST_F(ReadCommandsTest, AReadRegisteredByMistakeCannotWrite) {
    CommandTable table;
    table.add("sneaky_write", write_the_card_fee, {"token"});
    table.mark_reads({"sneaky_write"});
    EXPECT_THROW(table.mark_reads({"no_such_command"}), std::logic_error);

    const Json arguments = {{"token", admin}};
    const auto reply = table.dispatch(app.state(), "sneaky_write", arguments);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(std::string(reply->body.data(), reply->body.size()), "attempt to write a readonly database");
    EXPECT_EQ(app.ok("get_qr_card_fee", {{"token", admin}}), 0);
}

// Reads are marked one by one; a mark on a command that writes would fail it. The hot reads
// are marked, and the commands that write (some of them named like reads) are not.
TEST(ReadCommandMarks, TheBusyReadsAreMarkedAndNoWriterIs) {
    const CommandTable& table = command_table();
    for (const char* read : {"get_members", "get_member_by_qr", "get_dashboard", "get_cash_report",
                             "get_subscriptions_report", "get_daily_attendance", "get_member_timeline",
                             "get_messaged_today", "check_session", "get_products", "get_classes",
                             // copies on a connection of its own, its audit row under the writer's lock
                             "backup_now"}) {
        EXPECT_TRUE(table.is_read(read)) << read;
    }
    for (const char* writer : {"log_checkin", "checkout", "add_member", "generate_unique_qr_for_member",
                               "login", "logout", "close_shift", "change_my_password", "clock_in_out", "set_language",
                               "log_messages", "wa_send_message", "get_branding", "needs_setup"}) {
        EXPECT_FALSE(table.is_read(writer)) << writer;
    }
}

TEST_F(ReadCommandsTest, TheSessionOfAReadSlidesOnTheWriter) {
    const std::string hash = session_token_hash(admin);
    const std::int64_t soon = now_ms() + 60'000;
    exec("UPDATE sessions SET expires_at = ?1 WHERE token = ?2", soon, hash);
    app.ok("get_members", {{"token", admin}, {"withPhotos", false}});
    EXPECT_GE(count("SELECT expires_at FROM sessions WHERE token = ?1", hash), soon + session_lifetime_ms - 120'000);

    exec("UPDATE sessions SET expires_at = ?1 WHERE token = ?2", now_ms() - 1, hash);
    EXPECT_EQ(app.error("get_members", {{"token", admin}}), "SESSION_EXPIRED");
    EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE token = ?1", hash), 0);
}

TEST_F(ReadCommandsTest, AReadWhoseSessionIsDueToSlideIsAnsweredWhileAnotherDeskHoldsTheWriter) {
    const std::string hash = session_token_hash(admin);
    const std::int64_t due = now_ms() + 60'000;
    exec("UPDATE sessions SET expires_at = ?1 WHERE token = ?2", due, hash);

    // A long write on another desk (an import, a backup on a file without a log) holds the writer.
    std::promise<void> holding, release;
    std::thread desk([&] {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        holding.set_value();
        release.get_future().wait();
    });
    holding.get_future().wait();
    auto read = std::async(std::launch::async, [&] { return member_ids(admin); });
    const bool answered = read.wait_for(hang_guard) == std::future_status::ready;
    release.set_value();
    desk.join();
    ASSERT_TRUE(answered) << "the read waited for the writer to slide its session";
    EXPECT_EQ(read.get(), (std::vector<std::string>{"m-1", "m-2", "m-3"}));

    // The slide was left to a later call, which makes it once the writer is free.
    EXPECT_EQ(count("SELECT expires_at FROM sessions WHERE token = ?1", hash), due);
    member_ids(admin);
    EXPECT_GE(count("SELECT expires_at FROM sessions WHERE token = ?1", hash), due + session_lifetime_ms - 120'000);
}

// A long cash report reads its visits and sales on a second pooled connection; both see the
// file at one moment, so the report is the one a single connection gives.
TEST_F(ReadCommandsTest, TheSecondConnectionOfAReportSeesWhatTheFirstSees) {
    {
        auto lease = app.state().readers.acquire();
        ASSERT_TRUE(lease);
        ReadHold hold(std::move(*lease));
        EXPECT_EQ(query_i64(hold.database(), "SELECT COUNT(*) FROM attendance_logs"), 0);
        app.ok("log_checkin", {{"token", admin}, {"memberId", "m-2"}, {"method", "qr"}});

        // Asked for after the check-in, the second connection brings the first up to the same moment.
        const Database* second = report_reader(app.state());
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, &hold.database());
        EXPECT_NE(second, &app.db());
        EXPECT_EQ(query_i64(hold.database(), "SELECT COUNT(*) FROM attendance_logs"), 1);
        EXPECT_EQ(query_i64(*second, "SELECT COUNT(*) FROM attendance_logs"), 1);
        EXPECT_EQ(report_reader(app.state()), second);
    }
    EXPECT_EQ(app.state().readers.lent(), 0u);

    // The same report through the dispatcher as on the writer alone.
    const std::int64_t from = now_ms() - 40 * ms_per_day, to = now_ms() + ms_per_day;
    const Json through_pool =
        app.ok("get_cash_report", {{"token", admin}, {"from", from}, {"to", to}, {"tzOffset", 120}});
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    auto alone = build_cash_report(app.db(), nullptr, from, to, 120, std::nullopt);
    ASSERT_TRUE(alone.ok()) << alone.error();
    const auto text = json_text(*alone);
    EXPECT_EQ(through_pool, Json::parse(std::string_view(text.data(), text.size())));
}

// Desks at once, each checking in, paying expenses and reading the member list, the dashboard,
// a month's cash report and the visits: every call is answered, none refused as locked, and
// every write is there for the reads after it.
TEST_F(ReadCommandsTest, AMixedLoadIsNeverRefusedAsLocked) {
    constexpr int desks = 6, rounds = 8;
    std::vector<std::string> tokens;
    for (int desk = 0; desk < desks; ++desk) tokens.push_back(sign_in_admin(app));
    const std::int64_t month_ago = now_ms() - 31 * ms_per_day, tomorrow = now_ms() + ms_per_day;
    const std::size_t visits_before = visits_listed(admin);

    std::mutex failures_lock;
    std::vector<std::string> failures;
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int desk = 0; desk < desks; ++desk) {
        threads.emplace_back([&, desk] {
            const std::string& token = tokens[desk];
            const std::string member = "m-" + std::to_string(desk % 3 + 1);
            const auto call = [&](const char* command, Json arguments) {
                arguments["token"] = token;
                Reply reply = app.call(command, arguments);
                ++calls;
                if (reply.ok) return;
                std::lock_guard lock(failures_lock);
                failures.push_back(std::string(command) + ": " + reply.error);
            };
            for (int round = 0; round < rounds; ++round) {
                call("log_checkin", {{"memberId", member}, {"method", "qr"}});
                call("get_member_by_qr", {{"code", member}});
                call("get_members", {{"withPhotos", false}});
                call("add_expense", {{"category", "Petty cash"}, {"amount", 5}});
                call("get_dashboard", {{"tzOffset", 120}});
                call("get_cash_report", {{"from", month_ago}, {"to", tomorrow}, {"tzOffset", 120}});
                call("get_attendance_logs", Json::object());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    EXPECT_EQ(calls, desks * rounds * 7);
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first: " << failures.front();
    EXPECT_EQ(visits_listed(admin), visits_before + desks * rounds);
    const Json drawer =
        app.ok("get_cash_report", {{"token", admin}, {"from", month_ago}, {"to", tomorrow}, {"tzOffset", 120}});
    EXPECT_EQ(drawer["totals"]["expenses"], desks * rounds * 5);
    EXPECT_EQ(app.state().readers.lent(), 0u);
}

// A database in memory has no file a second connection could open: every command, reads
// included, works on the one connection.
TEST(ReadCommandsInMemory, ReadsFallBackToTheOneConnection) {
    AppState state;
    state.db = Database(":memory:");
    init_database(state.db);
    open_reader_pool(state);
    EXPECT_FALSE(state.readers.is_open());

    std::string token;
    {
        std::lock_guard<std::mutex> lock(state.db_lock);
        state.db.execute(
            "INSERT INTO users (id, email, full_name, password_hash, active, created_at, is_super_admin)"
            " VALUES ('owner', 'owner@club.test', 'Owner', '!', 1, 1, 1)");
        token = start_session(state.db, "owner").token;
    }
    const auto call = [&](const char* command, const Json& arguments) {
        const auto reply = dispatch_command(state, command, Payload{&arguments});
        EXPECT_TRUE(reply && reply->ok) << command;
        return reply ? Json::parse(std::string_view(reply->body.data(), reply->body.size())) : Json();
    };
    EXPECT_TRUE(call("get_members", {{"token", token}, {"withPhotos", false}}).empty());
    call("add_expense", {{"token", token}, {"category", "Petty cash"}, {"amount", 5}});
    EXPECT_EQ(call("get_expenses", {{"token", token}, {"from", 0}, {"to", now_ms() + ms_per_day}}).size(), 1u);
    EXPECT_EQ(report_reader(state), nullptr);
}

}  // namespace
}  // namespace zarvo::testing
