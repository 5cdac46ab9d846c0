#include "members/add_member.hpp"

#include "auth/session.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "features/gift_cards.hpp"
#include "growth/growth.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

bool is_blank(const std::optional<std::string>& text) { return !text || trim_unicode(*text).empty(); }

// Checked before anything is written, so a refused gift card leaves no member behind.
std::optional<Error> check_gift_code(const Database& db, const std::string& code) {
    auto card = find_gift_card(db, code);
    if (!card) return card.take_error();
    if (!*card) return fail(pick_text("كود الهدية مش موجود", "Gift code not found"));
    return gift_card_refusal(**card);
}

}  // namespace

void assign_member_code(Database& db, std::string_view member_id, std::string_view code) {
    const std::string_view format = code.starts_with("BAR-") ? "barcode" : "qr";
    db.execute("INSERT OR IGNORE INTO qr_codes(code, batch_id, created_at, assigned_member_id, code_format)\n"
               "VALUES (?1, 'member', ?2, ?3, ?4)",
               code, now_ms(), member_id, format);
    // The code is taken over from whichever member the table named before.
    db.execute("UPDATE qr_codes SET assigned_member_id = ?1 WHERE code = ?2", member_id, code);
}

Result<std::optional<ReferralReward>> add_member(AppState& state, const std::string& token, const Member& typed,
                                                 const std::optional<std::string>& payment_method,
                                                 const std::optional<std::string>& referred_by,
                                                 const std::optional<std::string>& lead_id,
                                                 const std::optional<std::string>& gift_code) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "create")) return *denied;
    const Member member = with_ascii_digits(typed);
    const std::string full_name = trim_copy(member.full_name);
    const std::string phone_number = trim_copy(member.phone_number);
    if (full_name.empty() || phone_number.empty()) return fail(name_and_phone_required_text());
    if (session->gender_scope && member.gender != *session->gender_scope) {
        return fail(pick_text("مسموح لك تضيف أعضاء من نفس النوع المحدد لحسابك بس",
                              "You can only add members of the gender set for your account"));
    }
    if (auto invalid = check_member_values(member)) return *invalid;
    Database& db = session->database();
    const bool has_gift = !is_blank(gift_code);
    if (has_gift) {
        if (auto refused = check_gift_code(db, *gift_code)) return *refused;
    }

    // The stored fee is always the club's current one; the record's value only says a card is wanted.
    const bool pays_for_card = member.qr_card_fee > 0 || member.qr_code.has_value();
    const std::int64_t card_fee = pays_for_card ? get_numeric_setting(db, "qr_card_fee", 0) : 0;
    const std::int64_t created_at = now_ms();
    const std::string status = payment_status_for(member.remaining_amount, member.paid_amount);
    const std::int64_t sessions_total =
        member.package_id ? query_i64(db, "SELECT sessions FROM packages WHERE id = ?1", *member.package_id) : 0;
    const std::string method = payment_method.value_or("cash");

    Transaction transaction(db);
    try {
        // A new member starts with no points whatever the record says: only the till moves points,
        // or a member made with a fortune of them could take the store's stock for nothing.
        db.execute("INSERT INTO members (id, full_name, gender, phone_number, subscription_price,\n"
                   "       subscription_start_date, subscription_end_date, package_id, offer_id, qr_code, qr_card_fee,\n"
                   "       vip_status, total_loyalty_points, paid_amount, remaining_amount, payment_status, photo,\n"
                   "       birth_date, goal, notes, discount_amount, created_at, sessions_total, sessions_used)\n"
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 0, ?13, ?14, ?15, ?16, ?17, ?18, ?19,\n"
                   "        ?20, ?21, ?22, 0)",
                   member.id, full_name, member.gender, phone_number, member.subscription_price,
                   member.subscription_start_date, member.subscription_end_date, member.package_id, member.offer_id,
                   member.qr_code, card_fee, member.vip_status, member.paid_amount,
                   member.remaining_amount, status, member.photo, member.birth_date, member.goal, member.notes,
                   member.discount_amount, created_at, sessions_total);
    } catch (const DbError& error) {
        // Both a card code held by another member and a reused id land here.
        if (std::string_view(error.what()).find("UNIQUE") != std::string_view::npos) {
            return fail(pick_text("هذا الكود مستخدم لعضو آخر", "This code is used by another member"));
        }
        throw;
    }
    db.execute("INSERT INTO subscriptions (id, member_id, package_id, offer_id, start_date, end_date, base_price,\n"
               "                           discount, total, paid, kind, user_id, created_at)\n"
               "     VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'new', ?11, ?12)",
               new_id(), member.id, member.package_id, member.offer_id, member.subscription_start_date,
               member.subscription_end_date, member.subscription_price, member.discount_amount,
               member.remaining_amount + member.paid_amount, member.paid_amount, session->user_id, created_at);
    // The ledger keeps the name as it was typed at the desk.
    record_payment(db, PaymentEntry{member.id, member.full_name, "subscription", member.paid_amount, method,
                                    std::nullopt, std::nullopt, session->user_id, created_at});
    if (member.qr_code) assign_member_code(db, member.id, *member.qr_code);
    write_audit(db, session->user_id, "create_member", "members", member.id, member.full_name);

    if (has_gift) {
        // The card was checked above; redeeming only an active card still refuses it if it was used
        // in between, and the early return rolls the whole registration back.
        auto card = redeem_gift_card(db, *gift_code, member.id);
        if (!card) return card.take_error();
        // The gift pays the subscription, so none of its money came through the desk; the card
        // fee still did.
        db.execute("DELETE FROM payments WHERE member_id = ?1 AND kind = 'subscription' AND created_at = ?2",
                   member.id, created_at);
        if (card_fee >= 1) {
            record_payment(db, PaymentEntry{member.id, member.full_name, "qr_card", card_fee, method, std::nullopt,
                                            std::nullopt, session->user_id, created_at});
        }
        write_audit(db, session->user_id, "redeem_gift", "gifts", card->code, member.full_name);
    }

    std::optional<ReferralReward> reward;
    // The sales lead this member comes from, then the referrer's bonus days; an error from either
    // rolls the whole registration back.
    if (lead_id && !lead_id->empty()) {
        if (auto won = mark_lead_won(db, *lead_id, member.id); !won) return won.take_error();
    }
    if (referred_by && !referred_by->empty()) {
        auto applied = apply_referral_reward(db, *referred_by, member.id, session->user_id, *session);
        if (!applied) return applied.take_error();
        reward = std::move(*applied);
        if (reward) {
            const std::string days = std::to_string(reward->days);
            write_audit(db, session->user_id, "referral_reward", "members", reward->referrer_id,
                        pick_text(days + " يوم", days + " days"));
        }
    }

    transaction.commit();
    return reward;
}

}  // namespace zarvo
