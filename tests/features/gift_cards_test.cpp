// Gift subscriptions: a friend pays at the desk, the recipient registers later with the code.
#include <gtest/gtest.h>

#include <cctype>
#include <mutex>
#include <set>
#include <string>

#include "features/gift_cards.hpp"
#include "members/member_fixture.hpp"
#include "system/dates.hpp"
#include "training/training_fixture.hpp"

namespace zarvo::testing {
namespace {

// Most tests go through the commands as a desk would. Cards in states a sale doesn't produce are
// inserted by `store_card`, and `redeem` calls the redemption function directly to look at the
// card it returns.
class GiftCardsTest : public MemberFixture {
protected:
    // Expiry is a calendar day in the club's own time offset. A date taken from UTC could differ
    // by a day around midnight and shift the edge cases.
    static std::string club_today() { return date_from_ms(now_ms(), club_offset_minutes); }

    static Json gift(std::int64_t amount = 600) {
        return Json{{"buyerName", "Omar Adel"}, {"recipientName", "Ali Hassan"}, {"amount", amount}};
    }
    // `extra` is taken by value because the token and the gift are added to it. Options such as
    // `method` go beside the gift, not inside it.
    Json sell(const Json& record = gift(), Json extra = Json::object(), const std::string& token = "") {
        extra["token"] = token.empty() ? admin : token;
        extra["gift"] = record;
        return app.ok("create_gift", extra);
    }
    // A card written straight into the table, for states a sale does not produce.
    void store_card(const std::string& code, const std::string& status, const std::optional<std::string>& expires_at,
                    std::int64_t created_at = 1) {
        // An absent `expires_at` is stored as NULL, which makes a card without an end date.
        // `created_at` matters only where the order of the list is tested.
        exec("INSERT INTO gift_cards (code, amount, buyer_name, recipient_name, status, created_at, expires_at)\n"
             "     VALUES (?1, 600, 'Omar Adel', 'Ali Hassan', ?2, ?3, ?4)",
             code, status, created_at, expires_at);
    }
    std::string check_error(const std::string& code) {
        return app.error("check_gift", {{"token", admin}, {"code", code}});
    }
    // Registration at the desk with a gift code; the record asks for a card so the fee applies.
    Reply register_with(const std::string& code, const std::string& id = "1700000000001") {
        // The blanks around the name are deliberate: the ledger and audit checks expect the name
        // exactly as it was sent.
        Json record = member_record(id, "  Ali Hassan ");
        record["qrCardFee"] = 1;
        return app.call("add_member", Json{{"token", admin}, {"member", record}, {"giftCode", code},
                                           {"paymentMethod", "wallet"}});
    }
    std::int64_t registration_rows() {
        // One sum over the four tables a registration can write to, so a row left behind in any of
        // them changes the number.
        return count("SELECT (SELECT COUNT(*) FROM members) + (SELECT COUNT(*) FROM subscriptions) +"
                     " (SELECT COUNT(*) FROM payments) + (SELECT COUNT(*) FROM audit_logs)");
    }
    Gift redeem(const std::string& code, const std::string& member_id) {
        // A direct call bypasses the command layer, so the database lock is taken here. The mutex
        // is not recursive: a test that already holds it must not call this helper.
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        auto card = redeem_gift_card(app.db(), code, member_id);
        EXPECT_TRUE(card.ok()) << (card.ok() ? "" : card.error());
        // After a failure an empty Gift is returned, so the caller's checks fail normally and no
        // missing value is read.
        return card.ok() ? *card : Gift{};
    }
};

bool is_gift_code(const std::string& code) {
    // 14 characters are "GIFT-" (5), four letters, a hyphen at index 9 and four more letters. The
    // length is tested first, which keeps the indexes below in range.
    if (code.size() != 14 || !code.starts_with("GIFT-") || code[9] != '-') return false;
    for (const std::size_t i : {5, 6, 7, 8, 10, 11, 12, 13}) {
        if (gift_code_alphabet.find(code[i]) == std::string_view::npos) return false;
    }
    return true;
}

TEST_F(GiftCardsTest, ASaleStoresTheCardBooksTheMoneyAndReadsBackWithItsPackage) {
    app.ok("add_package", {{"token", admin},
                           {"package", {{"id", "PKG-1"}, {"name", "Monthly"}, {"price", 600}, {"durationDays", 30}}}});
    Json record = gift();
    record["buyerName"] = "  Omar Adel ";
    // Begins with a no-break space, which has to be trimmed like an ordinary one.
    record["recipientName"] = "\u00a0Ali Hassan  ";
    record["packageId"] = "PKG-1";
    record["buyerPhone"] = " 0111 ";
    record["message"] = "Happy birthday";
    record["code"] = "GIFT-MINE-0000";  // the desk never chooses the code
    // Ignored like the code: a new card comes back as active whatever status was sent.
    record["status"] = "redeemed";
    const Json card = sell(record, {{"method", "card"}});

    const std::string code = card["code"];
    EXPECT_TRUE(is_gift_code(code)) << code;
    // The order counts as well as the names, so Json has to keep keys in the order they were
    // written; a type that sorts its keys would fail here.
    const std::vector<std::string> keys = {"code",           "packageId",   "packageName",   "amount",
                                           "buyerName",      "buyerPhone",  "recipientName", "recipientPhone",
                                           "message",        "status",      "createdAt",     "expiresAt",
                                           "redeemedMemberId", "redeemedAt"};
    std::vector<std::string> written;
    for (const auto& [key, value] : card.items()) written.push_back(key);
    EXPECT_EQ(written, keys);
    EXPECT_EQ(card["packageName"], "Monthly");
    EXPECT_EQ(card["amount"], 600);
    EXPECT_EQ(card["buyerName"], "Omar Adel");
    // Phones are stored as typed, blanks included, while the two names are trimmed.
    EXPECT_EQ(card["buyerPhone"], " 0111 ");
    EXPECT_EQ(card["recipientName"], "Ali Hassan");
    // A field that was not sent comes back as null and is not left out of the card.
    EXPECT_TRUE(card["recipientPhone"].is_null());
    EXPECT_EQ(card["status"], "active");
    EXPECT_EQ(card["expiresAt"], add_days(club_today(), 180));
    EXPECT_TRUE(card["redeemedMemberId"].is_null());
    EXPECT_TRUE(card["redeemedAt"].is_null());
    // The seller is recorded in the table but is not among the keys the command returns.
    EXPECT_EQ(text("SELECT user_id FROM gift_cards WHERE code = ?1", code), user_id_of(app, admin));

    // In SQL a NULL in a `||` chain makes the whole result NULL, so this also shows that these
    // columns are filled. `member_id` is expected to be NULL and is therefore turned into 1 by IS
    // NULL. The payment carries the same `createdAt` as the card.
    EXPECT_EQ(text("SELECT kind || '|' || amount || '|' || method || '|' || member_name || '|' || note || '|' ||"
                   " ref_id || '|' || (member_id IS NULL) || '|' || created_at FROM payments WHERE ref_id = ?1",
                   code),
              "gift|600|card|Omar Adel|Gift subscription for Ali Hassan|" + code + "|1|" +
                  std::to_string(card["createdAt"].get<std::int64_t>()));
    EXPECT_EQ(text("SELECT resource_type || '|' || resource_id || '|' || details FROM audit_logs WHERE action = ?1",
                   "create_gift"),
              "gifts|" + code + "|Ali Hassan");
    // The sale, the check and the list have to give the same object for a card, field by field.
    EXPECT_EQ(app.ok("check_gift", {{"token", admin}, {"code", code}}), card);
    EXPECT_EQ(app.ok("get_gifts", {{"token", admin}}), Json::array({card}));

    const ArabicInterface arabic;
    const Json arabic_card = sell();
    // The note is stored as text in the language in use at the time of the sale, so it is not
    // translated on reading.
    EXPECT_EQ(text("SELECT note FROM payments WHERE ref_id = ?1", arabic_card["code"].get<std::string>()),
              "اشتراك هدية لـ Ali Hassan");
}

TEST_F(GiftCardsTest, CodesDrawEveryCharacterOfTheAlphabetAndNothingElse) {
    std::set<char> seen;
    // 500 codes of eight letters are 4000 draws. With 32 equally likely characters, the chance of
    // missing a given one is (31/32)^4000, far too small to make the test fail by luck.
    for (int i = 0; i < 500; ++i) {
        // The generator gives only the eight letters; the prefix and hyphens seen in a stored code
        // are not part of them.
        const std::string letters = generate_gift_code();
        ASSERT_EQ(letters.size(), 8u);
        for (const char c : letters) {
            ASSERT_NE(gift_code_alphabet.find(c), std::string_view::npos) << letters;
            seen.insert(c);
        }
    }
    EXPECT_EQ(seen.size(), 32u);
}

TEST_F(GiftCardsTest, AmountsAndMethodsOfASale) {
    struct Case {
        const char* scenario;
        std::int64_t amount;
        std::optional<std::string> method;
        std::int64_t stored;
        const char* payment;  // "kind|amount|method", or "" for none
    };
    const Case cases[] = {
        {"no method is cash", 600, std::nullopt, 600, "gift|600|cash"},
        {"an unknown method is cash", 600, "bitcoin", 600, "gift|600|cash"},
        {"a wallet stays a wallet", 600, "wallet", 600, "gift|600|wallet"},
        {"a negative price is a free card", -5, "card", 0, ""},
        {"a free card writes no payment", 0, std::nullopt, 0, ""},
        {"the largest amount", 1'000'000'000'000, std::nullopt, 1'000'000'000'000, "gift|1000000000000|cash"},
    };
    // The limit of 1,000,000,000,000 is itself allowed, while one more is refused in the next
    // test. A negative price is not refused but becomes 0: -5 is stored as 0 and, like any free
    // card, has no payment.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        Json extra = Json::object();
        // Without a method the key is left out altogether, which tests the default and not a null
        // value.
        if (c.method) extra["method"] = *c.method;
        const Json card = sell(gift(c.amount), extra);
        const std::string code = card["code"];
        EXPECT_EQ(card["amount"], c.stored);
        EXPECT_EQ(count("SELECT amount FROM gift_cards WHERE code = ?1", code), c.stored);
        const std::string payment =
            text("SELECT kind || '|' || amount || '|' || method FROM payments WHERE ref_id = ?1", code);
        // An empty expected string starts with the terminating zero and so counts as false. The
        // query is then expected to find no payment, which `text` reports as "<no row>".
        EXPECT_EQ(payment, *c.payment ? c.payment : "<no row>");
    }
}

TEST_F(GiftCardsTest, RefusedSalesWriteNothing) {
    struct Case {
        const char* scenario;
        Json record;
        const char* text;
    };
    const char* names = "Enter the buyer's name and the recipient's name";
    Json blank_buyer = gift();
    blank_buyer["buyerName"] = "   ";
    Json blank_recipient = gift();
    // An ideographic space and a tab: names are judged after Unicode white space is trimmed, so
    // this one is blank.
    blank_recipient["recipientName"] = "\u3000\t";
    const Case cases[] = {
        {"buyer of blanks", blank_buyer, names},
        {"recipient of blanks", blank_recipient, names},
        {"an amount past the bound", gift(1'000'000'000'001), "Invalid amount"},
        {"the largest integer", gift(INT64_MAX), "Invalid amount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        EXPECT_EQ(app.error("create_gift", {{"token", admin}, {"gift", c.record}}), c.text);
    }
    Json no_recipient = gift();
    no_recipient.erase("recipientName");
    // This refusal comes from reading the arguments and not from the check for blank names. Only
    // the part of the message that names the field is compared.
    EXPECT_NE(app.error("create_gift", {{"token", admin}, {"gift", no_recipient}}).find("missing field `recipientName`"),
              std::string::npos);
    {
        const ArabicInterface arabic;
        EXPECT_EQ(app.error("create_gift", {{"token", admin}, {"gift", blank_buyer}}),
                  "اكتب اسم المشتري واسم اللي هياخد الهدية");
        EXPECT_EQ(app.error("create_gift", {{"token", admin}, {"gift", gift(INT64_MAX)}}), "المبلغ غير صحيح");
    }
    // Audit rows are counted for gifts alone, so rows written by other actions don't disturb the
    // zero.
    EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM gift_cards) + (SELECT COUNT(*) FROM payments) +"
                    " (SELECT COUNT(*) FROM audit_logs WHERE resource_type = 'gifts')"),
              0);
}

TEST_F(GiftCardsTest, WhoMaySellListAndCheckCards) {
    // Selling takes `packages:view` together with either `cashbox:create` or `members:create`.
    // This desk has the first of those two and the women's desk the second.
    const std::string cashier = sign_in_with_keys(app, admin, {"packages:view", "cashbox:create"});
    const std::string viewer = sign_in_with_keys(app, admin, {"packages:view"});
    const std::string registrar = sign_in_with_keys(app, admin, {"members:create"});
    const std::string nobody = sign_in_with_keys(app, admin, {});
    // Gift cards belong to no gender: a women's desk sells and sees every card.
    const std::string women_desk = sign_in_with_keys(app, admin, {"packages:view", "members:create"}, "female");

    const std::string code = sell(gift(), {}, cashier)["code"];
    EXPECT_EQ(sell(gift(), {}, women_desk)["status"], "active");
    // The viewer lacks both selling keys, and the error names only `members:create`.
    EXPECT_EQ(app.error("create_gift", {{"token", viewer}, {"gift", gift()}}), "PERMISSION_DENIED:members:create");
    EXPECT_EQ(app.error("create_gift", {{"token", registrar}, {"gift", gift()}}), "PERMISSION_DENIED:packages:view");
    EXPECT_EQ(app.error("get_gifts", {{"token", registrar}}), "PERMISSION_DENIED:packages:view");
    EXPECT_EQ(app.ok("get_gifts", {{"token", viewer}}).size(), 2u);
    EXPECT_EQ(app.ok("get_gifts", {{"token", women_desk}}).size(), 2u);
    // Any signed-in user checks a code: the member form asks before the member exists.
    EXPECT_EQ(app.ok("check_gift", {{"token", nobody}, {"code", code}})["code"], code);
    EXPECT_EQ(app.error("check_gift", {{"token", "not-a-session"}, {"code", code}}), "SESSION_INVALID");
    // Two sales worked, one by the cashier and one by the women's desk; the refused ones left no
    // card.
    EXPECT_EQ(count("SELECT COUNT(*) FROM gift_cards"), 2);
}

TEST_F(GiftCardsTest, ACodeIsFoundAsTypedAndRefusedWhenUsedOrPastItsDay) {
    const std::string today = club_today();
    const std::string yesterday = add_days(today, -1);
    // The expiry day itself still counts: a card ending today is accepted and one ending yesterday
    // is refused.
    store_card("GIFT-AAAA-TDAY", "active", today);
    store_card("GIFT-AAAA-LATE", "active", yesterday);
    store_card("GIFT-AAAA-NEVR", "active", std::nullopt);
    store_card("GIFT-AAAA-USED", "redeemed", today);
    // Both used and expired. The used message is expected, so the status is looked at before the
    // date.
    store_card("GIFT-AAAA-BOTH", "redeemed", yesterday);
    // Only the exact status `active` can be redeemed. Any other text, even one differing just in
    // its capital letter, is answered as used.
    store_card("GIFT-AAAA-CASE", "Active", today);

    // The typed code is trimmed, no-break space included, and put in capitals before the lookup.
    EXPECT_EQ(app.ok("check_gift", {{"token", admin}, {"code", " \tgift-aaaa-tday\u00a0"}})["code"], "GIFT-AAAA-TDAY");
    EXPECT_EQ(app.ok("check_gift", {{"token", admin}, {"code", "GIFT-AAAA-NEVR"}})["expiresAt"], nullptr);
    struct Case {
        const char* code;
        const char* text;
    };
    const Case refused[] = {
        {"GIFT-AAAA-LATE", "This gift card has expired"},
        {"GIFT-AAAA-USED", "This gift card was already used"},
        {"GIFT-AAAA-BOTH", "This gift card was already used"},
        {"GIFT-AAAA-CASE", "This gift card was already used"},
        {"GIFT-AAAA-NONE", "This code doesn't exist"},
        {"GIFT-AAAA-TDA", "This code doesn't exist"},
        {"", "This code doesn't exist"},
    };
    // "GIFT-AAAA-TDA" is the valid card's code without its last letter: the whole code has to
    // match, not its beginning.
    for (const Case& c : refused) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(check_error(c.code), c.text);
    }
    const ArabicInterface arabic;
    EXPECT_EQ(check_error("GIFT-AAAA-LATE"), "كارت الهدية ده انتهت صلاحيته");
    EXPECT_EQ(check_error("GIFT-AAAA-USED"), "كارت الهدية ده اتستخدم قبل كده");
    EXPECT_EQ(check_error("GIFT-AAAA-NONE"), "الكود ده مش موجود");
}

TEST_F(GiftCardsTest, AMissingPackageLeavesTheCardWithoutAPackageName) {
    Json record = gift();
    record["packageId"] = "PKG-gone";
    // The sale does not require the package to exist. The id is kept as sent and only the name,
    // which has nothing to come from, is null.
    const Json card = sell(record);
    EXPECT_EQ(card["packageId"], "PKG-gone");
    EXPECT_TRUE(card["packageName"].is_null());
}

TEST_F(GiftCardsTest, TheListHoldsTheFiveHundredNewestCards) {
    // The creation times run from 1 to 501, one card more than the list holds, so exactly the
    // oldest has to drop out.
    for (int i = 1; i <= 501; ++i) {
        store_card("GIFT-LIST-" + std::to_string(1000 + i), "active", std::nullopt, i);
    }
    const Json cards = app.ok("get_gifts", {{"token", admin}});
    ASSERT_EQ(cards.size(), 500u);
    EXPECT_EQ(cards.front()["createdAt"], 501);
    // The last entry has time 2: the card with time 1 was cut, which shows that the limit is
    // applied after sorting from newest to oldest.
    EXPECT_EQ(cards.back()["createdAt"], 2);
}

TEST_F(GiftCardsTest, RedemptionReturnsTheCardAsItWasAndUsesItOnce) {
    store_card("GIFT-RDM1-AAAA", "active", club_today());
    // Redemption cleans up the code in the same way as the check, so small letters and outer
    // blanks are accepted.
    const Gift before = redeem(" gift-rdm1-aaaa ", "member-1");
    EXPECT_EQ(before.code, "GIFT-RDM1-AAAA");
    // The returned card is the state before the update, still active and without a member, while
    // the row read below is already redeemed.
    EXPECT_EQ(before.status, "active");
    EXPECT_FALSE(before.redeemed_member_id);
    EXPECT_EQ(text("SELECT status || '|' || redeemed_member_id || '|' || (redeemed_at > 0) FROM gift_cards"
                   " WHERE code = ?1",
                   "GIFT-RDM1-AAAA"),
              "redeemed|member-1|1");

    // The lock is held to the end of the test, so the function is called directly here; `redeem`
    // would lock the same mutex again on the same thread.
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    auto again = redeem_gift_card(app.db(), "GIFT-RDM1-AAAA", "member-2");
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "This gift card was already used");
    auto unknown = redeem_gift_card(app.db(), "GIFT-NONE-AAAA", "member-2");
    ASSERT_FALSE(unknown.ok());
    // Redemption words an unknown code differently from `check_gift`, which says "This code
    // doesn't exist".
    EXPECT_EQ(unknown.error(), "Gift code not found");
}

TEST_F(GiftCardsTest, RegisteringWithAGiftLeavesOnlyTheCardFeeInTheLedger) {
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('qr_card_fee', '25')");
    const std::string code = sell()["code"];
    std::string typed = code;
    // The cast matters because `tolower` is undefined for negative values, which a plain char can
    // hold.
    for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Reply reply = register_with("  " + typed + " ");
    ASSERT_TRUE(reply.ok) << reply.error;

    // `group_concat` joins the member's payments into one string, so a second payment, such as one
    // for the subscription, would show after a comma. The fee of 25 uses the method sent with the
    // registration.
    EXPECT_EQ(text("SELECT group_concat(kind || '|' || amount || '|' || method || '|' || member_name, ',')"
                   " FROM payments WHERE member_id = ?1",
                   "1700000000001"),
              "qr_card|25|wallet|  Ali Hassan ");
    EXPECT_EQ(text("SELECT status || '|' || redeemed_member_id FROM gift_cards WHERE code = ?1", code),
              "redeemed|1700000000001");
    // AND binds tighter than OR, so this picks rows about the member plus gift rows other than the
    // sale. Sorting in the inner query puts the member's creation before the redemption.
    EXPECT_EQ(text("SELECT group_concat(action || '|' || resource_type || '|' || resource_id || '|' || details, ',')"
                   " FROM (SELECT * FROM audit_logs WHERE resource_id = ?1 OR resource_type = 'gifts' AND action != 'create_gift'"
                   " ORDER BY id)",
                   "1700000000001"),
              "create_member|members|1700000000001|  Ali Hassan ,redeem_gift|gifts|" + code + "|  Ali Hassan ");
    // The member and the period keep what the form sent; only the ledger tells the gift paid.
    EXPECT_EQ(count("SELECT paid_amount FROM members WHERE id = ?1", "1700000000001"), 500);
    EXPECT_EQ(count("SELECT paid FROM subscriptions WHERE member_id = ?1", "1700000000001"), 500);

    // No card fee: the ledger holds nothing of this registration.
    exec("UPDATE settings SET value = '0' WHERE key = 'qr_card_fee'");
    // The first card is used up by now, so the second registration needs a card and a member id of
    // its own.
    const std::string second = sell()["code"];
    ASSERT_TRUE(register_with(second, "1700000000002").ok);
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE member_id = ?1", "1700000000002"), 0);
}

TEST_F(GiftCardsTest, ARefusedCodeRegistersNobody) {
    store_card("GIFT-USED-AAAA", "redeemed", std::nullopt);
    store_card("GIFT-LATE-AAAA", "active", add_days(club_today(), -1));
    // Taken once for all three cases. They also reuse one member id, which works only because no
    // refusal leaves a member behind.
    const std::int64_t before = registration_rows();
    struct Case {
        const char* code;
        const char* text;
    };
    const Case cases[] = {
        {"GIFT-NONE-AAAA", "Gift code not found"},
        {"GIFT-USED-AAAA", "This gift card was already used"},
        {"GIFT-LATE-AAAA", "This gift card has expired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Reply reply = register_with(c.code);
        ASSERT_FALSE(reply.ok);
        EXPECT_EQ(reply.error, c.text);
        EXPECT_EQ(registration_rows(), before);
    }
    // A refused card is left as it was; passing its last day doesn't change the stored status.
    EXPECT_EQ(text("SELECT status FROM gift_cards WHERE code = ?1", "GIFT-LATE-AAAA"), "active");
}

TEST_F(GiftCardsTest, ACardUsedWhileTheMemberIsBeingWrittenUndoesTheRegistration) {
    // A free card writes no payment at its sale, but it still has to be redeemed like a paid one.
    const std::string code = sell(gift(0))["code"];
    // Stands in for another redemption landing between the check and the redemption: the card is
    // taken as soon as the member row exists.
    exec("CREATE TRIGGER take_card AFTER INSERT ON members BEGIN"
         " UPDATE gift_cards SET status = 'redeemed', redeemed_member_id = 'someone-else'; END");
    const std::int64_t before = registration_rows();
    const Reply reply = register_with(code);
    ASSERT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "This gift card was already used");
    // The member row had already been inserted when the redemption failed, so an unchanged sum
    // means it was rolled back.
    EXPECT_EQ(registration_rows(), before);
    // The whole registration went back, the stand-in's own write with it.
    EXPECT_EQ(text("SELECT status FROM gift_cards WHERE code = ?1", code), "active");
}

}  // namespace
}  // namespace zarvo::testing
