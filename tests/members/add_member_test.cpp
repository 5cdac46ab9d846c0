// Registering a member at the desk: the member, the first period, the money and the card.
#include <gtest/gtest.h>

#include <functional>

#include "members/member_fixture.hpp"

namespace zarvo::testing {
namespace {

// These tests send a record through `add_member` and read back what was written. Refusals are
// judged by their text and by the number of rows afterwards, as a registration must write all of
// its parts or none.
class AddMemberTest : public MemberFixture {
protected:
    // One sum over the tables a registration writes to, to be compared before and after a refusal.
    // Audit rows are narrowed to members, so entries about other resources do not disturb it.
    std::int64_t rows_left_behind() {
        return count("SELECT (SELECT COUNT(*) FROM members) + (SELECT COUNT(*) FROM subscriptions) +"
                     " (SELECT COUNT(*) FROM payments) + (SELECT COUNT(*) FROM qr_codes) +"
                     " (SELECT COUNT(*) FROM audit_logs WHERE resource_type = 'members')");
    }
};

// The record carries a card code and a fee of 99, but the stored fee is the club's setting of 25:
// a price sent by the desk is not taken over.
TEST_F(AddMemberTest, AMemberWithACardPaysTheClubsFeeAndHoldsTheCode) {
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('qr_card_fee', '25')");
    // The blanks around the name and the phone are there to tell the trimmed member row from the
    // untrimmed ledger and audit rows.
    Json record = member_record("1700000000001", "  Sara Ali  ", "female");
    record["phoneNumber"] = " 0100 ";
    record["qrCode"] = "BAR-000777";
    record["qrCardFee"] = 99;
    record["paidAmount"] = 300;
    record["remainingAmount"] = 200;
    // Without a referrer there is no reward to report, so the reply is null.
    EXPECT_TRUE(add_member(record, {{"paymentMethod", "card"}}).is_null());

    const Json member = app.ok("get_members", {{"token", admin}})[0];
    EXPECT_EQ(member["fullName"], "Sara Ali");
    EXPECT_EQ(member["phoneNumber"], "0100");
    EXPECT_EQ(member["qrCardFee"], 25);
    // Something is paid (300) and something still owed (200), which makes the status partial.
    EXPECT_EQ(member["paymentStatus"], "partial");
    EXPECT_EQ(member["sessionsUsed"], 0);
    EXPECT_GT(member["createdAt"].get<std::int64_t>(), 0);
    // Pins the number of fields in a listed member, so a field added to or dropped from the reply
    // has to be changed here too.
    EXPECT_EQ(member.size(), 31u);
    EXPECT_EQ(count("SELECT total FROM subscriptions WHERE member_id = ?1 AND kind = 'new'", "1700000000001"), 500);
    // The ledger takes the 300 received; the 200 still owed is no payment.
    EXPECT_EQ(count("SELECT amount FROM payments WHERE kind = ?1", "subscription"), 300);
    EXPECT_EQ(text("SELECT method FROM payments WHERE kind = ?1", "subscription"), "card");
    // The ledger and the audit row keep the name as it was typed.
    EXPECT_EQ(text("SELECT member_name FROM payments WHERE kind = ?1", "subscription"), "  Sara Ali  ");
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = ?1", "create_member"), "  Sara Ali  ");
    // The three columns are joined into one string to check them together. A code that starts with
    // BAR- is stored as a barcode.
    EXPECT_EQ(text("SELECT batch_id || ' ' || code_format || ' ' || assigned_member_id FROM qr_codes WHERE code = ?1",
                   "BAR-000777"),
              "member barcode 1700000000001");
}

// A card counts as wanted when the record has a code or a fee above zero. What is then charged is
// the setting, so a fee of 1 becomes 25, and a record with neither is charged 0.
TEST_F(AddMemberTest, TheCardFeeIsChargedOnlyWhenACardIsWanted) {
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('qr_card_fee', '25')");
    Json plain = member_record("1700000000001", "No Card");
    add_member(plain);
    Json wants_card = member_record("1700000000002", "Card Later");
    wants_card["qrCardFee"] = 1;
    add_member(wants_card);
    Json lower_prefix = member_record("1700000000003", "Lower Prefix");
    // The barcode prefix is matched with its case: in lower case the code is accepted and charged
    // as usual, but stored as "qr".
    lower_prefix["qrCode"] = "bar-1";
    add_member(lower_prefix);

    EXPECT_EQ(count("SELECT qr_card_fee FROM members WHERE id = ?1", "1700000000001"), 0);
    EXPECT_EQ(count("SELECT qr_card_fee FROM members WHERE id = ?1", "1700000000002"), 25);
    EXPECT_EQ(count("SELECT qr_card_fee FROM members WHERE id = ?1", "1700000000003"), 25);
    EXPECT_EQ(text("SELECT code_format FROM qr_codes WHERE code = ?1", "bar-1"), "qr");
}

TEST_F(AddMemberTest, PaymentStatusAndSessionsFollowTheRecord) {
    // The package gives the member their sessions: `sessions_total` is taken from it, 12 here.
    app.ok("add_package", {{"token", admin},
                           {"package", {{"id", "PKG-12"}, {"name", "12 visits"}, {"price", 500},
                                        {"durationDays", 30}, {"sessions", 12}}}});
    Json unpaid = member_record("1700000000001", "Unpaid");
    unpaid["paidAmount"] = 0;
    unpaid["remainingAmount"] = 500;
    unpaid["packageId"] = "PKG-12";
    add_member(unpaid);
    Json unknown_package = member_record("1700000000002", "Unknown package");
    // A package id that matches nothing is no reason for a refusal: the member is stored with 0
    // sessions.
    unknown_package["packageId"] = "PKG-none";
    add_member(unknown_package);

    EXPECT_EQ(text("SELECT payment_status FROM members WHERE id = ?1", "1700000000001"), "unpaid");
    EXPECT_EQ(count("SELECT sessions_total FROM members WHERE id = ?1", "1700000000001"), 12);
    EXPECT_EQ(count("SELECT sessions_total FROM members WHERE id = ?1", "1700000000002"), 0);
    EXPECT_EQ(text("SELECT payment_status FROM members WHERE id = ?1", "1700000000002"), "paid");
    // Nothing was paid, so there is no ledger row at all, not one of 0. The period is still
    // written, with 0 as paid.
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE member_id = ?1", "1700000000001"), 0);
    EXPECT_EQ(count("SELECT paid FROM subscriptions WHERE member_id = ?1", "1700000000001"), 0);
}

// The gift code is refused although the record itself is fine, so neither the member nor the card
// code from the record may remain.
TEST_F(AddMemberTest, ARefusedGiftCodeLeavesNothingBehind) {
    Json record = member_record("1700000000001", "Gifted");
    record["qrCode"] = "MEM-000001";
    EXPECT_EQ(app.error("add_member", {{"token", admin}, {"member", record}, {"giftCode", "GIFT-404"}}),
              "Gift code not found");
    // The same record is sent again below and accepted, so its id and card code were not used up
    // by the failed try.
    EXPECT_EQ(rows_left_behind(), 0);
    // A code of blanks is no gift code at all.
    add_member(record, {{"giftCode", "   "}, {"leadId", ""}, {"referredBy", ""}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM members"), 1);
}

TEST_F(AddMemberTest, ACodeOrIdAlreadyInUseIsRefusedAndWritesNothing) {
    Json first = member_record("1700000000001", "First");
    first["qrCode"] = "MEM-000042";
    add_member(first);
    // Taken after the first member is in, so any row added by the two refused tries would raise
    // the sum.
    const std::int64_t before = rows_left_behind();

    Json same_code = member_record("1700000000002", "Second");
    same_code["qrCode"] = "MEM-000042";
    EXPECT_EQ(app.error("add_member", {{"token", admin}, {"member", same_code}}), "This code is used by another member");
    // No code is set on this record, so the clash is on the member id alone. It gives the same
    // message as a card code in use.
    Json same_id = member_record("1700000000001", "Again");
    EXPECT_EQ(app.error("add_member", {{"token", admin}, {"member", same_id}}), "This code is used by another member");
    EXPECT_EQ(rows_left_behind(), before);
}

TEST_F(AddMemberTest, RefusalsBeforeAnyWrite) {
    struct Case {
        const char* scenario;
        // Changes one field of a record that is valid otherwise, so the refusal can be traced to
        // that field.
        std::function<void(Json&)> change;
        const char* text;
    };
    // The cases keep a bare pointer into this string, so it has to stay alive, unchanged, for as
    // long as they are used.
    const std::string dates = "Start and end dates must be valid dates (YYYY-MM-DD), with the end not before the start";
    // The blank name holds a no-break space, which has to be trimmed like a plain one. 1990-02-30
    // has the right form but is not on the calendar. The absurd debt still fits a signed 64-bit
    // integer, so it is the check on amounts that has to stop it, not the reading of the number.
    const Case cases[] = {
        {"blank name", [](Json& r) { r["fullName"] = " \u00a0 "; }, "Name and phone number are required"},
        {"blank phone", [](Json& r) { r["phoneNumber"] = "  "; }, "Name and phone number are required"},
        {"end before start", [](Json& r) { r["subscriptionEndDate"] = "2024-12-31"; }, dates.c_str()},
        {"not a date", [](Json& r) { r["subscriptionStartDate"] = "01/01/2025"; }, dates.c_str()},
        {"bad birth date", [](Json& r) { r["birthDate"] = "1990-02-30"; },
         "The birth date must be a valid date (YYYY-MM-DD)"},
        {"absurd price", [](Json& r) { r["subscriptionPrice"] = 2'000'000'000'000; }, "Invalid amount"},
        {"absurd debt", [](Json& r) { r["remainingAmount"] = 9'000'000'000'000'000'000; }, "Invalid amount"},
        {"money handed back as takings", [](Json& r) { r["paidAmount"] = -400; }, "Invalid amount"},
        {"negative debt", [](Json& r) { r["remainingAmount"] = -5000; }, "Invalid amount"},
        {"negative price", [](Json& r) { r["subscriptionPrice"] = -1; }, "Invalid amount"},
        {"negative discount", [](Json& r) { r["discountAmount"] = -100; }, "Invalid amount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Json record = member_record("1700000000001", "Someone");
        c.change(record);
        EXPECT_EQ(app.error("add_member", {{"token", admin}, {"member", record}}), c.text);
    }
    // This account has the right to create members and is held back by its gender alone; the
    // viewer below lacks the right itself.
    const std::string women_desk = sign_in_with_keys(app, admin, {"members:create"}, "female");
    EXPECT_EQ(app.error("add_member", {{"token", women_desk}, {"member", member_record("1", "Man", "male")}}),
              "You can only add members of the gender set for your account");
    const std::string viewer = sign_in_with_keys(app, admin, {"members:view"});
    EXPECT_EQ(app.error("add_member", {{"token", viewer}, {"member", member_record("1", "Man")}}),
              "PERMISSION_DENIED:members:create");
    // Covers the whole list and both desks at once: none of the refusals left a row.
    EXPECT_EQ(rows_left_behind(), 0);

    // The counterparts of two refusals, to show the checks are no stricter than meant: the last
    // real day of that February is accepted, and the women's desk can add a woman.
    Json valid_birth = member_record("1700000000009", "Born");
    valid_birth["birthDate"] = "1990-02-28";
    app.ok("add_member", {{"token", women_desk}, {"member", member_record("1700000000008", "Woman", "female")}});
    add_member(valid_birth);
    EXPECT_EQ(count("SELECT COUNT(*) FROM members"), 2);
}

TEST_F(AddMemberTest, RecordReadingRules) {
    Json short_array = Json::array();
    // An array is read by position. Sixteen nulls are not a usable record, and the refusal names
    // both the argument and the command.
    for (int i = 0; i < 16; ++i) short_array.push_back(nullptr);
    const std::string refusal = app.error("add_member", {{"token", admin}, {"member", short_array}});
    EXPECT_NE(refusal.find("invalid args `member` for command `add_member`"), std::string::npos) << refusal;

    Json missing = member_record("1", "x");
    // A missing field is reported by its name, so the caller can tell what was left out.
    missing.erase("subscriptionEndDate");
    EXPECT_NE(app.error("add_member", {{"token", admin}, {"member", missing}}).find("missing field `subscriptionEndDate`"),
              std::string::npos);
    Json fraction = member_record("1", "x");
    // Money is in whole units: 100.5 is refused and not rounded. The text of the refusal is not
    // compared here.
    fraction["subscriptionPrice"] = 100.5;
    app.error("add_member", {{"token", admin}, {"member", fraction}});

    // Seventeen values in the fixed order are enough for a member. A field moved within the record
    // would shift the meaning of every value after it.
    Json seventeen = Json::array({"1700000000001", "Array", "male", "0100", 500, "2025-01-01", "2025-01-31", nullptr,
                                  nullptr, nullptr, 0, 0, 0, 500, 0, "paid", nullptr});
    add_member(seventeen);
    // Counts the array member alone, so the refused records above left no member either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM members"), 1);
}

TEST_F(AddMemberTest, ANewMemberStartsWithNoPointsWhateverTheRecordSays) {
    // Points bought nothing at the desk: a fortune of them would empty the store at the till.
    for (const std::int64_t sent : {std::int64_t{1'000'000'000'000}, std::int64_t{-5'000}, std::int64_t{40}}) {
        // Starts at 10 and grows with the members stored so far, which gives the suffixes 10, 11
        // and 12: ids of equal length, none used twice.
        const std::string id = "17000000000" + std::to_string(10 + count("SELECT COUNT(*) FROM members"));
        Json record = member_record(id, "Points " + std::to_string(sent));
        record["totalLoyaltyPoints"] = sent;
        add_member(record);
        // The huge, the negative and the modest value all end as 0: the field is ignored, not cut
        // down to a range.
        EXPECT_EQ(count("SELECT total_loyalty_points FROM members WHERE id = ?1", id), 0) << sent;
    }
}

}  // namespace
}  // namespace zarvo::testing
