// Bringing a club's spreadsheet in: accepted rows, skipped rows with their reasons, all or nothing.
#include <gtest/gtest.h>

#include "members/visits_fixture.hpp"

namespace zarvo::testing {
namespace {

// These tests send rows of a sheet to the import command and read the stored members back by phone
// number. A row can end in three ways: it is stored, it is skipped and listed with a reason, or it
// breaks a rule and fails the whole sheet. Skipping is decided first, so only rows that would be
// stored can fail the import. A stored row may also bring a subscription period, a payment and a
// card code, and the failure tests check that none of these outlive a failed sheet.
class ImportTest : public VisitsFixture {
protected:
    // Returns the raw reply, because a failed sheet is as much a subject here as an accepted one.
    // An empty token stands for the administrator.
    Reply import(const Json& rows, bool record_payments = true, const std::string& token = "") {
        return app.call("import_members", Json{{"token", token.empty() ? admin : token},
                                               {"rows", rows},
                                               {"recordPayments", record_payments}});
    }
    // The column name is pasted into the SQL, so a test can pass an expression too, such as a
    // COALESCE around a column that may be null. The phone number must be given as stored, without
    // the blanks of the sheet.
    std::string column(const std::string& column, const std::string& phone) {
        return text("SELECT " + column + " FROM members WHERE phone_number = ?1", phone);
    }
    std::int64_t number(const std::string& column, const std::string& phone) {
        return count("SELECT " + column + " FROM members WHERE phone_number = ?1", phone);
    }
};

TEST_F(ImportTest, RowsAreImportedOrSkippedWithTheirReason) {
    // Stored with a country code and blanks, yet row 2 gives the same number as 01001112222.
    // Numbers therefore have to be compared in a common form and not as typed.
    add_current_member("1700000000001", "male", 30, "+20 100 111 2222");
    exec("INSERT INTO packages (id, name, price, duration_days, created_at, sessions) "
         "VALUES ('PKG-1', 'Gold 3M', 1200, 90, 0, 24)");
    // Row 0 has the same number as row 3 but is skipped for its missing name, so it doesn't
    // reserve the number. Row 3 does, and row 4 is then turned away although it writes the number
    // with +20.
    const Json rows = Json::array({
        {{"fullName", "  "}, {"phone", "01055555555"}},                                      // 0: no name
        {{"fullName", "Short"}, {"phone", "0105555"}},                                       // 1: 7 digits
        {{"fullName", "Known"}, {"phone", "01001112222"}},                                   // 2: existing member
        {{"fullName", " Plain "}, {"phone", " 01055555555 "}},                               // 3: defaults
        {{"fullName", "Twice"}, {"phone", "+201055555555"}},                                 // 4: same key as 3
        {{"fullName", "Gold"}, {"phone", "01066666666"}, {"packageName", " Gold 3M "},
         {"gender", " Female "}, {"startDate", "2026-02-28"}},                                // 5: package
        {{"fullName", "Owes"}, {"phone", "01077777777"}, {"price", 500}, {"paid", 200},
         {"startDate", "01/11/2026"}, {"endDate", "2027-01-31"}, {"birthDate", "1990-05-01"}},  // 6: partial
        Json::array({"Overpaid", "01088888888", "انثي", nullptr, nullptr, 300, 450}),       // 7: array form
        {{"fullName", "Gold lower"}, {"phone", "01099999999"}, {"packageName", "gold 3m"}},  // 8: no match
    });
    const Json result = import(rows).value;
    // Nine rows less the four skipped. A skipped row is listed by its name, or by its phone number
    // when the name is blank, as for row 0.
    EXPECT_EQ(result["imported"], 5);
    EXPECT_EQ(result["skipped"], Json::parse(R"([["01055555555","Invalid name or number"],
        ["Short","Invalid name or number"],["Known","Number already registered"],
        ["Twice","Number already registered"]])"));

    EXPECT_EQ(column("full_name", "01055555555"), "Plain");
    EXPECT_EQ(column("gender", "01055555555"), "male");
    EXPECT_EQ(column("subscription_start_date", "01055555555"), day());
    // Without dates or a package the period starts today and lasts 30 days.
    EXPECT_EQ(column("subscription_end_date", "01055555555"), day(30));
    EXPECT_EQ(column("payment_status", "01055555555"), "paid");
    EXPECT_EQ(number("subscription_price", "01055555555"), 0);

    EXPECT_EQ(column("gender", "01066666666"), "female");
    EXPECT_EQ(column("package_id", "01066666666"), "PKG-1");
    EXPECT_EQ(number("sessions_total", "01066666666"), 24);
    // The row names neither a price nor a paid amount, so the package's price is taken and counts
    // as paid in full.
    EXPECT_EQ(number("paid_amount", "01066666666"), 1200);
    EXPECT_EQ(column("subscription_start_date", "01066666666"), "2026-02-28");
    // The package's 90 days from 28 February: 31 lead to 31 March, 30 more to 30 April and the
    // last 29 to 29 May.
    EXPECT_EQ(column("subscription_end_date", "01066666666"), "2026-05-29");

    // A start date written in another form than YYYY-MM-DD is dropped and today is used. A date in
    // the right form that doesn't exist fails the sheet instead, as a later test shows.
    EXPECT_EQ(column("subscription_start_date", "01077777777"), day());
    EXPECT_EQ(column("subscription_end_date", "01077777777"), "2027-01-31");
    // 500 - 200 = 300 is still owed, which makes the status "partial".
    EXPECT_EQ(number("remaining_amount", "01077777777"), 300);
    EXPECT_EQ(column("payment_status", "01077777777"), "partial");
    EXPECT_EQ(column("birth_date", "01077777777"), "1990-05-01");

    EXPECT_EQ(column("gender", "01088888888"), "male");
    // 300 - 450 would be negative, so what is owed stops at 0.
    EXPECT_EQ(number("remaining_amount", "01088888888"), 0);
    EXPECT_EQ(column("COALESCE(package_id, 'none')", "01099999999"), "none");

    // Ids are the import's instant and the row's position; periods begin at noon (UTC+2) of the start.
    EXPECT_TRUE(column("id", "01055555555").ends_with("0003"));
    // The 120 is the UTC offset in minutes and 43,200,000 ms are twelve hours, added to midnight
    // of the start day.
    EXPECT_EQ(count("SELECT s.created_at FROM subscriptions s JOIN members m ON m.id = s.member_id "
                    "WHERE m.phone_number = ?1",
                    "01066666666"),
              *parse_date_ms("2026-02-28", 120) + 43'200'000);
    // Payments only where something was paid, dated at the import.
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE note = 'Imported from Excel'"), 3);
    EXPECT_EQ(count("SELECT SUM(amount) FROM payments WHERE note = 'Imported from Excel'"), 1200 + 200 + 450);
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'import_members'"), "5 members");
}

TEST_F(ImportTest, CardCodesGoOnlyToTheFirstFreeHolder) {
    Json holder = member_record("1700000000001", "Holder");
    holder["qrCode"] = "MEM-000001";
    add_member(holder);
    const Json result = import(Json::array({
                                   {{"fullName", "A"}, {"phone", "01011111111"}, {"qrCode", " MEM-000001 "}},
                                   {{"fullName", "B"}, {"phone", "01022222222"}, {"qrCode", "MEM-000002"}},
                                   {{"fullName", "C"}, {"phone", "01033333333"}, {"qrCode", "MEM-000002"}},
                               }),
                               false)
                            .value;
    // A card code that is already taken doesn't cost the row its place: the member is stored
    // without a card. A held by an existing member and C repeating B's code are treated alike.
    EXPECT_EQ(result["imported"], 3);
    EXPECT_EQ(result["skipped"], Json::array());
    EXPECT_EQ(column("COALESCE(qr_code, 'none')", "01011111111"), "none");
    EXPECT_EQ(column("qr_code", "01022222222"), "MEM-000002");
    EXPECT_EQ(column("COALESCE(qr_code, 'none')", "01033333333"), "none");
    // The code wasn't in stock, so the import adds it under a batch of its own.
    EXPECT_EQ(text("SELECT batch_id FROM qr_codes WHERE code = ?1", "MEM-000002"), "import");
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE note = 'Imported from Excel'"), 0);
}

TEST_F(ImportTest, AFailingRowLeavesNoTraceOfTheOthers) {
    // The member ids of one import are its instant and the row's position, so a trigger that
    // refuses the third insert stands in for any database failure part-way.
    exec("CREATE TRIGGER refuse_third BEFORE INSERT ON members WHEN NEW.full_name = 'Third' "
         "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The first two rows would write members, periods, a payment and a card code before the third
    // is refused. They vanish only if the whole sheet is one transaction.
    const Reply reply = import(Json::array({
        {{"fullName", "First"}, {"phone", "01011111111"}, {"paid", 100}, {"price", 100}},
        {{"fullName", "Second"}, {"phone", "01022222222"}, {"qrCode", "MEM-000005"}},
        {{"fullName", "Third"}, {"phone", "01033333333"}},
    }));
    // The database's own message reaches the caller unchanged.
    EXPECT_EQ(reply.error, "disk full");
    EXPECT_EQ(count("SELECT COUNT(*) FROM members"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM subscriptions"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM qr_codes"), 0);
    EXPECT_EQ(audits("import_members"), 0);

    // A sheet without rows succeeds and is audited. The failed import left no audit row, so the
    // text read below can only come from this call.
    const Json empty = import(Json::array()).value;
    EXPECT_EQ(empty["imported"], 0);
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'import_members'"), "0 members");
}

TEST_F(ImportTest, ARowBreakingTheMemberRulesFailsTheWholeSheetAndIsNamed) {
    // Each case holds only the cells that matter, and they are laid over a valid row further down.
    struct Case {
        const char* scenario;
        Json row;
        std::string reason;
    };
    // The large amounts are one above the limit of 1,000,000,000,000, which is itself accepted
    // below. An end date of yesterday without a start is refused because the start would default
    // to today and so come after the end.
    const Case cases[] = {
        {"no 30 February", {{"startDate", "2026-02-30"}}, "The start date isn't a real day"},
        {"no 13th month", {{"endDate", "2026-13-01"}}, "The end date isn't a real day"},
        {"end before its start", {{"startDate", "2026-03-10"}, {"endDate", "2026-03-09"}},
         "The end date is before the start date"},
        {"end before today with no start", {{"endDate", day(-1)}},
         "The end date is before today and the row has no start date"},
        {"birth date not a day", {{"birthDate", "1990-13-45"}}, "The birth date isn't a real day"},
        {"negative price", {{"price", -1}}, "The price can't be negative"},
        {"negative paid", {{"price", 100}, {"paid", -1}}, "The paid amount can't be negative"},
        {"absurd price", {{"price", 1'000'000'000'001}}, "The price is too large"},
        {"absurd paid", {{"paid", 1'000'000'000'001}}, "The paid amount is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Json bad = {{"fullName", "Bad"}, {"phone", " 01022222222"}};
        bad.update(c.row);
        // The valid row comes first and has a payment, so there is something to undo when the
        // second row fails.
        const Reply reply = import(Json::array({{{"fullName", "Good"}, {"phone", "01011111111"}, {"paid", 100}}, bad}));
        // The error names the row by its name and its phone number, here without the leading blank
        // of the sheet.
        EXPECT_EQ(reply.error, "Bad (01022222222): " + c.reason);
        EXPECT_EQ(count("SELECT COUNT(*) FROM members"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM subscriptions"), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), 0);
        EXPECT_EQ(audits("import_members"), 0);
    }

    // Each rule's edge is still a row: no price, the largest amounts, a one-day period, an end today.
    const Json edges = import(Json::array({
                                  {{"fullName", "Free"}, {"phone", "01033333333"}, {"price", 0}, {"paid", 0}},
                                  {{"fullName", "Rich"}, {"phone", "01044444444"}, {"price", 1'000'000'000'000},
                                   {"paid", 1'000'000'000'000}},
                                  {{"fullName", "One day"}, {"phone", "01055555555"}, {"startDate", "2026-03-10"},
                                   {"endDate", "2026-03-10"}},
                                  {{"fullName", "Ends today"}, {"phone", "01066666666"}, {"endDate", day()}},
                              }),
                              false)
                           .value;
    // All four edge rows are stored, so the limits themselves are allowed: an amount equal to the
    // maximum and an end date equal to the start or to today.
    EXPECT_EQ(edges["imported"], 4);
    exec("DELETE FROM subscriptions");
    exec("DELETE FROM members");

    // A row that is skipped is not stored, so its cells cannot fail the sheet.
    const Json result = import(Json::array({
                                   {{"fullName", "Good"}, {"phone", "01011111111"}},
                                   {{"fullName", ""}, {"phone", "01022222222"}, {"startDate", "2026-02-30"}},
                                   {{"fullName", "Again"}, {"phone", "01011111111"}, {"price", -5}},
                               }))
                            .value;
    EXPECT_EQ(result["imported"], 1);
    EXPECT_EQ(result["skipped"].size(), 2u);
}

TEST_F(ImportTest, ScopedStaffImportOnlyTheirGender) {
    const std::string women_desk = sign_in_with_keys(app, admin, {"members:create"}, "female");
    // Sara's "F" is read as female. Omar's row has no gender and defaults to male, which this
    // account may not add, so he is skipped with a reason and Sara is still stored.
    const Json result = import(Json::array({
                                   {{"fullName", "Sara"}, {"phone", "01011111111"}, {"gender", "F"}},
                                   {{"fullName", "Omar"}, {"phone", "01022222222"}},
                               }),
                               true, women_desk)
                            .value;
    EXPECT_EQ(result["imported"], 1);
    EXPECT_EQ(result["skipped"],
              Json::parse(R"([["Omar","This member's gender isn't allowed for your account"]])"));
    // The permission is checked even for a sheet without rows, and being allowed to edit members
    // doesn't include creating them.
    EXPECT_EQ(import(Json::array(), true, sign_in_with_keys(app, admin, {"members:edit"})).error,
              "PERMISSION_DENIED:members:create");
}

}  // namespace
}  // namespace zarvo::testing
