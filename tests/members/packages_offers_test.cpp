// The club's price list: packages cheapest first, offers newest first, and what the back end
// changes on the way in.
#include <gtest/gtest.h>

#include "members/member_fixture.hpp"

namespace zarvo::testing {
namespace {

// Runs the package and offer commands through `app` and checks two things: the JSON replies and
// the rows left in the database. The helpers build and store valid packages, which the tests then
// bend one field at a time. Successful calls go through `app.ok` and refusals through `app.error`.
// Row counts on `packages`, `offers` and `audit_logs` then show whether a refused command left
// anything behind. Prices, bounds, type rules, deletion and permission keys are covered this way.
class PackagesOffersTest : public MemberFixture {
protected:
    // Leaves out `sessions`, `maxFreezeDays`, `active` and `createdAt`, so a test that doesn't set
    // them itself exercises the back end's defaults.
    Json package(const std::string& id, std::int64_t price) {
        return Json{{"id", id}, {"name", "Package " + id}, {"price", price}, {"durationDays", 30}, {"notes", nullptr}};
    }
    void add_package(Json record) { app.ok("add_package", {{"token", admin}, {"package", std::move(record)}}); }
};

TEST_F(PackagesOffersTest, PackagesComeCheapestFirstWithDefaults) {
    // The prices go in as 900, 0, 300, so neither insertion order nor its reverse matches the
    // expected order 0, 300, 900.
    add_package(package("PKG-gold", 900));
    Json odd = package("PKG-odd", 0);
    odd["createdAt"] = 12345;
    add_package(odd);
    Json paused = package("PKG-pause", 300);
    // A package's `active` is an integer that comes back as sent: 2 is listed as 2, not folded
    // into true or false.
    paused["active"] = 2;
    paused["sessions"] = 12;
    add_package(paused);

    const Json list = app.ok("get_packages", {{"token", admin}});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["id"], "PKG-odd");
    EXPECT_EQ(list[1]["id"], "PKG-pause");
    EXPECT_EQ(list[2]["id"], "PKG-gold");

    // A free package is allowed; the clock, not the request, dates it.
    EXPECT_EQ(list[0]["price"], 0);
    EXPECT_EQ(list[0]["sessions"], 0);
    EXPECT_EQ(list[0]["maxFreezeDays"], 0);
    EXPECT_NE(list[0]["createdAt"], 12345);
    // A package sent without the optional keys is active and time-based; a paused one is listed too.
    EXPECT_EQ(list[2]["active"], 1);
    EXPECT_EQ(list[2]["sessions"], 0);
    EXPECT_EQ(list[1]["active"], 2);
    EXPECT_EQ(list[1]["sessions"], 12);
    // The five keys sent by package() plus `sessions`, `maxFreezeDays`, `active` and `createdAt`
    // make nine.
    EXPECT_EQ(list[0].size(), 9u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'create_package'"), 3);
}

TEST_F(PackagesOffersTest, UpdateKeepsTheCreationTime) {
    add_package(package("PKG-1", 500));
    // The creation time is set by the back end, so it has to be read back before the update to
    // have something to compare with.
    const std::int64_t created = app.ok("get_packages", {{"token", admin}})[0]["createdAt"];
    Json changed = package("PKG-1", 600);
    changed["name"] = "Renamed";
    changed["sessions"] = 8;
    changed["maxFreezeDays"] = 14;
    changed["notes"] = "morning only";
    // A false date sent with the update has to be ignored; the last check expects `created`, not
    // 1.
    changed["createdAt"] = 1;
    app.ok("update_package", {{"token", admin}, {"package", changed}});

    const Json stored = app.ok("get_packages", {{"token", admin}})[0];
    EXPECT_EQ(stored["name"], "Renamed");
    EXPECT_EQ(stored["price"], 600);
    EXPECT_EQ(stored["sessions"], 8);
    EXPECT_EQ(stored["maxFreezeDays"], 14);
    EXPECT_EQ(stored["notes"], "morning only");
    EXPECT_EQ(stored["createdAt"], created);
}

TEST_F(PackagesOffersTest, ArrayFormAndTypeRules) {
    // Five values make an active, time-based package.
    app.ok("add_package", {{"token", admin}, {"package", Json::array({"PKG-a", "Array", 100, 30, nullptr})}});
    EXPECT_EQ(app.ok("get_packages", {{"token", admin}})[0]["active"], 1);

    // JSON true does not pass for the integer `active` of a package, and the error names the
    // argument that failed to parse.
    Json boolean_active = package("PKG-b", 100);
    boolean_active["active"] = true;
    EXPECT_NE(app.error("add_package", {{"token", admin}, {"package", boolean_active}}).find("`package`"),
              std::string::npos);
    Json fraction = package("PKG-c", 0);
    // Prices are whole numbers, so 99.5 is refused rather than rounded.
    fraction["price"] = 99.5;
    app.error("add_package", {{"token", admin}, {"package", fraction}});
    // Ten values, one more than the nine fields a package has.
    Json too_long = Json::array({"PKG-d", "x", 1, 1, nullptr, 0, 1, 0, 0, 0});
    app.error("add_package", {{"token", admin}, {"package", too_long}});
    // Offers take the opposite rule to packages: their `active` must be a boolean, so the integer
    // 1 is refused.
    Json integer_active = {{"id", "o"}, {"name", "o"}, {"offerType", "percent"}, {"value", 10}, {"active", 1}};
    app.error("add_offer", {{"token", admin}, {"offer", integer_active}});
    // Only PKG-a was stored; the refused packages and the refused offer left no row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM packages"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM offers"), 0);
}

TEST_F(PackagesOffersTest, OffersComeNewestFirstAndOnlyAStoredOneIsActive) {
    for (const char* id : {"100", "200", "300"}) {
        app.ok("add_offer", {{"token", admin},
                             {"offer", {{"id", id}, {"name", std::string("Offer ") + id}, {"offerType", "percent"},
                                        {"value", 10}, {"active", true}}}});
    }
    // The adds may fall on the same clock tick, so the dates are set from the ids to 100, 200 and
    // 300, which fixes the order. This must come before the update below, which has to keep the
    // 100.
    exec("UPDATE offers SET created_at = CAST(id AS INTEGER)");
    // Written by SQL because the command accepts only booleans here. The stored 2 reads back as
    // false although it isn't zero.
    exec("UPDATE offers SET active = 2 WHERE id = '300'");
    // The sixth value, 99, stands in the place of the creation time and is ignored: the offer
    // still lists 100 afterwards.
    app.ok("update_offer", {{"token", admin},
                            {"offer", Json::array({"100", "Fixed 50", "fixed", 50, false, 99})}});

    const Json list = app.ok("get_offers", {{"token", admin}});
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["id"], "300");
    EXPECT_EQ(list[0]["active"], false);
    EXPECT_EQ(list[1]["active"], true);
    EXPECT_EQ(list[2]["id"], "100");
    EXPECT_EQ(list[2]["offerType"], "fixed");
    EXPECT_EQ(list[2]["value"], 50);
    EXPECT_EQ(list[2]["active"], false);
    EXPECT_EQ(list[2]["createdAt"], 100);
}

TEST_F(PackagesOffersTest, DeletingDetachesMembersButKeepsTheirMoneyAndHistory) {
    Json pkg = package("PKG-12", 500);
    // The member is expected to keep this count of 12 after the package itself is gone.
    pkg["sessions"] = 12;
    add_package(pkg);
    app.ok("add_offer", {{"token", admin},
                         {"offer", {{"id", "7"}, {"name", "Ten"}, {"offerType", "percent"}, {"value", 10},
                                    {"active", true}}}});
    Json record = member_record("1700000000001", "Omar");
    record["packageId"] = "PKG-12";
    record["offerId"] = "7";
    record["discountAmount"] = 50;
    add_member(record);

    app.ok("delete_package", {{"token", admin}, {"id", "PKG-12"}});
    app.ok("delete_offer", {{"token", admin}, {"id", "7"}});
    const Json member = app.ok("get_members", {{"token", admin}})[0];
    // Only the two links are cleared. The sessions, discount and price were copied to the member
    // and must not change when the price list does.
    EXPECT_TRUE(member["packageId"].is_null());
    EXPECT_TRUE(member["offerId"].is_null());
    EXPECT_EQ(member["sessionsTotal"], 12);
    EXPECT_EQ(member["discountAmount"], 50);
    EXPECT_EQ(member["subscriptionPrice"], 500);
    // The subscription row still names PKG-12, so code that joins subscriptions to packages has to
    // cope with an id that no longer matches.
    EXPECT_EQ(count("SELECT COUNT(*) FROM subscriptions WHERE package_id = 'PKG-12'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action IN ('delete_package', 'delete_offer')"
                    " AND details IS NULL"),
              2);
}

TEST_F(PackagesOffersTest, UnknownIdsAndRepeatedIdsFailWithoutAnAuditRow) {
    // This add accounts for the single audit row expected at the end; the failures after it must
    // add none.
    add_package(package("PKG-1", 500));
    EXPECT_EQ(app.error("update_package", {{"token", admin}, {"package", package("PKG-none", 1)}}),
              "Package not found");
    EXPECT_EQ(app.error("delete_package", {{"token", admin}, {"id", "PKG-none"}}), "Package not found");
    // Five values are enough for an offer, so this gets past parsing and fails on the lookup.
    EXPECT_EQ(app.error("update_offer", {{"token", admin},
                                         {"offer", Json::array({"9", "x", "fixed", 5, true})}}),
              "Offer not found");
    EXPECT_EQ(app.error("delete_offer", {{"token", admin}, {"id", "9"}}), "Offer not found");
    // The repeated id is caught by the database's unique constraint, whose message is passed on,
    // so the test looks for one word instead of the full text.
    EXPECT_NE(app.error("add_package", {{"token", admin}, {"package", package("PKG-1", 700)}}).find("UNIQUE"),
              std::string::npos);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE resource_type IN ('packages', 'offers')"), 1);
    // Still 500 and not 700: a repeated add fails instead of overwriting the stored package.
    EXPECT_EQ(app.ok("get_packages", {{"token", admin}})[0]["price"], 500);
}

TEST_F(PackagesOffersTest, PricesAndOfferValuesStayWithinRange) {
    EXPECT_EQ(app.error("add_package", {{"token", admin}, {"package", package("PKG-big", 1'000'000'000'001)}}),
              "Invalid amount");
    // The limit itself is accepted and one more is refused, so the upper bound is inclusive.
    add_package(package("PKG-max", 1'000'000'000'000));
    // A negative price would pay members to join.
    EXPECT_EQ(app.error("add_package", {{"token", admin}, {"package", package("PKG-neg", -5)}}), "Invalid amount");
    // Updates go through the same check as adds, and the stored price stays at the maximum.
    EXPECT_EQ(app.error("update_package", {{"token", admin}, {"package", package("PKG-max", -5)}}), "Invalid amount");
    EXPECT_EQ(app.ok("get_packages", {{"token", admin}})[0]["price"], 1'000'000'000'000);
    // Lies one past the limit on the negative side.
    EXPECT_EQ(app.error("add_offer", {{"token", admin},
                                      {"offer", Json::array({"1", "x", "fixed", -1'000'000'000'001, true})}}),
              "Invalid amount");
    EXPECT_EQ(count("SELECT COUNT(*) FROM packages"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM offers"), 0);
}

TEST_F(PackagesOffersTest, DurationVisitsAndFreezeAllowanceStayWithinBounds) {
    add_package(package("PKG-1", 500));
    // Looks a package up through the listing and returns a null Json when the id isn't there,
    // which is what a refused add should leave.
    const auto stored = [&](const std::string& id) {
        for (const Json& p : app.ok("get_packages", {{"token", admin}})) {
            if (p["id"] == id) return p;
        }
        return Json();
    };
    struct Case {
        const char* key;
        std::int64_t value;
        bool accepted;
    };
    // Tries both edges of each range and the value just outside: 1 to 3'650 days, 0 to 10'000
    // sessions, 0 to 3'650 freeze days. 2'147'483'648 is one more than a signed 32-bit integer can
    // hold and must get the same refusal as 3'651.
    const Case cases[] = {
        {"durationDays", -30, false},    {"durationDays", 0, false},     {"durationDays", 1, true},
        {"durationDays", 3'650, true},   {"durationDays", 3'651, false}, {"sessions", -1, false},
        {"sessions", 0, true},           {"sessions", 10'000, true},     {"sessions", 10'001, false},
        {"maxFreezeDays", -1, false},    {"maxFreezeDays", 0, true},     {"maxFreezeDays", 3'650, true},
        {"maxFreezeDays", 3'651, false}, {"maxFreezeDays", 2'147'483'648, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        // Removes PKG-new so that the next add doesn't fail on a repeated id, and keeps PKG-1 as
        // the target of the updates.
        exec("DELETE FROM packages WHERE id != 'PKG-1'");
        for (const char* command : {"add_package", "update_package"}) {
            // One side has to be a std::string, because comparing two `const char*` would compare
            // addresses and not text.
            Json record = package(command == std::string("add_package") ? "PKG-new" : "PKG-1", 100);
            record[c.key] = c.value;
            // `call` returns the reply either way, which suits a loop where the case decides
            // between success and refusal.
            const Reply reply = app.call(command, Json{{"token", admin}, {"package", record}});
            const Json after = stored(record["id"]);
            if (c.accepted) {
                EXPECT_TRUE(reply.ok) << command << ": " << reply.error;
                EXPECT_EQ(after[c.key], c.value) << command;
            } else {
                EXPECT_EQ(reply.error, "Invalid package details") << command;
                // After a refused add there is no package; after a refused update PKG-1 exists but
                // must not hold the value. The null test comes first because a null Json has no
                // key to read.
                EXPECT_TRUE(after.is_null() || after[c.key] != c.value) << command;
            }
        }
    }
    // One row for PKG-1 and one for each of the six accepted cases; refused calls are not audited.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'create_package'"), 1 + 6);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'update_package'"), 6);
}

TEST_F(PackagesOffersTest, ReadingNeedsASessionAndChangingNeedsItsKey) {
    const std::string viewer = sign_in_with_keys(app, admin, {"packages:view", "offers:view"});
    EXPECT_EQ(app.ok("get_packages", {{"token", viewer}}), Json::array());
    EXPECT_EQ(app.ok("get_offers", {{"token", viewer}}), Json::array());
    EXPECT_EQ(app.error("add_package", {{"token", viewer}, {"package", package("PKG-1", 1)}}),
              "PERMISSION_DENIED:packages:create");
    // No PKG-1 exists here, yet the answer is the missing key and not "Package not found":
    // permission is checked before the lookup.
    EXPECT_EQ(app.error("update_package", {{"token", viewer}, {"package", package("PKG-1", 1)}}),
              "PERMISSION_DENIED:packages:edit");
    EXPECT_EQ(app.error("delete_offer", {{"token", viewer}, {"id", "1"}}), "PERMISSION_DENIED:offers:delete");
    // A token that belongs to no session is refused even for reading.
    EXPECT_EQ(app.error("get_packages", {{"token", "nope"}}), "SESSION_INVALID");
}

}  // namespace
}  // namespace zarvo::testing
