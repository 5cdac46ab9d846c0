// A member's history on the profile: periods, payments, visits and messages.
#include <gtest/gtest.h>

#include "members/visits_fixture.hpp"
#include "support/test_values.hpp"

namespace zarvo::testing {
namespace {

// Each scenario seeds one member, partly through raw SQL so that timestamps can be chosen, then
// asks get_member_timeline for the history and checks its lists. The first covers order and caps,
// the second what is left after a member is deleted, the third the two ways a caller is refused.
class TimelineTest : public VisitsFixture {
protected:
    Json timeline(const std::string& token, const std::string& id = member_id) {
        return app.ok("get_member_timeline", {{"token", token}, {"memberId", id}});
    }
};

TEST_F(TimelineTest, HistoryNewestFirstWithCaps) {
    add_current_member(member_id);
    // The rename follows the payment, so the name expected on the payment below is the member's
    // present one, not the one at the time of sale.
    exec("UPDATE members SET full_name = 'Renamed Later'");
    for (int i = 0; i < 450; ++i) {
        exec("INSERT INTO attendance_logs (member_id, timestamp, method) VALUES (?1, ?2, 'kiosk')",
             std::string(member_id), std::int64_t{1'000'000} + i);
    }
    for (int i = 0; i < 55; ++i) {
        exec("INSERT INTO message_logs (member_id, member_name, body, created_at) VALUES (?1, 'x', 'Hello', ?2)",
             std::string(member_id), std::int64_t{5'000} + i);
    }
    const Json history = timeline(admin);
    ASSERT_EQ(history["subscriptions"].size(), 1u);
    EXPECT_EQ(history["subscriptions"][0]["kind"], "new");
    ASSERT_EQ(history["payments"].size(), 1u);
    EXPECT_EQ(history["payments"][0]["memberName"], "Renamed Later");
    EXPECT_EQ(history["payments"][0]["userName"], "Club Manager");
    // 450 visits were written and the newest 400 come back: from 1'000'000 + 449 down to
    // 1'000'050. The oldest 50 fall off the end.
    ASSERT_EQ(history["visits"].size(), 400u);
    EXPECT_EQ(history["visits"][0], 1'000'449);
    EXPECT_EQ(history["visits"][399], 1'000'050);
    ASSERT_EQ(history["messages"].size(), 50u);
    // 55 messages are cut to 50, and the first is the newest, 5'000 + 54.
    EXPECT_EQ(history["messages"][0]["createdAt"], 5'054);
    EXPECT_EQ(history["messages"][0].size(), 8u);

    // Without messages:view the call still succeeds: messages turn into an empty array, not an
    // error, and the visits stay complete.
    const std::string front_desk = sign_in_with_keys(app, admin, {"members:view"});
    const Json without_messages = timeline(front_desk);
    EXPECT_EQ(without_messages["messages"], Json::array());
    EXPECT_EQ(without_messages["visits"].size(), 400u);
}

TEST_F(TimelineTest, DeletedMembersPaymentsStayInTheLedger) {
    add_current_member(member_id);
    app.ok("delete_member", {{"token", admin}, {"id", member_id}});
    const Json history = timeline(admin);
    EXPECT_EQ(history["subscriptions"], Json::array());
    EXPECT_EQ(history["visits"], Json::array());
    // The payment outlives its member and still shows the name the member had, although no such
    // member is left to look up.
    ASSERT_EQ(history["payments"].size(), 1u);
    EXPECT_EQ(history["payments"][0]["memberName"], "Member 1700000000001");
}

TEST_F(TimelineTest, ScopeAndPermission) {
    add_current_member(member_id, "male");
    // This caller holds the needed key, so the refusal comes from the gender scope alone: a
    // female-scoped user asks for a male member.
    EXPECT_EQ(app.error("get_member_timeline", {{"token", sign_in_with_keys(app, admin, {"members:view"}, "female")},
                                                {"memberId", member_id}}),
              "You're not allowed to see this member's data");
    EXPECT_EQ(app.error("get_member_timeline",
                        {{"token", sign_in_with_keys(app, admin, {"messages:view"})}, {"memberId", member_id}}),
              "PERMISSION_DENIED:members:view");
}

}  // namespace
}  // namespace zarvo::testing
