// Sales leads: recording, following up, winning through a registration, and removing.
#include <gtest/gtest.h>

#include <string>

#include "growth/leads.hpp"
#include "members/member_fixture.hpp"

namespace zarvo::testing {
namespace {

class LeadsTest : public MemberFixture {
protected:
    std::string save(const Json& lead, const std::string& token = "") {
        return app.ok("save_lead", {{"token", token.empty() ? admin : token}, {"lead", lead}}).get<std::string>();
    }
    std::string save_error(const Json& lead, const std::string& token = "") {
        return app.error("save_lead", {{"token", token.empty() ? admin : token}, {"lead", lead}});
    }
    Json touch(const std::string& id, const Json& next_follow_up = nullptr, const std::string& token = "") {
        return app.call("touch_lead", Json{{"token", token.empty() ? admin : token}, {"id", id},
                                           {"nextFollowUp", next_follow_up}})
            .value;
    }
    Json leads() { return app.ok("get_leads", {{"token", admin}}); }
    Json lead(const std::string& id) {
        for (const Json& row : leads()) {
            if (row["id"] == id) return row;
        }
        return nullptr;
    }
    std::int64_t audits(const std::string& action) {
        return count("SELECT COUNT(*) FROM audit_logs WHERE action = ?1", action);
    }
};

TEST_F(LeadsTest, AFormMistakeIsReportedBeforeThePermission) {
    const std::string clerk = sign_in_with_keys(app, admin, {"members:view"});
    struct Case {
        const char* scenario;
        Json lead;
        const char* text;
    };
    const Case cases[] = {
        {"name of blanks", {{"name", " \u00a0 "}, {"phone", "0100"}}, "Name and mobile number are required"},
        {"empty phone", {{"name", "Hany"}, {"phone", "  "}}, "Name and mobile number are required"},
        {"capitalised status", {{"name", "Hany"}, {"phone", "0100"}, {"status", "New"}}, "Unknown status"},
        {"blank before status", {{"name", "Hany"}, {"phone", "0100"}, {"status", " new"}}, "Unknown status"},
        {"unknown status", {{"name", "Hany"}, {"phone", "0100"}, {"status", "closed"}}, "Unknown status"},
        {"valid lead", {{"name", "Hany"}, {"phone", "0100"}}, "PERMISSION_DENIED:leads:create"},
    };
    for (const Case& c : cases) EXPECT_EQ(save_error(c.lead, clerk), c.text) << c.scenario;
    EXPECT_NE(save_error({{"phone", "0100"}}).find("missing field `name`"), std::string::npos);
    EXPECT_NE(save_error({{"name", "Hany"}, {"phone", 100}}).find("`lead`"), std::string::npos);
    EXPECT_EQ(count("SELECT COUNT(*) FROM leads"), 0);
    EXPECT_EQ(audits("create_lead"), 0);
}

TEST_F(LeadsTest, ANewLeadIsStoredTrimmedAndListedWithAllItsKeys) {
    const std::string id = save({{"name", "  Hany Samir \u00a0"}, {"phone", " 0100 "}, {"note", ""},
                                 {"source", "facebook"}, {"contacts", 9}, {"userName", "someone"}});
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(save({{"id", "LEAD-mine"}, {"name", "Chosen Id"}, {"phone", "0111"}, {"status", "trial"}}), "LEAD-mine");

    const Json row = lead(id);
    const std::vector<std::string> keys = {"id", "name", "phone", "source", "interest", "status", "note",
                                           "nextFollowUp", "lostReason", "memberId", "lastContact", "contacts",
                                           "createdAt", "updatedAt", "userName"};
    std::vector<std::string> written;
    for (auto it = row.begin(); it != row.end(); ++it) written.push_back(it.key());
    EXPECT_EQ(written, keys);
    EXPECT_EQ(row["name"], "Hany Samir");
    EXPECT_EQ(row["phone"], "0100");
    EXPECT_EQ(row["status"], "new");
    EXPECT_EQ(row["note"], "");  // an empty note is kept, not dropped
    EXPECT_TRUE(row["interest"].is_null());
    EXPECT_TRUE(row["lastContact"].is_null());
    EXPECT_EQ(row["contacts"], 0);
    EXPECT_GT(row["createdAt"].get<std::int64_t>(), 0);
    EXPECT_EQ(row["createdAt"], row["updatedAt"]);
    EXPECT_EQ(row["userName"], "Club Manager");
    EXPECT_EQ(lead("LEAD-mine")["status"], "trial");
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'create_lead' AND resource_id = ?1", id),
              "Hany Samir");
}

TEST_F(LeadsTest, AnUpdateKeepsTheCountersAndTheCreator) {
    const std::string desk = sign_in_with_keys(app, admin, {"leads:create", "leads:view"});
    const std::string id = save({{"name", "Hany"}, {"phone", "0100"}, {"note", "call at 5"}}, desk);
    touch(id);
    const Json before = lead(id);

    EXPECT_EQ(save_error({{"id", id}, {"name", "Hany"}, {"phone", "0100"}}, desk), "PERMISSION_DENIED:leads:edit");
    EXPECT_EQ(save({{"id", id}, {"name", " Hany Samir "}, {"phone", "0122"}, {"status", "lost"},
                    {"lostReason", "price"}, {"contacts", 50}, {"lastContact", 1}, {"createdAt", 1},
                    {"updatedAt", 1}}),
              id);

    const Json after = lead(id);
    EXPECT_EQ(after["name"], "Hany Samir");
    EXPECT_EQ(after["status"], "lost");
    EXPECT_EQ(after["lostReason"], "price");
    EXPECT_TRUE(after["note"].is_null());  // the form sends every field it shows
    EXPECT_EQ(after["contacts"], 1);
    EXPECT_EQ(after["lastContact"], before["lastContact"]);
    EXPECT_EQ(after["createdAt"], before["createdAt"]);
    EXPECT_GE(after["updatedAt"].get<std::int64_t>(), before["updatedAt"].get<std::int64_t>());
    EXPECT_EQ(text("SELECT user_id FROM leads WHERE id = ?1", id), user_id_of(app, desk));
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'update_lead' AND resource_id = ?1", id), "lost");
    EXPECT_EQ(count("SELECT COUNT(*) FROM leads"), 1);
}

TEST_F(LeadsTest, TouchesCountContactsAndMoveOnlyANewLeadOn) {
    const std::string creator = sign_in_with_keys(app, admin, {"leads:create"});
    const std::string viewer = sign_in_with_keys(app, admin, {"leads:view"});
    const std::string fresh = save({{"name", "Fresh"}, {"phone", "0100"}});
    const std::string trial = save({{"name", "On trial"}, {"phone", "0101"}, {"status", "trial"}});

    EXPECT_EQ(app.error("touch_lead", {{"token", viewer}, {"id", fresh}}), "PERMISSION_DENIED:leads:edit");
    touch(fresh, "2031-02-03", creator);
    touch(fresh);
    touch(trial);

    const Json row = lead(fresh);
    EXPECT_EQ(row["status"], "contacted");
    EXPECT_EQ(row["contacts"], 2);
    EXPECT_EQ(row["lastContact"], row["updatedAt"]);
    EXPECT_EQ(row["nextFollowUp"], "2031-02-03");  // a touch without a date keeps the one set
    EXPECT_EQ(lead(trial)["status"], "trial");
    EXPECT_EQ(lead(trial)["contacts"], 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE resource_type = 'leads' AND action <> 'create_lead'"), 0);
}

TEST_F(LeadsTest, AnUnknownIdIsNotFoundAndChangesNothing) {
    const std::string id = save({{"name", "Kept"}, {"phone", "0100"}});
    const Json before = leads();
    EXPECT_EQ(app.error("touch_lead", {{"token", admin}, {"id", "LEAD-404"}}), "Lead not found");
    EXPECT_EQ(app.error("delete_lead", {{"token", admin}, {"id", "LEAD-404"}}), "Lead not found");
    EXPECT_EQ(leads(), before);
    EXPECT_EQ(audits("delete_lead"), 0);

    const std::string clerk = sign_in_with_keys(app, admin, {"leads:edit"});
    EXPECT_EQ(app.error("delete_lead", {{"token", clerk}, {"id", id}}), "PERMISSION_DENIED:leads:delete");
    EXPECT_TRUE(app.ok("delete_lead", {{"token", admin}, {"id", id}}).is_null());
    EXPECT_EQ(count("SELECT COUNT(*) FROM leads"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'delete_lead' AND details IS NULL AND "
                    "resource_id = ?1",
                    id),
              1);
}

TEST_F(LeadsTest, TheListHoldsTheNewest3000AndNamesNoGoneCreator) {
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3001)\n"
         "INSERT INTO leads (id, name, phone, user_id, updated_at) SELECT 'L' || i, 'Lead ' || i, '0100', 'gone', i FROM n");
    const Json list = leads();
    ASSERT_EQ(list.size(), 3000u);
    EXPECT_EQ(list.front()["id"], "L3001");
    EXPECT_EQ(list.back()["id"], "L2");
    EXPECT_TRUE(list.front()["userName"].is_null());
}

TEST_F(LeadsTest, RegisteringFromALeadMarksItWon) {
    exec("INSERT INTO leads (id, name, phone, status, lost_reason, next_follow_up, contacts, updated_at)\n"
         "VALUES ('LEAD-1', 'Was lost', '0100', 'lost', 'too far', '2031-01-01', 3, 1)");
    add_member(member_record("1700000000001", "Was lost"), {{"leadId", "LEAD-1"}});
    const Json row = lead("LEAD-1");
    EXPECT_EQ(row["status"], "won");
    EXPECT_EQ(row["memberId"], "1700000000001");
    EXPECT_TRUE(row["nextFollowUp"].is_null());
    EXPECT_EQ(row["lostReason"], "too far");
    EXPECT_EQ(row["contacts"], 3);
    EXPECT_GT(row["updatedAt"].get<std::int64_t>(), 1);

    // A lead that is gone does not stop the registration.
    add_member(member_record("1700000000002", "No lead"), {{"leadId", "LEAD-404"}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM members"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM leads WHERE status = 'won'"), 1);
}

}  // namespace
}  // namespace zarvo::testing
