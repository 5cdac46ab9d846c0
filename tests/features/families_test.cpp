// Family groups: building and regrouping them, the discount a renewal asks for, unknown groups,
// all-or-nothing saves, and a desk limited to one gender.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "training/training_fixture.hpp"

namespace zarvo::testing {
namespace {

// The women's desk test compares whole error strings with this text, so discount lookups, saves
// and deletes have to refuse in exactly the same words.
constexpr const char* refusal = "You're not allowed to see this member's data";

// Each test starts with members M1 to M4 in no group and works through the app's commands, then
// reads the tables directly to see what was really stored. In the helpers that take a token, an
// empty string means the admin's session, so they can't be used to send an empty token.
class FamiliesTest : public MemberFixture {
protected:
    void SetUp() override {
        for (const char* id : {"M1", "M2", "M3", "M4"}) add_simple_member(id);
    }

    // `id` absent (nullopt) is left out of the call altogether.
    Reply try_save(const std::optional<Json>& id, const std::string& name, std::int64_t pct,
                   const std::vector<std::string>& members, const std::string& token = "") {
        // `memberIds` is the whole wanted membership, not a change to it: members of the group who
        // are left out of the list lose their group.
        Json arguments{{"token", token.empty() ? admin : token},
                       {"name", name},
                       {"discountPct", pct},
                       {"memberIds", members}};
        // The optional keeps three cases apart: nullopt leaves the key out, a Json null sends
        // `"id": null`, and an empty string sends `"id": ""`.
        if (id) arguments["id"] = *id;
        return app.call("save_family", arguments);
    }
    // A new group (no id at all); returns its id.
    std::string create(const std::string& name, std::int64_t pct, const std::vector<std::string>& members) {
        // A failed save is reported with EXPECT because ASSERT can't be used in a function that
        // returns a value. The caller then gets an empty id and runs on, so later failures in the
        // same test may only be a result of this one.
        const Reply reply = try_save(std::nullopt, name, pct, members);
        EXPECT_TRUE(reply.ok) << reply.error;
        return reply.ok ? reply.value.get<std::string>() : std::string();
    }
    void edit(const std::string& id, const std::string& name, std::int64_t pct, const std::vector<std::string>& members) {
        const Reply reply = try_save(id, name, pct, members);
        EXPECT_TRUE(reply.ok) << reply.error;
    }

    Json discount_of(const std::string& member_id, const std::string& token = "") {
        // The answer is a two-element array, percentage first and group name second, and not an
        // object with keys.
        return app.ok("get_member_family_discount", {{"token", token.empty() ? admin : token}, {"memberId", member_id}});
    }
    // Reads the column itself, so it also shows an id whose group row is gone, which the discount
    // command hides by answering `[0,null]`.
    std::string family_of(const std::string& member_id) {
        return text("SELECT COALESCE(family_id, '<none>') FROM members WHERE id = ?1", member_id);
    }
    // Each group as "name: member, member" in the order get_families gives.
    std::vector<std::string> listing(const std::string& token = "") {
        // Members appear by id but in the order the command returned them, so these lines check
        // the sorting too. A group without members comes out as its name and a colon, such as "Gym
        // friends:".
        std::vector<std::string> lines;
        for (const Json& group : app.ok("get_families", {{"token", token.empty() ? admin : token}})) {
            std::string line = group["name"].get<std::string>() + ":";
            for (const Json& member : group["members"]) line += " " + member["id"].get<std::string>();
            lines.push_back(line);
        }
        return lines;
    }
    // Tests take this count after their setup and compare it at the end. A save that succeeds adds
    // a row, so every `create` has to come before the count is taken.
    std::int64_t audit_rows() { return count("SELECT COUNT(*) FROM audit_logs"); }
    std::int64_t groups() { return count("SELECT COUNT(*) FROM family_groups"); }
};

TEST_F(FamiliesTest, TheDiscountIsKeptWithin0To90) {
    struct Case {
        std::int64_t sent;
        std::int64_t stored;
    };
    // 90 and 0 are the inclusive ends, and 91 is the first value pulled back. The two int64
    // extremes show that the number is limited at full width: narrowing it first could wrap it
    // into the allowed range.
    const Case cases[] = {{150, 90}, {-5, 0}, {0, 0}, {90, 90}, {91, 90}, {15, 15},
                          {std::numeric_limits<std::int64_t>::max(), 90},
                          {std::numeric_limits<std::int64_t>::min(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        // Each pass makes another group with the same name, which is allowed, and moves M1 and M2
        // into it. The discount read below therefore belongs to this pass's group and not to an
        // earlier one.
        const std::string id = create("Hassan family", c.sent, {"M1", "M2"});
        // Reading the column shows that the limit is applied when saving, not only when the
        // discount is asked for.
        EXPECT_EQ(count("SELECT discount_pct FROM family_groups WHERE id = ?1", id), c.stored);
        // 0 still names the group; the renewal form is what skips a 0 % family.
        EXPECT_EQ(discount_of("M1"), (Json{c.stored, "Hassan family"}));
    }
}

TEST_F(FamiliesTest, AnAbsentNullOrEmptyIdCreatesAGroup) {
    // Each call gets a member of its own, so no save takes a member from a group made before it.
    const std::string absent = create("First", 10, {"M1"});
    const Reply with_null = try_save(nullptr, "Second", 10, {"M2"});
    const Reply with_empty = try_save("", "Third", 10, {"M3"});
    // ASSERT ends the test here because the ids are read from these replies next, and a failed
    // reply has no id to give.
    ASSERT_TRUE(with_null.ok) << with_null.error;
    ASSERT_TRUE(with_empty.ok) << with_empty.error;

    const std::vector<std::string> ids{absent, with_null.value.get<std::string>(), with_empty.value.get<std::string>()};
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    EXPECT_EQ(groups(), 3);
    for (const std::string& id : ids) {
        EXPECT_EQ(id.size(), 36u);
        EXPECT_GT(count("SELECT created_at FROM family_groups WHERE id = ?1", id), 0);
        // One save writes exactly one audit row. It is filed under the resource type `members`,
        // though its resource id is the group's.
        EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'save_family' AND resource_type = 'members' "
                        "AND resource_id = ?1",
                        id),
                  1);
    }
    // The member of the group made with an empty id is checked, since an empty string could
    // otherwise have been stored as the id itself.
    EXPECT_EQ(family_of("M3"), ids[2]);
}

TEST_F(FamiliesTest, RegroupingMovesAndReleasesMembers) {
    const std::string hassan = create("Hassan family", 10, {"M1", "M2", "M3"});
    // A member holds a single family id, so naming M1 here takes it out of the Hassans without
    // that group being saved again.
    const std::string friends = create("Gym friends", 5, {"M4", "M1"});
    // M1 moved; the Hassans keep the rest.
    EXPECT_EQ(family_of("M1"), friends);
    EXPECT_EQ(family_of("M2"), hassan);
    EXPECT_EQ(discount_of("M1"), (Json{5, "Gym friends"}));

    // A shorter list leaves the omitted members with no group at all.
    const std::int64_t created_at = count("SELECT created_at FROM family_groups WHERE id = ?1", hassan);
    // Before this call the group holds M2 and M3. The list names M3 twice, which counts once and
    // is no error, and leaves out M2, which is released.
    edit(hassan, "The Hassans", 20, {"M3", "M3"});
    EXPECT_EQ(family_of("M2"), "<none>");
    EXPECT_EQ(family_of("M3"), hassan);
    // A member without a group gets 0 and a null name, the same pair an unknown member gets.
    EXPECT_EQ(discount_of("M2"), (Json{0, nullptr}));
    EXPECT_EQ(discount_of("M3"), (Json{20, "The Hassans"}));
    EXPECT_EQ(count("SELECT created_at FROM family_groups WHERE id = ?1", hassan), created_at);
    EXPECT_EQ(groups(), 2);

    // An unknown member id changes nothing; an empty list empties the group, which stays.
    edit(friends, "Gym friends", 5, {"NOBODY"});
    // The edit sent only an id that matches nobody, so after M1 and M4 were released there was no
    // one to attach.
    EXPECT_EQ(family_of("M1"), "<none>");
    EXPECT_EQ(family_of("M4"), "<none>");
    // Counted over the whole table: M3 in the Hassans is the one member left with a group.
    EXPECT_EQ(count("SELECT COUNT(*) FROM members WHERE family_id IS NOT NULL"), 1);
    // Gym friends was created second and so comes first. Renaming the Hassans did not change their
    // place.
    EXPECT_EQ(listing(), (std::vector<std::string>{"Gym friends:", "The Hassans: M3"}));
}

TEST_F(FamiliesTest, TheRenewalsDiscountIsAPairOfPercentageAndName) {
    create("Hassan family", 150, {"M1"});
    const std::string gone = create("Gone family", 30, {"M2"});
    // Deleting the row directly skips the step in which `delete_family` releases the members, so
    // M2 keeps an id that leads nowhere.
    exec("DELETE FROM family_groups WHERE id = ?1", gone);  // M2 still points at it

    // Comparing the dumped text fixes the order of the pair and the JSON type of each element. The
    // 150 that was sent comes back as 90.
    EXPECT_EQ(discount_of("M1").dump(), R"([90,"Hassan family"])");
    for (const char* member : {"M2" /* a group that is no more */, "M3" /* no group */, "NOBODY"}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(discount_of(member).dump(), "[0,null]");
    }
    // Any signed-in desk may ask, whatever its keys.
    EXPECT_EQ(discount_of("M1", sign_in_with_keys(app, admin, {})), (Json{90, "Hassan family"}));
}

TEST_F(FamiliesTest, TheNameIsTrimmedAndRequired) {
    // Only the outer white space goes, including the tab and the newline; the space between the
    // two words stays.
    const std::string id = create("  Hassan family \t\n", 10, {"M1"});
    EXPECT_EQ(text("SELECT name FROM family_groups WHERE id = ?1", id), "Hassan family");
    // The audit row carries the trimmed name as well, so trimming happens before either row is
    // written.
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE resource_id = ?1", id), "Hassan family");
    EXPECT_EQ(app.ok("get_families", {{"token", admin}})[0]["name"], "Hassan family");

    const std::int64_t audits = audit_rows();
    for (const char* blank : {"", "   ", "\t\n"}) {
        SCOPED_TRACE(blank);
        // Tabs and newlines count as blank here too, so a name made only of them is refused like
        // an empty one.
        EXPECT_EQ(try_save(std::nullopt, blank, 10, {"M2"}).error, "Enter the family name");
        // Editing with a blank name leaves the group as it was.
        EXPECT_EQ(try_save(id, blank, 50, {"M2"}).error, "Enter the family name");
    }
    {
        // The block ends the Arabic interface when this object goes out of scope. Without it,
        // later checks in the test would run under the other language.
        ArabicInterface arabic;
        EXPECT_EQ(try_save("", " ", 10, {"M2"}).error, "اكتب اسم العيلة");
    }
    EXPECT_EQ(groups(), 1);
    // The refused edits listed only M2. M1 still being in the group shows that the name is checked
    // before anyone is released.
    EXPECT_EQ(family_of("M1"), id);
    EXPECT_EQ(family_of("M2"), "<none>");
    EXPECT_EQ(audit_rows(), audits);
}

TEST_F(FamiliesTest, AGroupThatIsNotThereIsNotFound) {
    const std::string hassan = create("Hassan family", 10, {"M1"});
    const std::int64_t audits = audit_rows();

    // An id that matches no group is an error and doesn't create a group under that id. M1 is in
    // the list so that a save which moved members before looking for the group would show up
    // below.
    EXPECT_EQ(try_save("NO-SUCH-GROUP", "Ghosts", 10, {"M1", "M2"}).error, "Family not found");
    EXPECT_EQ(app.error("delete_family", {{"token", admin}, {"id", "NO-SUCH-GROUP"}}), "Family not found");
    {
        ArabicInterface arabic;
        EXPECT_EQ(try_save("NO-SUCH-GROUP", "Ghosts", 10, {"M2"}).error, "العيلة مش موجودة");
        EXPECT_EQ(app.error("delete_family", {{"token", admin}, {"id", "NO-SUCH-GROUP"}}), "العيلة مش موجودة");
    }
    EXPECT_EQ(family_of("M1"), hassan);
    EXPECT_EQ(family_of("M2"), "<none>");
    EXPECT_EQ(groups(), 1);
    EXPECT_EQ(audit_rows(), audits);
}

TEST_F(FamiliesTest, DeletingAGroupReleasesItsMembersWithoutAnAuditRow) {
    const std::string hassan = create("Hassan family", 10, {"M1", "M2"});
    const std::string friends = create("Gym friends", 5, {"M3"});
    // Taken after both creates, which write a row each, so the comparison at the end covers the
    // delete alone.
    const std::int64_t audits = audit_rows();

    EXPECT_TRUE(app.ok("delete_family", {{"token", admin}, {"id", hassan}}).is_null());
    // No member keeps the deleted group's id, unlike after a plain DELETE on `family_groups`.
    EXPECT_EQ(count("SELECT COUNT(*) FROM members WHERE family_id = ?1", hassan), 0);
    EXPECT_EQ(family_of("M3"), friends);
    EXPECT_EQ(listing(), (std::vector<std::string>{"Gym friends: M3"}));
    EXPECT_EQ(discount_of("M1"), (Json{0, nullptr}));
    EXPECT_EQ(audit_rows(), audits);
    // Gone means gone: a second delete finds nothing.
    EXPECT_EQ(app.error("delete_family", {{"token", admin}, {"id", hassan}}), "Family not found");
}

TEST_F(FamiliesTest, TheListIsNewestGroupFirstWithMembersByName) {
    add_member(member_record("A", "Zeinab Adel", "female"));
    add_member(member_record("B", "Ali Hassan"));
    add_member(member_record("C", "Mona Hassan", "female"));
    exec("UPDATE members SET remaining_amount = 150, phone_number = '01000000001', "
         "subscription_end_date = '2025-03-01' WHERE id = 'B'");
    // The saves list their members in the opposite of the expected order, here A before M1 and
    // below C before B. A command that simply gave back the saved order would fail.
    const std::string older = create("Adels", 0, {"A", "M1"});
    const std::string newer = create("Hassans", 10, {"C", "B"});
    const std::string newest = create("Empty so far", 5, {});
    // Same instant for all three: the order of creation still decides.
    exec("UPDATE family_groups SET created_at = 1");

    const Json families = app.ok("get_families", {{"token", admin}});
    ASSERT_EQ(families.size(), 3u);
    // A group without members is still listed, and its `members` is an empty array, not null.
    EXPECT_EQ(families[0], (Json{{"id", newest}, {"name", "Empty so far"}, {"discountPct", 5}, {"members", Json::array()}}));
    EXPECT_EQ(families[1]["id"], newer);
    // Ali Hassan comes before Mona Hassan by name although C was saved before B. The whole object
    // is compared, so an added or renamed key fails here.
    EXPECT_EQ(families[1]["members"][0], (Json{{"id", "B"},
                                                {"name", "Ali Hassan"},
                                                {"phone", "01000000001"},
                                                {"endDate", "2025-03-01"},
                                                {"remaining", 150}}));
    EXPECT_EQ(families[1]["members"][1]["name"], "Mona Hassan");
    EXPECT_EQ(families[2]["id"], older);
    EXPECT_EQ(listing(), (std::vector<std::string>{"Empty so far:", "Hassans: B C", "Adels: M1 A"}));

    // A member deleted from the club leaves the group with it.
    app.ok("delete_member", {{"token", admin}, {"id", "B"}});
    EXPECT_EQ(listing()[1], "Hassans: C");
}

TEST_F(FamiliesTest, ASaveOrDeleteThatFailsHalfwayChangesNothing) {
    const std::string hassan = create("Hassan family", 10, {"M1", "M2"});
    const std::int64_t audits = audit_rows();
    // The trigger fires only when M3's family id is written, so the steps before that succeed. In
    // SQLite, RAISE(ABORT) undoes just the statement that failed and leaves the transaction open,
    // so undoing the earlier steps is up to the command's own rollback.
    exec("CREATE TRIGGER refuse_m3 BEFORE UPDATE OF family_id ON members WHEN NEW.id = 'M3' "
         "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
    exec("CREATE TRIGGER refuse_group_delete BEFORE DELETE ON family_groups "
         "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");

    // The members were released and M4 attached before M3 failed: all of it is undone.
    EXPECT_EQ(try_save(hassan, "Renamed", 50, {"M4", "M3"}).error, "disk trouble");
    // For a new group the inserted row has to go as well, which the group count of 1 below
    // confirms.
    EXPECT_EQ(try_save(std::nullopt, "New group", 50, {"M4", "M3"}).error, "disk trouble");
    // Name and percentage are read together, since the failed save had sent new values for both.
    EXPECT_EQ(text("SELECT name || ' ' || discount_pct FROM family_groups WHERE id = ?1", hassan), "Hassan family 10");
    EXPECT_EQ(groups(), 1);
    EXPECT_EQ(family_of("M1"), hassan);
    EXPECT_EQ(family_of("M2"), hassan);
    EXPECT_EQ(family_of("M4"), "<none>");

    // The members were released before the group's row refused to go: they are back.
    EXPECT_EQ(app.error("delete_family", {{"token", admin}, {"id", hassan}}), "disk trouble");
    EXPECT_EQ(family_of("M1"), hassan);
    EXPECT_EQ(family_of("M2"), hassan);
    EXPECT_EQ(audit_rows(), audits);
}

TEST_F(FamiliesTest, EachCommandAsksForItsOwnPermission) {
    const std::string hassan = create("Hassan family", 10, {"M1"});
    // This session can list groups but not change them. The error text names the key that is
    // missing.
    const std::string viewer = sign_in_with_keys(app, admin, {"members:view"});
    EXPECT_EQ(listing(viewer), (std::vector<std::string>{"Hassan family: M1"}));
    EXPECT_EQ(try_save("", "Friends", 10, {"M2"}, viewer).error, "PERMISSION_DENIED:members:edit");
    EXPECT_EQ(try_save(hassan, "Friends", 10, {"M2"}, viewer).error, "PERMISSION_DENIED:members:edit");
    EXPECT_EQ(app.error("delete_family", {{"token", viewer}, {"id", hassan}}), "PERMISSION_DENIED:members:edit");
    // The edit key doesn't include the view key: a session holding only `members:edit` can't list
    // the groups.
    EXPECT_EQ(app.error("get_families", {{"token", sign_in_with_keys(app, admin, {"members:edit"})}}),
              "PERMISSION_DENIED:members:view");
    EXPECT_EQ(groups(), 1);
    EXPECT_EQ(family_of("M2"), "<none>");
}

TEST_F(FamiliesTest, AWomensDeskWorksOnlyWithWomensGroups) {
    add_member(member_record("F1", "Mona Hassan", "female"));
    add_member(member_record("F2", "Salma Hassan", "female"));
    // Gives M1 a real debt. Without it the 0 shown to the desk could be the true value and would
    // prove no hiding.
    exec("UPDATE members SET remaining_amount = 200 WHERE id = 'M1'");
    const std::string mixed = create("Hassan family", 10, {"M1", "F1"});
    const std::string men = create("Gym friends", 5, {"M2"});
    // The fourth argument limits the session to one gender. Both keys are granted, so the refusals
    // below come from that limit and not from a missing permission.
    const std::string desk = sign_in_with_keys(app, admin, {"members:view", "members:edit"}, "female");
    const std::int64_t audits = audit_rows();

    // Groups holding a man keep his place, without his name, phone, end date or debt.
    const Json families = app.ok("get_families", {{"token", desk}});
    ASSERT_EQ(families.size(), 2u);
    // The id stays real while the other fields get fixed fillers: a dash, two empty strings and a
    // zero.
    const Json hidden_man = {{"id", "M2"}, {"name", "—"}, {"phone", ""}, {"endDate", ""}, {"remaining", 0}};
    EXPECT_EQ(families[0]["members"][0], hidden_man);
    const Json& hassans = families[1]["members"];
    ASSERT_EQ(hassans.size(), 2u);
    EXPECT_EQ(hassans[0], (Json{{"id", "M1"}, {"name", "—"}, {"phone", ""}, {"endDate", ""}, {"remaining", 0}}));
    // The admin reads the same entry with its 200, so the value is hidden in the desk's answer and
    // not changed in the table.
    EXPECT_EQ(app.ok("get_families", {{"token", admin}})[1]["members"][0]["remaining"], 200);
    EXPECT_EQ(hassans[1]["name"], "Mona Hassan");
    EXPECT_EQ(hassans[1]["phone"], "01000000000");

    // Anything that would touch a man's group or discount is refused, and nothing is written.
    EXPECT_EQ(app.error("get_member_family_discount", {{"token", desk}, {"memberId", "M1"}}), refusal);
    // One man in the list is enough to refuse the whole save; F2 is not attached on her own.
    EXPECT_EQ(try_save("", "Women", 10, {"F2", "M3"}, desk).error, refusal);
    // The new list names only women, but M1 is in the group now and would be released. The present
    // members count as well as the ones sent.
    EXPECT_EQ(try_save(mixed, "Hassan family", 40, {"F1", "F2"}, desk).error, refusal);
    // An empty list names no man either, yet it would release M2.
    EXPECT_EQ(try_save(men, "Gym friends", 40, {}, desk).error, refusal);
    EXPECT_EQ(app.error("delete_family", {{"token", desk}, {"id", mixed}}), refusal);
    EXPECT_EQ(groups(), 2);
    EXPECT_EQ(family_of("M1"), mixed);
    EXPECT_EQ(family_of("F2"), "<none>");
    EXPECT_EQ(count("SELECT discount_pct FROM family_groups WHERE id = ?1", mixed), 10);
    EXPECT_EQ(audit_rows(), audits);

    // Women's groups are hers to build, change and dissolve; F1 moves out of the mixed group.
    EXPECT_EQ(discount_of("F1", desk), (Json{10, "Hassan family"}));
    // F1 may leave the mixed group because the save changes only her own row, not M1's. The
    // unknown id is passed over and does not cause a refusal.
    const Reply sisters = try_save("", "Hassan sisters", 15, {"F1", "F2", "NOBODY"}, desk);
    ASSERT_TRUE(sisters.ok) << sisters.error;
    const std::string id = sisters.value.get<std::string>();
    EXPECT_EQ(discount_of("F1", desk), (Json{15, "Hassan sisters"}));
    EXPECT_EQ(family_of("M1"), mixed);
    // The shorter list drops F1, so F2 is the one member the delete below has to release.
    EXPECT_TRUE(try_save(id, "Hassan sisters", 20, {"F2"}, desk).ok);
    EXPECT_TRUE(app.ok("delete_family", {{"token", desk}, {"id", id}}).is_null());
    EXPECT_EQ(family_of("F2"), "<none>");
}

}  // namespace
}  // namespace zarvo::testing
