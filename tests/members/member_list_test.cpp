// The member list the desk keeps in memory: visit figures, running freezes and the gender scope.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "auth/gender_scope.hpp"
#include "members/member_fixture.hpp"
#include "members/member_list.hpp"
#include "system/dates.hpp"

namespace zarvo::testing {
namespace {

class MemberListTest : public MemberFixture {};

TEST_F(MemberListTest, GenderScopedStaffSeeOnlyTheirGender) {
    add_simple_member("1700000000001", "male");
    add_simple_member("1700000000002", "female");
    add_simple_member("1700000000003", "Female");
    exec("UPDATE members SET created_at = CAST(id AS INTEGER)");

    const Json all = app.ok("get_members", {{"token", admin}});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]["id"], "1700000000003");  // newest registration first

    const std::string women_desk = sign_in_with_keys(app, admin, {}, "female");
    const Json women = app.ok("get_members", {{"token", women_desk}});
    ASSERT_EQ(women.size(), 1u);
    EXPECT_EQ(women[0]["id"], "1700000000002");

    const std::string unscoped = sign_in_with_keys(app, admin, {}, "all");
    EXPECT_EQ(app.ok("get_members", {{"token", unscoped}}).size(), 3u);
    EXPECT_EQ(app.error("get_members", {{"token", "expired-or-made-up"}}), "SESSION_INVALID");
}

TEST_F(MemberListTest, VisitFiguresAndFreezes) {
    add_simple_member("1700000000001");
    add_simple_member("1700000000002");
    const std::int64_t now = now_ms();
    const std::int64_t day = ms_per_day;
    // One visit just inside the 30-day window (a minute of slack for the test's own run time), one outside.
    exec("INSERT INTO attendance_logs (member_id, timestamp, method) VALUES (?1, ?2, 'qr'), (?1, ?3, 'qr')",
         std::string("1700000000001"), now - 30 * day + 60'000, now - 31 * day);
    const std::string today = date_from_ms(now, club_offset_minutes);
    exec("INSERT INTO subscription_freezes (id, member_id, start_date, end_date, status) VALUES"
         " ('f1', '1700000000001', ?1, ?2, 'scheduled'), ('f2', '1700000000001', ?1, ?3, 'active'),"
         " ('f3', '1700000000001', ?1, ?4, 'completed'), ('f4', '1700000000002', ?1, ?5, 'active')",
         add_days(today, 7), add_days(today, 14), add_days(today, 10), add_days(today, 30), add_days(today, -1));

    const Json list = app.ok("get_members", {{"token", admin}});
    for (const Json& member : list) {
        if (member["id"] == "1700000000001") {
            EXPECT_EQ(member["visits30d"], 1);
            EXPECT_EQ(member["totalVisits"], 2);
            EXPECT_EQ(member["lastVisit"], now - 30 * day + 60'000);
            EXPECT_EQ(member["frozenUntil"], add_days(today, 14));
        } else {
            EXPECT_TRUE(member["lastVisit"].is_null());
            EXPECT_EQ(member["visits30d"], 0);
            EXPECT_EQ(member["totalVisits"], 0);
            EXPECT_TRUE(member["frozenUntil"].is_null());
        }
    }
}

// A freeze booked on the 17th for the 19th to the 25th: the member still trains on the 17th and
// 18th, so the list gives the freeze's first day beside its last for the screens to tell them apart.
TEST_F(MemberListTest, TheFreezeStartComesWithItsEndDate) {
    const std::string today = date_from_ms(now_ms(), club_offset_minutes);
    struct Case {
        const char* scenario;
        const char* member_id;
        std::vector<std::array<std::string, 3>> freezes;  // start, end, status
        Json from;
        Json until;
    };
    const std::string soon = add_days(today, 2);
    const std::string later = add_days(today, 8);
    const Case cases[] = {
        {"no freeze", "1700000000001", {}, nullptr, nullptr},
        {"scheduled from the day after tomorrow", "1700000000002", {{soon, later, "scheduled"}}, soon, later},
        {"in force since yesterday", "1700000000003", {{add_days(today, -1), later, "active"}}, add_days(today, -1),
         later},
        {"starts today", "1700000000004", {{today, later, "active"}}, today, later},
        {"ended yesterday", "1700000000005", {{add_days(today, -5), add_days(today, -1), "active"}}, nullptr, nullptr},
        {"ended early or called off", "1700000000006",
         {{add_days(today, -3), today, "completed"}, {soon, later, "cancelled"}}, nullptr, nullptr},
        // Two freezes the desk could not book together (an old import): the member counts as
        // frozen from the earlier one, up to the end of the later one.
        {"one running and one to come", "1700000000007",
         {{add_days(today, -2), today, "active"}, {soon, later, "scheduled"}}, add_days(today, -2), later},
    };
    int freeze_number = 0;
    for (const Case& c : cases) {
        add_simple_member(c.member_id);
        for (const auto& [start, end, status] : c.freezes) {
            exec("INSERT INTO subscription_freezes (id, member_id, start_date, end_date, status) VALUES (?1, ?2, ?3, ?4, ?5)",
                 "f" + std::to_string(++freeze_number), std::string(c.member_id), start, end, status);
        }
    }
    const Json list = app.ok("get_members", {{"token", admin}, {"withPhotos", false}});
    for (const Case& c : cases) {
        const auto member = std::find_if(list.begin(), list.end(), [&](const Json& m) { return m["id"] == c.member_id; });
        ASSERT_NE(member, list.end()) << c.scenario;
        EXPECT_EQ((*member)["frozenFrom"], c.from) << c.scenario;
        EXPECT_EQ((*member)["frozenUntil"], c.until) << c.scenario;
    }
    // Only the list works the freeze out: the loader of one member leaves it empty.
    exec("UPDATE members SET subscription_end_date = ?1 WHERE id = ?2", add_days(today, 30), std::string("1700000000001"));
    const Json frozen = app.ok("freeze_member", {{"token", admin}, {"memberId", "1700000000001"}, {"startDate", soon},
                                                  {"days", 3}, {"reason", nullptr}});
    EXPECT_TRUE(frozen["frozenFrom"].is_null());
    EXPECT_EQ(frozen.size(), 31u);
}

TEST_F(MemberListTest, ARowOfTheWrongTypeFailsTheListInsteadOfShowingAWrongValue) {
    add_simple_member("1700000000001");
    exec("UPDATE members SET paid_amount = 'lots'");
    EXPECT_NE(app.error("get_members", {{"token", admin}}).find("Invalid column type"), std::string::npos);
}

// The screens read the list without photos and fetch each photo on its own; apart from the
// photo the two lists must be the same, row for row.
TEST_F(MemberListTest, WithoutPhotosTheListIsTheSameRowsWithNullPhotos) {
    add_simple_member("1700000000001", "male");
    add_simple_member("1700000000002", "female");
    add_simple_member("1700000000003", "male");
    exec("UPDATE members SET created_at = CAST(id AS INTEGER)");
    exec("UPDATE members SET notes = 'back pain', goal = 'rehab', birth_date = '1990-05-01', block_reason = 'unpaid',"
         " blocked = 1 WHERE id = '1700000000002'");
    exec("UPDATE members SET photo = 'data:image/jpeg;base64,AAAA' WHERE id IN ('1700000000001', '1700000000002')");
    exec("INSERT INTO attendance_logs (member_id, timestamp, method) VALUES ('1700000000002', ?1, 'qr')",
         now_ms() - ms_per_day);

    const Json with_photos = app.ok("get_members", {{"token", admin}});
    EXPECT_EQ(app.ok("get_members", {{"token", admin}, {"withPhotos", true}}), with_photos);
    const Json without = app.ok("get_members", {{"token", admin}, {"withPhotos", false}});
    ASSERT_EQ(without.size(), 3u);
    ASSERT_EQ(with_photos.size(), 3u);
    EXPECT_EQ(with_photos[1]["photo"], "data:image/jpeg;base64,AAAA");
    for (std::size_t i = 0; i < without.size(); ++i) {
        EXPECT_TRUE(without[i]["photo"].is_null()) << i;
        Json expected = with_photos[i];
        expected["photo"] = nullptr;
        EXPECT_EQ(without[i], expected) << i;
    }
    EXPECT_EQ(without[1]["notes"], "back pain");
    EXPECT_EQ(without[1]["totalVisits"], 1);

    const std::string women_desk = sign_in_with_keys(app, admin, {}, "female");
    const Json hers = app.ok("get_members", {{"token", women_desk}, {"withPhotos", false}});
    ASSERT_EQ(hers.size(), 1u);
    EXPECT_EQ(hers[0]["id"], "1700000000002");
    EXPECT_NE(app.error("get_members", {{"token", admin}, {"withPhotos", "no"}}).find("withPhotos"),
              std::string::npos);
}

// The newest members first, as many as asked: the first rows of the whole list, within the scope.
TEST_F(MemberListTest, ALimitListsTheNewestMembersOfTheWholeList) {
    for (int i = 1; i <= 5; ++i) add_simple_member("170000000000" + std::to_string(i), i % 2 ? "male" : "female");
    exec("UPDATE members SET created_at = CAST(id AS INTEGER)");
    const Json whole = app.ok("get_members", {{"token", admin}, {"withPhotos", false}});
    ASSERT_EQ(whole.size(), 5u);

    struct Case {
        Json limit;
        std::size_t listed;
    };
    for (const Case& c : {Case{2, 2}, Case{5, 5}, Case{50, 5}, Case{0, 1}, Case{-1, 1}}) {
        const Json first = app.ok("get_members", {{"token", admin}, {"withPhotos", false}, {"limit", c.limit}});
        ASSERT_EQ(first.size(), c.listed) << c.limit;
        for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], whole[i]) << c.limit << " " << i;
    }

    const std::string women_desk = sign_in_with_keys(app, admin, {}, "female");
    const Json hers = app.ok("get_members", {{"token", women_desk}, {"limit", 1}});
    ASSERT_EQ(hers.size(), 1u);
    EXPECT_EQ(hers[0]["id"], "1700000000004");
    EXPECT_NE(app.error("get_members", {{"token", admin}, {"limit", "ten"}}).find("limit"), std::string::npos);
}

// A column stored after the photo is reached only through the photo's overflow pages, so the
// photo-less list must come from the covering index alone, scoped or not. The visit figures are
// looked up per member, never read by scanning the visits (a million of them at club scale).
TEST_F(MemberListTest, ThePhotolessListReadsOnlyTheCoveringIndex) {
    for (const std::string scope : {"", " AND m.gender = 'female'"}) {
        const std::string sql = member_list_sql(false, scope);
        EXPECT_EQ(sql.find("photo"), std::string::npos);
        std::string plan;
        {
            std::lock_guard<std::mutex> lock(app.state().db_lock);
            Statement explain = app.db().prepare("EXPLAIN QUERY PLAN " + sql);
            explain.bind_all(std::int64_t{0}, std::string("2025-01-01"));
            while (explain.step()) plan += explain.text(3) + "\n";
        }
        EXPECT_NE(plan.find("SCAN m USING COVERING INDEX idx_members_list"), std::string::npos) << plan;
        EXPECT_EQ(plan.find("TEMP B-TREE FOR ORDER BY"), std::string::npos) << plan;
        std::size_t scans = 0;
        for (std::size_t at = plan.find("SCAN "); at != std::string::npos; at = plan.find("SCAN ", at + 1)) ++scans;
        EXPECT_EQ(scans, 1u) << plan;
    }
    EXPECT_NE(member_list_sql(true, "").find("m.photo"), std::string::npos);
    EXPECT_NE(member_list_sql(false, "", true).find("LIMIT ?3"), std::string::npos);
}

class MemberPhotoTest : public MemberFixture {};

TEST_F(MemberPhotoTest, OnePhotoByIdWithinPermissionAndScope) {
    add_simple_member("1700000000001", "male");
    add_simple_member("1700000000002", "female");
    exec("UPDATE members SET photo = 'data:image/jpeg;base64,/9j/4AAQ' WHERE id = '1700000000001'");
    const std::int64_t audit_rows = count("SELECT COUNT(*) FROM audit_logs");
    const std::string men_desk = sign_in_with_keys(app, admin, {"members:view"}, "male");
    const std::string checkin_only = sign_in_with_keys(app, admin, {"checkin:view"});

    struct Case {
        const char* scenario;
        std::string token;
        std::string member_id;
        Json photo;         // expected on success
        const char* error;  // expected refusal, or nullptr
    };
    const Case cases[] = {
        {"a photographed member", admin, "1700000000001", "data:image/jpeg;base64,/9j/4AAQ", nullptr},
        {"a member without a photo", admin, "1700000000002", nullptr, nullptr},
        {"an id that names nobody", admin, "1700000000099", nullptr, "Member not found"},
        {"scoped staff, own gender", men_desk, "1700000000001", "data:image/jpeg;base64,/9j/4AAQ", nullptr},
        {"scoped staff, the other gender", men_desk, "1700000000002", nullptr,
         "You're not allowed to see this member's data"},
        {"staff without members:view", checkin_only, "1700000000001", nullptr, "PERMISSION_DENIED:members:view"},
        {"no session", "made-up", "1700000000001", nullptr, "SESSION_INVALID"},
    };
    for (const Case& c : cases) {
        const Json args{{"token", c.token}, {"memberId", c.member_id}};
        if (c.error) {
            EXPECT_EQ(app.error("get_member_photo", args), c.error) << c.scenario;
        } else {
            EXPECT_EQ(app.ok("get_member_photo", args), c.photo) << c.scenario;
        }
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs"), audit_rows);
}

}  // namespace
}  // namespace zarvo::testing
