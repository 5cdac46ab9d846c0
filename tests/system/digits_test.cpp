// An Arabic keyboard types ٠–٩ (and a Persian one ۰–۹): phones, card codes and number texts
// typed with them are the same numbers as typed in ASCII digits, stored once and found either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "daypass/daypass_fixture.hpp"
#include "db/migrations.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo::testing {
namespace {

// Text typed in Arabic-Indic or Persian digits has to end up in the database as ASCII, and the
// same number has to be found whichever script is used to look for it. The folding function is
// checked alone first, then through the commands for members, imports, leads, day passes,
// trainers, gifts, products and settings, mostly by reading the stored columns with plain SQL. The
// last test writes unfolded rows straight into a file and opens it again, to check the upgrade
// step that folds old data.
TEST(FoldDigits, WritesArabicIndicAndPersianDigitsInAsciiAndKeepsEverythingElse) {
    // In UTF-8 an Arabic-Indic digit is D9 followed by A0 to A9, and a Persian one is DB followed
    // by B0 to B9. The rows therefore try the characters just outside both ranges, a lead byte
    // with nothing after it, and a stray FF. In the invalid row only the pair D9 A1 is a whole
    // digit, so it alone turns into 1 and the bytes around it stay.
    const struct {
        const char* label;
        std::string typed;
        std::string folded;
    } cases[] = {
        {"ASCII as it is", "+20 100-123", "+20 100-123"},
        {"Arabic-Indic", "٠١٢٣٤٥٦٧٨٩", "0123456789"},
        {"Persian", "۰۱۲۳۴۵۶۷۸۹", "0123456789"},
        {"a code mixing scripts", "MEM-٠۰0١۱1", "MEM-000111"},
        {"Arabic letters and the decimal separator stay", "رقم ٣٫٥", "رقم 3٫5"},
        {"the letters beside the digits' range stay", "\u065F\u066A\u06EF\u06FA", "\u065F\u066A\u06EF\u06FA"},
        {"a lead byte cut off at the end", "12\xD9", "12\xD9"},
        {"invalid bytes are left as they are", "\xFF\xD9\xA1\xDB", "\xFF" "1\xDB"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(fold_digits(c.typed), c.folded) << c.label;
    // An absent value stays absent instead of turning into an empty text, so a field that was not
    // given can still be told from one that was.
    EXPECT_EQ(fold_optional_digits(std::nullopt), std::nullopt);
    EXPECT_EQ(fold_optional_digits(std::string("٠١٠")), "010");
}

class DigitsTest : public DayPassFixture {
protected:
    // Stores a member through the add command, with the phone and code exactly as typed, so that
    // any folding seen later was done by the program. Without a code the record's qrCode is left
    // as member_record made it.
    Json add_with(const std::string& id, const std::string& phone, const std::optional<std::string>& code) {
        Json record = member_record(id, "Member " + id);
        record["phoneNumber"] = phone;
        if (code) record["qrCode"] = *code;
        return add_member(record);
    }
    // The id of the member a station lookup finds, or "none".
    std::string found_by(const std::string& code) {
        // The station has one input for both kinds of number, so a phone is sent in the code field
        // as well. A null reply means that nobody matched.
        const Json member = app.ok("get_member_by_qr", {{"token", admin}, {"code", code}});
        return member.is_null() ? "none" : member["id"].get<std::string>();
    }
};

TEST_F(DigitsTest, APhoneOrCodeTypedInEitherScriptIsStoredInAsciiAndFoundByBoth) {
    // Each row types one script at the desk and looks up with what the station sends. The first
    // phone and the last code also carry outer spaces, which must be trimmed for the stored text
    // and the lookup to match.
    const struct {
        const char* label;
        const char* id;
        const char* typed_phone;
        const char* typed_code;
        const char* stored;  // phone|code
        const char* lookup_phone;
        const char* lookup_code;
    } cases[] = {
        {"Arabic-Indic at the desk, ASCII at the station", "1700000000001", " ٠١١٥٥٥٤٤٣٣٢ ", "MEM-٠٠٠١٢٣",
         "01155544332|MEM-000123", "01155544332", "MEM-000123"},
        {"Persian at the desk, ASCII at the station", "1700000000002", "۰۱۰۰۰۰۰۰۰۰۲", "BAR-۰۰۰۰۰۲",
         "01000000002|BAR-000002", "01000000002", "BAR-000002"},
        {"ASCII at the desk, Arabic-Indic at the station", "1700000000003", "01000000003", "MEM-000003",
         "01000000003|MEM-000003", "٠١٠٠٠٠٠٠٠٠٣", " MEM-٠٠٠٠٠٣ "},
    };
    for (const auto& c : cases) {
        add_with(c.id, c.typed_phone, std::string(c.typed_code));
        // Reading the columns directly shows that the folding happened on writing. The lookups
        // below could not prove that alone, since they would also pass if both sides were folded
        // only when compared.
        EXPECT_EQ(text("SELECT phone_number || '|' || qr_code FROM members WHERE id = ?1", c.id), c.stored) << c.label;
        EXPECT_EQ(found_by(c.lookup_phone), c.id) << c.label;
        EXPECT_EQ(found_by(c.lookup_code), c.id) << c.label;
    }
    // The card table names the folded code too, so the codes page shows whose card it is.
    EXPECT_EQ(text("SELECT assigned_member_id FROM qr_codes WHERE code = ?1", "MEM-000123"), "1700000000001");
}

TEST_F(DigitsTest, AnEditTypedInArabicDigitsKeepsTheMemberFoundAndTheCodeItsOwn) {
    // The first member owns MEM-000001 in ASCII. The second has no code given here, so the edits
    // below decide which one it gets.
    add_with("1700000000001", "01000000001", std::string("MEM-000001"));
    add_with("1700000000002", "01000000002", std::nullopt);
    // The edit is sent as a whole record. Its phone folds to 01222222222, and its code folds to
    // MEM-000001, so the clash shows up only if folding comes before the check for another owner.
    Json edited = member_record("1700000000002", "Member 2");
    edited["phoneNumber"] = "٠١٢٢٢٢٢٢٢٢٢";
    edited["qrCode"] = "MEM-٠٠٠٠٠١";
    // The ASCII form of the code is another member's card.
    EXPECT_EQ(app.error("update_member", {{"token", admin}, {"member", edited}}), "This code is used by another member");

    // This code folds to MEM-000002, which no other member holds, so the same edit now goes
    // through. Both lookups afterwards use ASCII.
    edited["qrCode"] = "MEM-٠٠٠٠٠٢";
    app.ok("update_member", {{"token", admin}, {"member", edited}});
    EXPECT_EQ(found_by("01222222222"), "1700000000002");
    EXPECT_EQ(found_by("MEM-000002"), "1700000000002");
}

TEST_F(DigitsTest, AnImportedSheetInArabicDigitsIsReadAsTheSameNumbers) {
    add_with("1700000000001", "01000000001", std::nullopt);
    // The first phone folds to 01000000001, the number of the member just added, so that row must
    // be skipped as a duplicate. The second is in Persian digits and folds to the unused
    // 01055555555, so it is imported.
    const Json rows = Json::array({
        {{"fullName", "Known"}, {"phone", "٠١٠٠٠٠٠٠٠٠١"}},
        {{"fullName", "New"}, {"phone", "۰۱۰۵۵۵۵۵۵۵۵"}, {"qrCode", "MEM-٠٠٠٠٥٥"}},
    });
    const Json result = app.ok("import_members", {{"token", admin}, {"rows", rows}, {"recordPayments", false}});
    EXPECT_EQ(result["imported"], 1);
    // Each skipped row is reported as a pair of the name and the reason, which tells the desk
    // which line of the sheet was left out.
    EXPECT_EQ(result["skipped"], Json::array({Json::array({"Known", "Number already registered"})}));
    EXPECT_EQ(text("SELECT full_name FROM members WHERE phone_number = ?1", "01055555555"), "New");
    // The sheet carries no ids, so the new member's id is read back by name and compared with the
    // one found through the folded code.
    EXPECT_EQ(found_by("MEM-000055"), text("SELECT id FROM members WHERE full_name = ?1", "New"));
}

TEST_F(DigitsTest, ALeadTypedInArabicDigitsCarriesTheMembersNumber) {
    add_with("1700000000001", "01155544332", std::nullopt);
    // The phone is typed with outer spaces as well as Arabic digits. The reply is the id of the
    // saved lead, which the query below needs to pick out its row.
    const std::string id = app.ok("save_lead", {{"token", admin},
                                                {"lead", {{"id", ""}, {"name", "Walk-in"}, {"phone", " ٠١١٥٥٥٤٤٣٣٢ "},
                                                          {"status", "new"}, {"contacts", 0}, {"createdAt", 0},
                                                          {"updatedAt", 0}}}})
                               .get<std::string>();
    // The screen warns "already a member" when the lead's phone is a member's phone.
    EXPECT_EQ(count("SELECT COUNT(*) FROM leads l JOIN members m ON m.phone_number = l.phone WHERE l.id = ?1", id),
              1);
}

TEST_F(DigitsTest, ADayPassTypedInArabicDigitsKeepsItsPhoneAndLinksTheVisitorsVisits) {
    // The two passes for Karim write one number in different ways, with Arabic-Indic digits and
    // dashes and with Persian digits. Both must come down to 01012345678, or the visits could not
    // be tied together by phone. Sara's pass is the control with another number.
    const std::string first = sell(pass("Karim", "2025-03-10", {{"phone", "٠١٠-١٢٣٤-٥٦٧٨"}}));
    const std::string second = sell(pass("Karim", "2025-03-11", {{"phone", "۰۱۰۱۲۳۴۵۶۷۸"}}));
    const std::string other = sell(pass("Sara", "2025-03-11", {{"phone", "01099999999"}}));
    EXPECT_EQ(stored(first), "Karim|01012345678|male|50|cash|2025-03-10|-|-");
    // A search text is folded too: the typed digits become 010123, which is the start of Karim's
    // number but not of 01099999999, so two passes come back.
    EXPECT_EQ(passes("2025-03-01", "2025-03-31", {{"q", "٠١٠١٢٣"}}).size(), 2u);

    add_with("1700000000001", "01012345678", std::nullopt);
    // Only the first pass is named in the call. The second, with the same phone and name, must be
    // linked to the member along with it, while Sara's stays without a member.
    app.ok("mark_day_pass_converted", {{"token", admin}, {"id", first}, {"memberId", "1700000000001"}});
    EXPECT_EQ(member_of(second), "1700000000001");
    EXPECT_EQ(member_of(other), "-");
}

TEST_F(DigitsTest, TrainersGiftBuyersStaffAndProductsKeepTheirNumbersInAscii) {
    app.ok("add_trainer", {{"token", admin}, {"trainer", {{"id", "TRN-1"}, {"fullName", "Omar"}, {"phone", "٠١٢٣"}}}});
    // The update changes the number as well, from 0123 to 01234, so the stored value read below
    // proves that the update folds its input and does not rely on the earlier add.
    app.ok("update_trainer",
           {{"token", admin}, {"trainer", {{"id", "TRN-1"}, {"fullName", "Omar"}, {"phone", "٠١٢٣٤"}, {"active", 1}}}});
    // The card's code is chosen by the program, so it is taken from the reply to find the row
    // again.
    const Json gift = app.ok("create_gift", {{"token", admin},
                                             {"gift", {{"buyerName", "Omar"}, {"buyerPhone", "۰۱۰"},
                                                       {"recipientName", "Ali"}, {"recipientPhone", "٠١١"},
                                                       {"amount", 600}}}});
    app.ok("add_product", {{"token", admin},
                           {"product", {{"id", "PRD-1"}, {"name", "Water"}, {"price", 10}, {"barcode", "٦٢٢١٠٠"}}}});
    EXPECT_EQ(text("SELECT phone FROM trainers WHERE id = ?1", "TRN-1"), "01234");
    EXPECT_EQ(text("SELECT buyer_phone || '|' || recipient_phone FROM gift_cards WHERE code = ?1",
                   gift["code"].get<std::string>()),
              "010|011");
    EXPECT_EQ(text("SELECT barcode FROM products WHERE id = ?1", "PRD-1"), "622100");

    // A gift code read out and typed on an Arabic keyboard still finds the card.
    exec("UPDATE gift_cards SET code = 'GIFT-2345-ABCD'");
    // The typed letters are in lower case as well, so the lookup has to raise them and fold the
    // digits before gift-٢٣٤٥-abcd equals the stored code.
    EXPECT_EQ(app.ok("check_gift", {{"token", admin}, {"code", "gift-٢٣٤٥-abcd"}})["code"], "GIFT-2345-ABCD");
}

TEST_F(DigitsTest, ANumericSettingTypedInArabicDigitsIsStoredAsItsNumber) {
    // The cooldown is typed with spaces around it and must be stored as the bare text 90. The name
    // goes through the same call, which shows that folding is chosen by setting and not applied to
    // the whole request.
    app.ok("save_settings",
           {{"token", admin}, {"values", {{"checkin_cooldown_min", " ٩٠ "}, {"zarvo_name", "نادي ٣"}}}});
    const Json settings = app.ok("get_settings", {{"token", admin}});
    EXPECT_EQ(settings["checkin_cooldown_min"], "90");
    // Only numbers are folded: a name keeps the digits it was written with.
    EXPECT_EQ(settings["zarvo_name"], "نادي ٣");
}

TEST(DigitsUpgrade, PhonesAndCodesTypedBeforeTheChangeAreFoldedOnceAndStillFound) {
    TempDir dir;
    const std::filesystem::path path = dir.path() / "zarvo.db";
    {
        // Opening the file once creates its tables. The rows then go in by SQL, past the commands
        // that would fold them, and the marker setting is deleted so that the next opening runs
        // the step again. The inner block ends this app before the second one opens the same path.
        TestApp before(path);
        Database& db = before.db();
        // Rows as the desk typed them before digits were folded, and a file that never ran the step.
        db.exec(R"sql(
            INSERT INTO members (id, full_name, gender, phone_number, subscription_price, subscription_start_date,
                                 subscription_end_date, qr_code)
            VALUES ('m-arabic', 'Arabic', 'male', '٠١١٥٥٥٤٤٣٣٢', 500, '2025-01-01', '2025-01-31', 'MEM-٠٠٠٠٠٧'),
                   ('m-ascii', 'Ascii', 'male', '01000000008', 500, '2025-01-01', '2025-01-31', 'MEM-000008'),
                   ('m-twin', 'Twin', 'male', '01000000009', 500, '2025-01-01', '2025-01-31', 'MEM-٠٠٠٠٠٨');
            INSERT INTO qr_codes (code, batch_id, created_at, assigned_member_id)
            VALUES ('MEM-٠٠٠٠٠٧', 'b1', 1, 'm-arabic'), ('MEM-٠٠٠٠٠٩', 'b1', 1, NULL),
                   ('MEM-000008', 'b1', 1, 'm-ascii'), ('MEM-٠٠٠٠٠٨', 'b1', 1, 'm-twin');
            INSERT INTO leads (id, name, phone, status, contacts, created_at, updated_at)
            VALUES ('l1', 'Lead', '۰۱۲۳', 'new', 0, 0, 0);
            INSERT INTO trainers (id, full_name, phone, active, created_at) VALUES ('t1', 'Coach', '٠١٢', 1, 0);
            INSERT INTO gift_cards (code, amount, buyer_name, buyer_phone, recipient_name, recipient_phone, status,
                                    created_at)
            VALUES ('GIFT-1', 600, 'Buyer', '٠١٠', 'Friend', '۰۱۱', 'active', 0);
            INSERT INTO users (id, email, full_name, password_hash, created_at, phone)
            VALUES ('u-old', 'old@club.test', 'Old', 'x', 0, '٠١٩');
            DELETE FROM settings WHERE key = 'ascii_digits_v1';
        )sql");
    }
    TestApp after(path);
    const std::string admin = sign_in_admin(after);
    // Returns the first column of the first row and insists that there is one, so a missing row is
    // not mistaken for an empty value.
    const auto read = [&](const std::string& sql) {
        Statement statement = after.db().prepare(sql);
        statement.expect_row();
        return statement.text(0);
    };
    EXPECT_EQ(read("SELECT phone_number || '|' || qr_code FROM members WHERE id = 'm-arabic'"),
              "01155544332|MEM-000007");
    // The unassigned MEM-٠٠٠٠٠٩ is folded like the assigned codes, but MEM-٠٠٠٠٠٨ stays because
    // MEM-000008 already exists. It sorts last since the bytes of Arabic digits are higher than
    // those of ASCII digits.
    EXPECT_EQ(read("SELECT group_concat(code, ',') FROM (SELECT code FROM qr_codes WHERE batch_id = 'b1' "
                   "ORDER BY code)"),
              "MEM-000007,MEM-000008,MEM-000009,MEM-٠٠٠٠٠٨");
    // The twin's code would become the other member's card: it stays as it was typed.
    EXPECT_EQ(read("SELECT qr_code FROM members WHERE id = 'm-twin'"), "MEM-٠٠٠٠٠٨");
    EXPECT_EQ(read("SELECT phone FROM leads") + "|" + read("SELECT phone FROM trainers") + "|" +
                  read("SELECT buyer_phone || ',' || recipient_phone FROM gift_cards") + "|" +
                  read("SELECT phone FROM users WHERE id = 'u-old'"),
              "0123|012|010,011|019");
    // The step must put its marker back, since that row is what tells a later start that this file
    // has been folded.
    EXPECT_EQ(read("SELECT value FROM settings WHERE key = 'ascii_digits_v1'"), "1");

    // The upgraded row also has to work through the ordinary lookup, with the phone typed in ASCII
    // although it was first stored in Arabic digits.
    const Json found = after.ok("get_member_by_qr", {{"token", admin}, {"code", "01155544332"}});
    EXPECT_EQ(found["id"], "m-arabic");
}

}  // namespace
}  // namespace zarvo::testing
