// The day-pass report of a period: totals, takings by day and method, and the visitors ranked.
#include <gtest/gtest.h>

#include <string>

#include "daypass/daypass_fixture.hpp"

namespace zarvo::testing {
namespace {

// Sells a few passes with chosen prices, dates and genders, asks for the report of a period, and
// compares it with totals worked out by hand. One helper returns the raw reply for tests of
// refusals; the other builds on it, expects success and returns the value. The tests cover the
// totals, the grouping of passes into visitors, the link to members, and what a reader limited to
// one gender sees.
class DayPassReportTest : public DayPassFixture {
protected:
    Reply try_report(const std::string& from, const std::string& to, const std::string& token = "") {
        return app.call("get_day_pass_report", Json{{"token", token.empty() ? admin : token}, {"from", from}, {"to", to}});
    }
    Json report(const std::string& from, const std::string& to, const std::string& token = "") {
        const Reply reply = try_report(from, to, token);
        EXPECT_TRUE(reply.ok) << reply.error;
        return reply.value;
    }
    // Returns the first visitor with this name, or a JSON null. Visitors with different phones can
    // share a name, so use it only where the name is unique in the report.
    static Json visitor_named(const Json& report, const std::string& name) {
        for (const Json& visitor : report["visitors"]) {
            if (visitor["fullName"] == name) return visitor;
        }
        return nullptr;
    }
};

TEST_F(DayPassReportTest, ThreePassesAt50And50And60Bring160AtAnAverageOf53) {
    sell(pass("Ali", "2025-03-10", {{"price", 50}}));
    sell(pass("Omar", "2025-03-10", {{"price", 50}, {"method", "card"}}));
    sell(pass("Mona", "2025-03-12", {{"price", 60}, {"gender", "female"}}));
    // One day past the end of the period; if it were counted, revenue would be 660 instead of 160.
    sell(pass("Outside", "2025-03-13", {{"price", 500}}));

    const Json r = report("2025-03-10", "2025-03-12");
    EXPECT_EQ(r["count"], 3);
    EXPECT_EQ(r["revenue"], 160);
    // 160 over 3 passes is 53.33, reported as the whole number 53.
    EXPECT_EQ(r["avgPrice"], 53);
    EXPECT_EQ(r["male"], 2);
    EXPECT_EQ(r["female"], 1);
    EXPECT_EQ(r["uniqueVisitors"], 3);
    EXPECT_EQ(r["converted"], 0);
    // Each entry is a date, its number of passes and its takings. 03-11 had no passes and gets no
    // entry.
    EXPECT_EQ(r["byDay"], Json::parse(R"([["2025-03-10",2,100],["2025-03-12",1,60]])"));
    EXPECT_EQ(r["byMethod"].size(), 2u);
    // The order of the methods is left open: each line is compared with the one expected for its
    // own method.
    for (const Json& line : r["byMethod"]) {
        EXPECT_EQ(line, line[0] == "cash" ? Json::parse(R"(["cash",2,110])") : Json::parse(R"(["card",1,50])"));
    }
    ASSERT_EQ(r["rows"].size(), 3u);
    EXPECT_EQ(r["rows"][0]["fullName"], "Mona");
    EXPECT_EQ(r["rows"][0]["visits"], 1);

    const std::string keys[] = {"count",  "revenue", "uniqueVisitors", "male", "female", "converted",
                                "avgPrice", "byDay", "byMethod",       "rows", "visitors"};
    // The keys must come in exactly this order, which is not alphabetical, so the test also
    // depends on Json keeping the order in which they were written.
    std::size_t index = 0;
    for (const auto& [key, value] : r.items()) EXPECT_EQ(key, keys[index++]);

    // With no passes the average is 0, and the report still has every key, its lists empty.
    const Json backwards = report("2025-03-12", "2025-03-10");
    EXPECT_EQ(backwards, Json::parse(R"({"count":0,"revenue":0,"uniqueVisitors":0,"male":0,"female":0,
        "converted":0,"avgPrice":0,"byDay":[],"byMethod":[],"rows":[],"visitors":[]})"));
    EXPECT_EQ(try_report("2025-03-10", "2025-3-12").error, "Invalid date");
}

TEST_F(DayPassReportTest, VisitorsGroupByPhoneOrElseByNameAndRankByVisits) {
    sell(pass("Ahmed", "2025-03-10", {{"phone", "0100"}, {"price", 40}}));
    sell(pass("Ahmed Ali", "2025-03-14", {{"phone", "0100"}, {"price", 40}, {"gender", "female"}}));
    sell(pass("Ahmed", "2025-03-12", {{"phone", "0100"}, {"price", 40}}));
    // Has the same name as the visitor with phone 0100 but no phone, so it starts a visitor of its
    // own instead of joining that one.
    sell(pass("Ahmed", "2025-03-11", {{"price", 90}}));
    sell(pass("Ahmed", "2025-03-15", {{"price", 90}}));
    sell(pass("Nour", "2025-03-11", {{"price", 100}, {"gender", "female"}}));

    const Json r = report("2025-03-01", "2025-03-31");
    EXPECT_EQ(r["uniqueVisitors"], 3);
    // Visits rank before money: 3 visits worth 120 stand above 2 visits worth 180. The first
    // visitor carries the name from the pass of 03-14 but is male, although that pass was sold as
    // female, so name and gender need not come from the same pass. The 03-14 pass was sold before
    // the 03-12 one, so the last date follows visit dates, not the order of sale.
    EXPECT_EQ(r["visitors"], Json::parse(R"([
        {"fullName":"Ahmed Ali","phone":"0100","gender":"male","visits":3,"total":120,
         "firstDate":"2025-03-10","lastDate":"2025-03-14","memberId":null},
        {"fullName":"Ahmed","phone":null,"gender":"male","visits":2,"total":180,
         "firstDate":"2025-03-11","lastDate":"2025-03-15","memberId":null},
        {"fullName":"Nour","phone":null,"gender":"female","visits":1,"total":100,
         "firstDate":"2025-03-11","lastDate":"2025-03-11","memberId":null}])"));
}

TEST_F(DayPassReportTest, AVisitorCountsAsConvertedByALinkedPassInsideThePeriod) {
    add_simple_member("M1");
    add_simple_member("M2");
    const std::string linked = sell(pass("Ali", "2025-03-10", {{"phone", "0100"}}));
    app.ok("mark_day_pass_converted", {{"token", admin}, {"id", linked}, {"memberId", "M1"}});
    sell(pass("Ali", "2025-03-20", {{"phone", "0100"}}));  // sold after joining: not linked
    // Linked, but dated before the period, so Omar's unlinked March pass leaves him unconverted in
    // the March report.
    const std::string before = sell(pass("Omar", "2025-02-10"));
    app.ok("mark_day_pass_converted", {{"token", admin}, {"id", before}, {"memberId", "M2"}});
    sell(pass("Omar", "2025-03-11"));

    const Json r = report("2025-03-01", "2025-03-31");
    EXPECT_EQ(r["uniqueVisitors"], 2);
    EXPECT_EQ(r["converted"], 1);
    EXPECT_EQ(visitor_named(r, "Ali")["memberId"], "M1");
    EXPECT_TRUE(visitor_named(r, "Omar")["memberId"].is_null());
    // From 03-15 on only Ali's second, unlinked pass remains, so the same visitor no longer counts
    // as converted.
    EXPECT_EQ(report("2025-03-15", "2025-03-31")["converted"], 0);
}

TEST_F(DayPassReportTest, AScopedReaderSeesOneGenderAndEitherPermissionOpensTheReport) {
    sell(pass("Mona", "2025-03-10", {{"gender", "female"}, {"price", 60}}));
    // Sold without a gender, hence male: it is hidden from the reader limited to women but shares
    // its name with the pass above.
    sell(pass("Mona", "2025-03-11", {{"price", 40}}));
    sell(pass("Ali", "2025-03-10", {{"price", 50}}));

    const std::string women_reports = sign_in_with_keys(app, admin, {"reports:view"}, "female");
    const Json r = report("2025-03-01", "2025-03-31", women_reports);
    EXPECT_EQ(r["count"], 1);
    EXPECT_EQ(r["revenue"], 60);
    EXPECT_EQ(r["male"], 0);
    EXPECT_EQ(r["female"], 1);
    EXPECT_EQ(r["byDay"], Json::parse(R"([["2025-03-10",1,60]])"));
    EXPECT_EQ(r["visitors"].size(), 1u);
    // Both of Mona's passes count here, though only one is listed and included in the totals.
    EXPECT_EQ(r["rows"][0]["visits"], 2);  // the count still covers both genders

    const std::string pass_viewer = sign_in_with_keys(app, admin, {"daypass:view"});
    EXPECT_EQ(report("2025-03-01", "2025-03-31", pass_viewer)["count"], 3);
    // Selling alone opens nothing here. Either reports:view or daypass:view would do, but the
    // error names only the first.
    const std::string seller = sign_in_with_keys(app, admin, {"daypass:create"});
    EXPECT_EQ(try_report("2025-03-01", "2025-03-31", seller).error, "PERMISSION_DENIED:reports:view");
    const ArabicInterface arabic;
    EXPECT_EQ(try_report("2025/03/01", "2025-03-31").error, "تاريخ غير صحيح");
}

}  // namespace
}  // namespace zarvo::testing
