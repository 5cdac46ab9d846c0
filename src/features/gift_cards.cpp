// Selling gift cards at the desk, listing them, and the lookup and redemption that registration
// uses when the recipient comes in.
#include "features/gift_cards.hpp"

#include <vector>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "features/features.hpp"
#include "members/row_columns.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// A card stays valid for this many days after the day of its sale, that day's end included.
constexpr std::int64_t gift_valid_days = 180;
constexpr std::int64_t most_gifts_listed = 500;

constexpr std::string_view gift_columns =
    "SELECT g.code, g.package_id, p.name, g.amount, g.buyer_name, g.buyer_phone, g.recipient_name,\n"
    "       g.recipient_phone, g.message, g.status, g.created_at, g.expires_at, g.redeemed_member_id,\n"
    "       g.redeemed_at\n"
    "  FROM gift_cards g LEFT JOIN packages p ON p.id = g.package_id\n";

Gift read_gift(const Statement& row) {
    return Gift{column_text(row, 0),          column_optional_text(row, 1), column_optional_text(row, 2),
                column_int(row, 3),           column_text(row, 4),          column_optional_text(row, 5),
                column_text(row, 6),          column_optional_text(row, 7), column_optional_text(row, 8),
                column_text(row, 9),          column_int(row, 10),          column_optional_text(row, 11),
                column_optional_text(row, 12), column_optional_int(row, 13)};
}

std::string already_used_text() {
    return pick_text("كارت الهدية ده اتستخدم قبل كده", "This gift card was already used");
}


Result<Gift> check_gift(AppState& state, const std::string& token, const std::string& code) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();

    auto card = find_gift_card(session->database(), code);
    if (!card) return card.take_error();
    if (!*card) return fail(pick_text("الكود ده مش موجود", "This code doesn't exist"));
    if (auto refused = gift_card_refusal(**card)) return *refused;
    return std::move(**card);
}

Result<Gift> create_gift(AppState& state, const std::string& token, const Gift& gift,
                         const std::optional<std::string>& method) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "packages", "view")) return *denied;
    // Members staff sell cards beside subscriptions; the cashbox sells them as plain takings.
    if (auto denied = require_any_permission(*session, {{"members", "create"}, {"cashbox", "create"}})) {
        return *denied;
    }
    const std::string buyer_name = trim_copy(gift.buyer_name);
    const std::string recipient_name = trim_copy(gift.recipient_name);
    if (buyer_name.empty() || recipient_name.empty()) {
        return fail(pick_text("اكتب اسم المشتري واسم اللي هياخد الهدية",
                              "Enter the buyer's name and the recipient's name"));
    }
    // A negative price is taken as a free card rather than money handed back.
    if (gift.amount > max_money_amount) return fail(invalid_amount_text());
    const std::int64_t amount = gift.amount < 0 ? 0 : gift.amount;

    const std::string letters = generate_gift_code();
    const std::string code = "GIFT-" + letters.substr(0, 4) + "-" + letters.substr(4, 4);
    const std::int64_t sold_at = now_ms();
    const std::string expires_at = add_days(date_from_ms(sold_at, club_offset_minutes), gift_valid_days);
    Database& db = session->database();

    // A card without its ledger entry would be money the cashbox never sees: both or neither.
    Transaction transaction(db);
    // A repeated code is left to the primary key; 32^8 codes make it practically never happen.
    db.execute("INSERT INTO gift_cards (code, package_id, amount, buyer_name, buyer_phone, recipient_name,\n"
               "                        recipient_phone, message, status, created_at, expires_at, user_id)\n"
               "     VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'active', ?9, ?10, ?11)",
               code, gift.package_id, amount, buyer_name, fold_optional_digits(gift.buyer_phone), recipient_name,
               fold_optional_digits(gift.recipient_phone), gift.message, sold_at, expires_at, session->user_id);
    record_payment(db, PaymentEntry{std::nullopt, buyer_name, "gift", amount, method.value_or("cash"),
                                    pick_text("اشتراك هدية لـ ", "Gift subscription for ") + recipient_name, code,
                                    session->user_id, sold_at});
    write_audit(db, session->user_id, "create_gift", "gifts", code, recipient_name);
    transaction.commit();

    // Read back for the package's name, which the printed card shows.
    auto stored = find_gift_card(db, code);
    if (!stored) return stored.take_error();
    if (!*stored) return fail(pick_text("تعذر الحفظ", "Couldn't save"));
    return std::move(**stored);
}

Result<std::vector<Gift>> get_gifts(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "packages", "view")) return *denied;

    return query_rows(session->database(), std::string(gift_columns) + " ORDER BY g.created_at DESC LIMIT ?1",
                      read_gift, most_gifts_listed);
}

}  // namespace

Result<std::optional<Gift>> find_gift_card(const Database& db, std::string_view code) {
    // Codes are read out and typed by hand: case, surrounding blanks and the keyboard's digits
    // must not matter.
    auto cards = query_rows(db, std::string(gift_columns) + " WHERE upper(g.code) = upper(?1) LIMIT 1", read_gift,
                            fold_digits(trim_unicode(code)));
    if (!cards) return cards.take_error();
    if (cards->empty()) return std::optional<Gift>{};
    return std::optional<Gift>{std::move(cards->front())};
}

std::optional<Error> gift_card_refusal(const Gift& card) {
    if (card.status != "active") return fail(already_used_text());
    // The card is good through the whole of its expiry day at the club.
    if (card.expires_at && *card.expires_at < club_today()) {
        return fail(pick_text("كارت الهدية ده انتهت صلاحيته", "This gift card has expired"));
    }
    return std::nullopt;
}

std::string generate_gift_code() {
    unsigned char bytes[8];
    random_bytes(bytes, sizeof bytes);
    std::string letters;
    letters.reserve(sizeof bytes);
    // 256 byte values fall evenly on the 32 characters, so no character is likelier than another.
    for (const unsigned char byte : bytes) letters += gift_code_alphabet[byte & 31];
    return letters;
}

Result<Gift> redeem_gift_card(Database& db, std::string_view code, std::string_view member_id) {
    auto card = find_gift_card(db, code);
    if (!card) return card.take_error();
    if (!*card) return fail(pick_text("كود الهدية مش موجود", "Gift code not found"));
    if (auto refused = gift_card_refusal(**card)) return *refused;
    try {
        // Only an active card changes: a redemption that finds none left has lost the card to
        // another one and must not pay twice with it.
        const std::int64_t changed =
            db.execute("UPDATE gift_cards SET status = 'redeemed', redeemed_member_id = ?2, redeemed_at = ?3\n"
                       " WHERE code = ?1 AND status = 'active'",
                       (*card)->code, member_id, now_ms());
        if (changed == 0) return fail(already_used_text());
    } catch (const DbError& error) {
        return fail(error.what());
    }
    return std::move(**card);
}

void register_gift_commands(CommandTable& t) {
    t.add("check_gift", check_gift, {"token", "code"});
    t.add("create_gift", create_gift, {"token", "gift", "method"});
    t.add("get_gifts", get_gifts, {"token"});
}

}  // namespace zarvo
