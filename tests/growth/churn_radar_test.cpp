// The churn radar: who is a candidate, how the risk adds up, and what the command returns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "growth/churn_radar.hpp"
#include "members/member_fixture.hpp"
#include "support/scoped_state.hpp"
#include "support/test_values.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo::testing {
namespace {

// A member as the radar reads one; days are counted from the test's "now".
struct Candidate {
    std::string id;
    std::int64_t days_left = 20;
    std::int64_t created_days_ago = 100;
    std::int64_t remaining = 0;
    std::int64_t sessions_total = 0;
    std::int64_t sessions_used = 0;
    std::vector<std::int64_t> visits_ms_ago{};
    std::string gender = "male";
    std::int64_t blocked = 0;
};

std::vector<std::int64_t> days_ago(std::vector<double> days) {
    std::vector<std::int64_t> ms;
    for (const double d : days) ms.push_back(static_cast<std::int64_t>(d * ms_per_day));
    return ms;
}

class ChurnRadarTest : public MemberFixture {
protected:
    // 10:00 at the club (UTC+2) on 2030-06-15.
    const std::int64_t now = *parse_date_ms("2030-06-15", 120) + 10 * hour_ms;

    const ScopedLanguage english_{true};

    void add(const Candidate& c, std::int64_t at) {
        exec("INSERT INTO members (id, full_name, gender, phone_number, subscription_price, subscription_start_date,"
             " subscription_end_date, remaining_amount, created_at, sessions_total, sessions_used, blocked)"
             " VALUES (?1, ?2, ?3, '0100', 500, '2020-01-01', ?4, ?5, ?6, ?7, ?8, ?9)",
             c.id, "Name " + c.id, c.gender, add_days(date_from_ms(at, 120), c.days_left), c.remaining,
             at - c.created_days_ago * ms_per_day, c.sessions_total, c.sessions_used, c.blocked);
        for (const std::int64_t ago : c.visits_ms_ago) {
            exec("INSERT INTO attendance_logs (member_id, timestamp, method) VALUES (?1, ?2, 'barcode')", c.id,
                 at - ago);
        }
    }
    void add(const Candidate& c) { add(c, now); }

    std::vector<ChurnEntry> radar(std::int64_t at, std::int64_t offset = 120, std::size_t limit = 1000,
                                  std::optional<std::string> scope = std::nullopt) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        return churn_radar(app.db(), at, offset, limit, scope);
    }
    static const ChurnEntry* find(const std::vector<ChurnEntry>& entries, const std::string& id) {
        for (const ChurnEntry& e : entries) {
            if (e.member_id == id) return &e;
        }
        return nullptr;
    }
};

TEST_F(ChurnRadarTest, TheRiskAddsUpStepByStep) {
    struct Case {
        Candidate member;
        std::optional<std::int64_t> score;  // none: not listed
        std::vector<std::string> reasons;
    };
    const std::string never = "Hasn't come once since subscribing";
    const std::string ends_in_2 = "Subscription ends in 2 days";
    const std::string balance = "Has a balance due";
    // Ends in 2 days with a balance: 30 points before any visit pattern.
    const auto base = [](std::string id, std::vector<std::int64_t> visits) {
        return Candidate{id, 2, 100, 100, 0, 0, std::move(visits)};
    };
    const std::vector<Case> cases = {
        {{"never", 20}, 35, {never}},
        {{"never-ends-soon", 2}, 55, {never, ends_in_2}},
        {{"never-owes", 2, 100, 100}, 65, {never, ends_in_2, balance}},
        {{"never-new", 20, 10}, 45, {never, "New member, not in a routine yet"}},
        {{"ends-today", 0}, 55, {never, "Subscription ends today"}},
        {{"renewal-near", 10}, 47, {never, "10 days until renewal"}},
        {{"pack-of-one", 20, 100, 0, 10, 9}, 43, {never, "Sessions almost used up"}},
        {{"pack-of-two", 20, 100, 0, 10, 8}, 35, {never}},
        {base("absent-3d23h", {3 * ms_per_day + 23 * hour_ms}), 30, {ends_in_2, balance}},
        {base("absent-4d", {4 * ms_per_day}), 33, {ends_in_2, balance}},
        {base("absent-6d", {6 * ms_per_day}), 39, {ends_in_2, balance}},
        {base("absent-7d", {7 * ms_per_day}), 42, {"Absent for 7 days", ends_in_2, balance}},
        {base("absent-16d", {16 * ms_per_day}), 69, {"Absent for 16 days", ends_in_2, balance}},
        {base("absent-17d", {17 * ms_per_day}), 70, {"Absent for 17 days", ends_in_2, balance}},
        {base("absent-90d", {90 * ms_per_day}), 70, {"Absent for 90 days", ends_in_2, balance}},
        // Rates 2 and 0.5 a week: a drop of 75 % is 18.75 points.
        {base("decline", days_ago({1, 15, 17, 19, 21, 23, 25, 27, 29})), 49,
         {"Visits down 75% from last month", ends_in_2, balance}},
        // Three earlier visits are under one a week: no decline, only 5 days of absence (6).
        {base("few-before", days_ago({5, 20, 25, 30})), 36, {ends_in_2, balance}},
        // 6 days away (9), half the rate (12.5) and one session left (8): 29.5 is listed as 30.
        {{"twenty-nine-and-a-half", 20, 100, 0, 10, 9, days_ago({6, 10, 15, 17, 19, 21, 23, 25, 27, 29})},
         30,
         {"Visits down 50% from last month", "Sessions almost used up"}},
        // A drop of 6/7 (21.43) and one session left: 29.43 is left out.
        {{"twenty-nine-point-four", 20, 100, 0, 10, 9,
          days_ago({1, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28})},
         std::nullopt,
         {}},
        // Every reason at once: 40 + 25 + 20 + 10 + 10 + 8 = 113.
        {{"everything", 2, 44, 100, 10, 10, days_ago({17, 18, 19, 20})},
         100,
         {"Absent for 17 days", "Visits down 100% from last month", ends_in_2, balance,
          "New member, not in a routine yet", "Sessions almost used up"}},
    };
    for (const Case& c : cases) add(c.member);
    const std::vector<ChurnEntry> entries = radar(now);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member.id);
        const ChurnEntry* entry = find(entries, c.member.id);
        if (!c.score) {
            EXPECT_EQ(entry, nullptr);
            continue;
        }
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->score, *c.score);
        EXPECT_EQ(entry->level, *c.score >= 60 ? "high" : "medium");
        EXPECT_EQ(entry->reasons, c.reasons);
        EXPECT_EQ(entry->days_left, c.member.days_left);
    }
    for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_GE(entries[i - 1].score, entries[i].score);

    const ChurnEntry* decline = find(entries, "decline");
    EXPECT_EQ(decline->recent_visits, 1);
    EXPECT_EQ(decline->previous_visits, 8);
    EXPECT_EQ(decline->last_visit, now - ms_per_day);
    EXPECT_EQ(find(entries, "never")->last_visit, std::nullopt);
    EXPECT_EQ(find(entries, "never")->name, "Name never");
}

TEST_F(ChurnRadarTest, OnlyRunningUnblockedUnfrozenMembersAreCandidates) {
    add({"ended-yesterday", -1});
    add({"blocked", 20, 100, 0, 0, 0, {}, "male", 1});
    for (const char* id : {"frozen", "freeze-scheduled", "freeze-ended", "freeze-from-tomorrow", "freeze-done"}) {
        add({id, 20});
    }
    const auto freeze = [&](const std::string& member, std::int64_t from, std::int64_t to, const std::string& status) {
        const std::string today = date_from_ms(now, 120);
        exec("INSERT INTO subscription_freezes (id, member_id, start_date, end_date, status) VALUES (?1, ?1, ?2, ?3, ?4)",
             member, add_days(today, from), add_days(today, to), status);
    };
    freeze("frozen", -3, 0, "active");
    freeze("freeze-scheduled", 0, 5, "scheduled");
    freeze("freeze-ended", -10, -1, "active");
    freeze("freeze-from-tomorrow", 1, 5, "scheduled");
    freeze("freeze-done", -3, 3, "ended");

    std::vector<std::string> listed;
    for (const ChurnEntry& entry : radar(now)) listed.push_back(entry.member_id);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"freeze-done", "freeze-ended", "freeze-from-tomorrow"}));
}

TEST_F(ChurnRadarTest, TheOffsetDecidesWhichDayIsToday) {
    // 22:30 UTC: still the 15th at UTC, already the 16th at UTC+3.
    const std::int64_t late = *parse_date_ms("2030-06-15", 0) + 22 * hour_ms + 30 * ms_per_minute;
    exec("INSERT INTO members (id, full_name, gender, phone_number, subscription_price, subscription_start_date,"
         " subscription_end_date) VALUES ('last-day', 'A', 'male', '0100', 1, '2030-01-01', '2030-06-15'),"
         " ('next-week', 'B', 'male', '0100', 1, '2030-01-01', '2030-06-20')");
    const std::vector<ChurnEntry> utc = radar(late, 0);
    const std::vector<ChurnEntry> cairo_summer = radar(late, 180);
    ASSERT_NE(find(utc, "last-day"), nullptr);
    EXPECT_EQ(find(utc, "last-day")->days_left, 0);
    EXPECT_EQ(find(cairo_summer, "last-day"), nullptr);
    EXPECT_EQ(find(utc, "next-week")->days_left, 5);
    EXPECT_EQ(find(cairo_summer, "next-week")->days_left, 4);
    EXPECT_EQ(find(cairo_summer, "next-week")->reasons.back(), "4 days until renewal");
}

TEST_F(ChurnRadarTest, TheCommandClampsTheLimitAndReadsPhotosOfTheKeptEntries) {
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Transaction transaction(app.db());
        for (int i = 0; i < 1001; ++i) {
            app.db().execute(
                "INSERT INTO members (id, full_name, gender, phone_number, subscription_price,"
                " subscription_start_date, subscription_end_date, photo) VALUES (?1, ?1, 'male', '0100', 1,"
                " '2020-01-01', '2999-12-31', ?2)",
                "m" + std::to_string(i), i == 0 ? std::optional<std::string>("data:image/png;base64,AA") : std::nullopt);
        }
        transaction.commit();
    }
    struct Case {
        Json limit;
        std::size_t size;
    };
    const Case cases[] = {{nullptr, 200}, {0, 1}, {-5, 1}, {1, 1}, {999, 999}, {5000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit.dump());
        Json arguments{{"token", admin}, {"tzOffset", 120}};
        if (!c.limit.is_null()) arguments["limit"] = c.limit;
        EXPECT_EQ(app.ok("get_churn_radar", arguments).size(), c.size);
    }
    const Json all = app.ok("get_churn_radar", {{"token", admin}, {"limit", 1000}});
    std::vector<std::string> keys;
    for (const auto& [key, value] : all[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"memberId", "name", "phone", "photo", "score", "level", "reasons",
                                              "lastVisit", "daysLeft", "recentVisits", "previousVisits"}));
    std::size_t with_photo = 0;
    for (const Json& entry : all) {
        if (!entry["photo"].is_null()) {
            ++with_photo;
            EXPECT_EQ(entry["memberId"], "m0");
            EXPECT_EQ(entry["photo"], "data:image/png;base64,AA");
        }
    }
    EXPECT_EQ(with_photo, 1u);
}

TEST_F(ChurnRadarTest, PermissionsAndTheGenderScope) {
    const std::int64_t today = now_ms();
    add({"man", 20, 100, 0, 0, 0, {}, "male"}, today);
    add({"woman", 20, 100, 0, 0, 0, {}, "female"}, today);
    const auto listed = [&](const std::string& token) {
        std::vector<std::string> ids;
        for (const Json& entry : app.ok("get_churn_radar", {{"token", token}})) {
            ids.push_back(entry["memberId"].get<std::string>());
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    EXPECT_EQ(listed(admin), (std::vector<std::string>{"man", "woman"}));
    EXPECT_EQ(listed(sign_in_with_keys(app, admin, {"members:view"})), (std::vector<std::string>{"man", "woman"}));
    EXPECT_EQ(listed(sign_in_with_keys(app, admin, {"widget:churn_radar"}, "female")),
              std::vector<std::string>{"woman"});
    EXPECT_EQ(app.error("get_churn_radar", {{"token", sign_in_with_keys(app, admin, {"members:edit"})}}),
              "PERMISSION_DENIED:widget:churn_radar");
    EXPECT_EQ(app.error("get_churn_radar", {{"token", admin}, {"tzOffset", -2000}}), "Invalid time-zone offset");
}

}  // namespace
}  // namespace zarvo::testing
