// Selling day passes to walk-ins at the desk and selling a returning visitor another one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "daypass/daypass_fixture.hpp"

namespace zarvo::testing {
namespace {

// Drives the sell and repeat commands of day passes as a signed-in desk would, then compares the
// rows they leave, or the refusal they return, with one expected text. A successful reply carries
// the new pass's id, which the helpers use to flatten the stored pass or its payment into text
// joined by bars, so a single comparison covers a whole row. Cases of a table run one after
// another on the same database, so the counts at the end of a test depend on how many sales before
// them succeeded.
class DayPassSalesTest : public DayPassFixture {
protected:
    Reply try_repeat(const std::string& id, const std::string& visit_date, Json extra = Json::object(),
                     const std::string& token = "") {
        // A default argument cannot name the member admin, so an empty token stands for it here.
        Json arguments{{"token", token.empty() ? admin : token}, {"id", id}, {"visitDate", visit_date}};
        // Keys in extra replace those already set. A null in it is kept and sent as null, not
        // dropped, which the repeat test needs for its case of null price and method.
        arguments.update(extra);
        return app.call("repeat_day_pass", arguments);
    }

    // The pass's payment as one text: kind|member|name|amount|method|note|user|same instant as the pass.
    std::string payment_of(const std::string& id) {
        // In SQL, joining text with NULL gives NULL, so a missing member is turned into a dash
        // first. The two comparisons come out as 1 or 0. The inner join yields no row when the
        // pass has no payment.
        return text("SELECT p.kind || '|' || IFNULL(p.member_id, '-') || '|' || p.member_name || '|' || p.amount || "
                    "'|' || p.method || '|' || p.note || '|' || (p.user_id = d.user_id) || '|' || "
                    "(p.created_at = d.created_at) "
                    "FROM payments p JOIN day_passes d ON d.id = p.ref_id WHERE p.ref_id = ?1",
                    id);
    }
};

// Repeats a whole string because an Arabic letter takes two bytes in UTF-8 and so does not fit the
// char that std::string's own fill constructor repeats.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST_F(DayPassSalesTest, APassIsCheckedInTheFormsOrderAndStoredInItsNormalForm) {
    struct Case {
        const char* label;
        Json record;
        std::string expected;  // the stored pass, or the refusal
    };
    // 300 letters are 600 bytes, so a cut counted in bytes would leave only 150 of them. The input
    // also starts with two blanks: cutting before trimming would leave 298 letters, so trimming
    // has to come first.
    const std::string arabic_300 = repeated("ع", 300);
    // Records with two faults fix the order of the checks: name, then date, then price. The date
    // is checked for its shape alone, which is why 2024-13-45 passes and 2025-3-10 does not.
    // Gender and method match by exact lower-case spelling, and anything else falls back to male
    // or cash instead of being refused.
    const Case cases[] = {
        {"blank name and bad date", pass("   ", "2025/03/10"), "Enter the visitor's name"},
        {"leading blank in the date", pass("Ali", " 2025-03-10"), "Invalid date"},
        {"slashes in the date", pass("Ali", "2025/03/10"), "Invalid date"},
        {"short date", pass("Ali", "2025-3-10"), "Invalid date"},
        {"month 13 day 45 kept", pass(" Ali ", "2024-13-45"), "Ali|-|male|50|cash|2024-13-45|-|-"},
        {"price below zero", pass("Ali", "2025-03-10", {{"price", -1}}), "Invalid price"},
        {"price zero", pass("Ali", "2025-03-10", {{"price", 0}}), "Ali|-|male|0|cash|2025-03-10|-|-"},
        {"price at the bound", pass("Ali", "2025-03-10", {{"price", 1'000'000}}),
         "Ali|-|male|1000000|cash|2025-03-10|-|-"},
        {"price past the bound", pass("Ali", "2025-03-10", {{"price", 1'000'001}}), "Invalid price"},
        {"bad date before bad price", pass("Ali", "10-03-2025", {{"price", -1}}), "Invalid date"},
        {"capital Female is male", pass("Mona", "2025-03-10", {{"gender", "Female"}}),
         "Mona|-|male|50|cash|2025-03-10|-|-"},
        {"female", pass("Mona", "2025-03-10", {{"gender", "female"}, {"method", nullptr}}),
         "Mona|-|female|50|cash|2025-03-10|-|-"},
        {"capital Card is cash", pass("Ali", "2025-03-10", {{"method", "Card"}}), "Ali|-|male|50|cash|2025-03-10|-|-"},
        {"instapay kept", pass("Ali", "2025-03-10", {{"method", "instapay"}}),
         "Ali|-|male|50|instapay|2025-03-10|-|-"},
        {"phone with blanks, dashes, brackets", pass("Ali", "2025-03-10", {{"phone", " +20 (100) 123-45 67 "}}),
         "Ali|+201001234567|male|50|cash|2025-03-10|-|-"},
        {"phone with no digit", pass("Ali", "2025-03-10", {{"phone", "- ( ) abc"}}),
         "Ali|-|male|50|cash|2025-03-10|-|-"},
        {"blank notes", pass("Ali", "2025-03-10", {{"notes", " \t "}}), "Ali|-|male|50|cash|2025-03-10|-|-"},
        {"long Arabic notes cut at 300 characters", pass("Ali", "2025-03-10", {{"notes", "  " + repeated("ع", 400)}}),
         "Ali|-|male|50|cash|2025-03-10|" + arabic_300 + "|-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Reply reply = try_sell(c.record);
        // One expected text serves both outcomes: a sale that should have been refused fails here,
        // since its stored row cannot equal the refusal.
        if (reply.ok) {
            EXPECT_EQ(stored(reply.value.get<std::string>()), c.expected);
        } else {
            EXPECT_EQ(reply.error, c.expected);
        }
    }
}

// A setting stored past the highest price (before settings were checked) sells at that price.
TEST_F(DayPassSalesTest, WithoutAPriceTheSettingPricesThePassAndAnUnreadableSettingCosts50) {
    struct Case {
        const char* setting;
        std::string expected;
    };
    // Blanks around a number are ignored, text that is no number falls back to 50, and 2000000 is
    // brought down to the highest price instead of refusing the sale.
    const Case cases[] = {{"75", "75"}, {" 80 ", "80"}, {"abc", "50"}, {"", "50"}, {"2000000", "1000000"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // Written straight to the table, past the settings command. The same app serves all the
        // cases, so the price must be read anew at each sale: a value remembered from the first
        // case would still give 75 in the second.
        exec("UPDATE settings SET value = ?1 WHERE key = 'day_pass_price'", std::string(c.setting));
        const Reply reply = try_sell(pass("Ali"));
        if (reply.ok) {
            EXPECT_EQ(text("SELECT price FROM day_passes WHERE id = ?1", reply.value.get<std::string>()), c.expected);
        } else {
            EXPECT_EQ(reply.error, c.expected);
        }
    }
}

TEST_F(DayPassSalesTest, ThePassArrivesAsAnObjectOrAsAnArrayOfItsSevenValues) {
    // An array carries no keys, so position decides: name, phone, gender, price, method, date,
    // notes.
    const Reply from_array =
        try_sell(Json::array({"Ali", "0100", "female", 40, "card", "2025-03-10", "first visit"}));
    ASSERT_TRUE(from_array.ok) << from_array.error;
    EXPECT_EQ(stored(from_array.value.get<std::string>()), "Ali|0100|female|40|card|2025-03-10|first visit|-");

    // Six values are one short. Below, a fractional price and an object with only a name are
    // refused too, so the array sale above stays the only pass.
    EXPECT_FALSE(try_sell(Json::array({"Ali", "0100", "female", 40, "card", "2025-03-10"})).ok);
    EXPECT_FALSE(try_sell(pass("Ali", "2025-03-10", {{"price", 12.5}})).ok);
    EXPECT_FALSE(try_sell(Json{{"fullName", "Ali"}}).ok);
    EXPECT_EQ(pass_count(), 1);
}

TEST_F(DayPassSalesTest, EverySaleBooksItsPaymentAndAuditLineInTheLanguageOfTheMoment) {
    const std::string card = sell(pass(" Ali ", "2025-03-10", {{"price", 75}, {"method", "wallet"}}));
    // The unknown method becomes cash before the payment is booked, so pass and payment agree.
    const std::string odd_method = sell(pass("Omar", "2025-03-10", {{"price", 60}, {"method", "Card"}}));
    std::string arabic;
    {
        // Lasts until the closing brace, so only this sale is made in Arabic. Its payment is read
        // after the language is back, which shows that the note is fixed when the pass is sold.
        const ArabicInterface in_arabic;
        arabic = sell(pass("Mona", "2025-03-10", {{"price", 40}}));
    }
    const std::string free = sell(pass("Sara", "2025-03-10", {{"price", 0}}));

    EXPECT_EQ(payment_of(card), "day_pass|-|Ali|75|wallet|Day pass|1|1");
    EXPECT_EQ(payment_of(odd_method), "day_pass|-|Omar|60|cash|Day pass|1|1");
    EXPECT_EQ(payment_of(arabic), "day_pass|-|Mona|40|cash|حصة يومية|1|1");
    // A price of 0 books no payment, so four sales leave three payments.
    EXPECT_EQ(payment_of(free), "<no row>");
    EXPECT_EQ(day_pass_payments(), 3);
    EXPECT_EQ(text("SELECT user_id FROM day_passes WHERE id = ?1", card), user_id_of(app, admin));
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'add_day_pass' AND resource_id = ?1", card),
              "Ali 75");
    // The free sale still has its audit line. The resource type is spelled without the underscore
    // that the payment kind has.
    EXPECT_EQ(text("SELECT resource_type FROM audit_logs WHERE resource_id = ?1", free), "daypass");
}

TEST_F(DayPassSalesTest, APaymentThatCannotBeBookedLeavesNoPassBehind) {
    const std::string earlier = sell(pass("Ali", "2025-03-10", {{"price", 50}}));
    // A temporary trigger acts only on the connection that created it, so this must be the one the
    // sales write through. ABORT undoes just the failing insert, so a pass already written would
    // disappear only if the whole sale is rolled back.
    exec("CREATE TEMP TRIGGER cashbox_closed BEFORE INSERT ON payments BEGIN SELECT RAISE(ABORT, 'cashbox closed'); "
         "END");
    // Counted after the earlier sale, so only the two failing calls could change it.
    const std::int64_t audits = audit_rows("add_day_pass");

    EXPECT_EQ(try_sell(pass("Omar")).error, "cashbox closed");
    EXPECT_EQ(try_repeat(earlier, "2025-03-11").error, "cashbox closed");
    EXPECT_EQ(pass_count(), 1);
    EXPECT_EQ(audit_rows("add_day_pass"), audits);
    // A free pass books no payment, so it still sells.
    EXPECT_TRUE(try_sell(pass("Omar", "2025-03-10", {{"price", 0}})).ok);
}

TEST_F(DayPassSalesTest, AScopedDeskSellsOnlyItsOwnGender) {
    const std::string women_desk = sign_in_with_keys(app, admin, {"daypass:create"}, "female");
    const std::string men_desk = sign_in_with_keys(app, admin, {"daypass:create"}, "male");
    const std::string refusal = "You're not allowed to register a visitor of this type";

    EXPECT_EQ(try_sell(pass("Ali"), women_desk).error, refusal);
    // Gender is normalised before the scope is checked: "Female" counts as male, so the women's
    // desk is refused.
    EXPECT_EQ(try_sell(pass("Mona", "2025-03-10", {{"gender", "Female"}}), women_desk).error, refusal);
    EXPECT_TRUE(try_sell(pass("Mona", "2025-03-10", {{"gender", "female"}}), women_desk).ok);
    EXPECT_TRUE(try_sell(pass("Ali"), men_desk).ok);
    // The name is checked before the scope.
    EXPECT_EQ(try_sell(pass(" "), women_desk).error, "Enter the visitor's name");

    const std::string viewer = sign_in_with_keys(app, admin, {"daypass:view"});
    EXPECT_EQ(try_sell(pass("Ali"), viewer).error, "PERMISSION_DENIED:daypass:create");
    // One pass from each desk; the refused calls added none.
    EXPECT_EQ(pass_count(), 2);

    // Holds to the end of the test, so the same refusals now come back in Arabic.
    const ArabicInterface arabic;
    EXPECT_EQ(try_sell(pass("Ali"), women_desk).error, "مش مسموح لك تسجل زائر من النوع ده");
    EXPECT_EQ(try_sell(pass("  ")).error, "اكتب اسم الزائر");
    EXPECT_EQ(try_sell(pass("Ali", "2025/03/10")).error, "تاريخ غير صحيح");
    EXPECT_EQ(try_sell(pass("Ali", "2025-03-10", {{"price", -1}})).error, "السعر غير صحيح");
}

TEST_F(DayPassSalesTest, ARepeatCopiesTheVisitorAndTakesTheGivenPriceAndMethod) {
    const std::string first = sell(pass("Ali", "2025-03-10",
                                        {{"phone", "0100 111"}, {"price", 70}, {"method", "card"}, {"notes", "VIP"}}));
    exec("UPDATE day_passes SET member_id = 'M1' WHERE id = ?1", first);

    struct Case {
        const char* label;
        Json extra;
        std::string expected;
    };
    // The source has the notes "VIP", yet the repeats show a dash in that place: notes are not
    // copied. Null falls back to the source's 70, while 0 is a given price and makes the pass
    // free. An unknown method turns into cash, not into the source's card.
    const Case cases[] = {
        {"copied", Json::object(), "Ali|0100111|male|70|card|2025-03-12|-|-"},
        {"null counts as not given", {{"price", nullptr}, {"method", nullptr}}, "Ali|0100111|male|70|card|2025-03-12|-|-"},
        {"overridden", {{"price", 0}, {"method", "wallet"}}, "Ali|0100111|male|0|wallet|2025-03-12|-|-"},
        {"unknown method", {{"method", "bitcoin"}}, "Ali|0100111|male|70|cash|2025-03-12|-|-"},
        {"price out of range", {{"price", 1'000'001}}, "Invalid price"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Reply reply = try_repeat(first, "2025-03-12", c.extra);
        if (reply.ok) {
            EXPECT_NE(reply.value.get<std::string>(), first);
            EXPECT_EQ(stored(reply.value.get<std::string>()), c.expected);
        } else {
            EXPECT_EQ(reply.error, c.expected);
        }
    }
    EXPECT_EQ(try_repeat(first, "12-03-2025").error, "Invalid date");
    EXPECT_EQ(try_repeat("no-such-pass", "2025-03-12").error, "Visitor not found");
    // The first sale and three repeats at 70; the repeat at 0 booked nothing and the refused one
    // left nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE kind = 'day_pass' AND amount = 70"), 4);
    // The first sale and four repeats, the free one included, all under the action of an ordinary
    // sale.
    EXPECT_EQ(audit_rows("add_day_pass"), 5);

    const std::string women_desk = sign_in_with_keys(app, admin, {"daypass:create"}, "female");
    // The scope is checked against the gender copied from the source pass, here male.
    EXPECT_EQ(try_repeat(first, "2025-03-12", Json::object(), women_desk).error,
              "You're not allowed to register a visitor of this type");
    const ArabicInterface arabic;
    EXPECT_EQ(try_repeat("no-such-pass", "2025-03-12").error, "الزائر غير موجود");
}

}  // namespace
}  // namespace zarvo::testing
