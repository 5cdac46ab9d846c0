/*
 * Turns member rows into `Member` values and holds the checks and texts that member operations
 * share. A query selects `member_columns` from `members m`, and `map_member_row` reads the result
 * by position, so the two must change together. The checks return an error for the first bad
 * value, or nothing when all is well, and write nothing themselves.
 */
#include "members/members.hpp"

#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/image_data.hpp"
#include "system/text.hpp"

namespace zarvo {

// The order is a contract: `map_member_row` reads positions 0 to 25, the photo-less list in the
// member list code repeats the same order, and that list appends its visit figures from 26 on. A
// column added in the middle shifts them all.
const char* const member_columns =
    "m.id, m.full_name, m.gender, m.phone_number, m.subscription_price, m.subscription_start_date, "
    "m.subscription_end_date, m.package_id, m.offer_id, m.qr_code, m.qr_card_fee, m.vip_status, "
    "m.total_loyalty_points, m.paid_amount, m.remaining_amount, m.payment_status, m.photo, m.birth_date, "
    "m.goal, m.notes, m.discount_amount, m.created_at, m.sessions_total, m.sessions_used, m.blocked, "
    "m.block_reason";

// The visit and freeze figures are not set here; the member list fills them in afterwards.
Member map_member_row(const Statement& row) {
    Member member;
    member.id = column_text(row, 0);
    member.full_name = column_text(row, 1);
    member.gender = column_text(row, 2);
    member.phone_number = column_text(row, 3);
    member.subscription_price = column_int(row, 4);
    member.subscription_start_date = column_text(row, 5);
    member.subscription_end_date = column_text(row, 6);
    member.package_id = column_optional_text(row, 7);
    member.offer_id = column_optional_text(row, 8);
    member.qr_code = column_optional_text(row, 9);
    member.qr_card_fee = column_int(row, 10);
    member.vip_status = column_int(row, 11);
    member.total_loyalty_points = column_int(row, 12);
    member.paid_amount = column_int(row, 13);
    member.remaining_amount = column_int(row, 14);
    member.payment_status = column_text(row, 15);
    // Also absent when the query selected NULL in the photo's place, so an empty value here does
    // not prove that the member has no photo.
    member.photo = column_optional_text(row, 16);
    member.birth_date = column_optional_text(row, 17);
    member.goal = column_optional_text(row, 18);
    member.notes = column_optional_text(row, 19);
    member.discount_amount = column_int(row, 20);
    member.created_at = column_int(row, 21);
    member.sessions_total = column_int(row, 22);
    member.sessions_used = column_int(row, 23);
    member.blocked = column_int(row, 24);
    member.block_reason = column_optional_text(row, 25);
    return member;
}

// Has three outcomes: an error when the database fails, an empty optional when no member has this
// id, and otherwise the member. Callers have to test both layers.
Result<std::optional<Member>> load_member(const Database& db, std::string_view member_id) {
    try {
        Statement statement = db.prepare(std::string("SELECT ") + member_columns + " FROM members m WHERE m.id = ?1");
        statement.bind_all(member_id);
        if (!statement.step()) return std::optional<Member>();
        return std::optional<Member>(map_member_row(statement));
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

std::string member_not_found_text() { return pick_text("العضو غير موجود", "Member not found"); }

// The remaining amount is tested first, so a free membership with 0 remaining and 0 paid is
// "paid". With 500 remaining and 0 paid it is "unpaid", with 200 and 300 "partial".
std::string payment_status_for(std::int64_t remaining, std::int64_t paid) {
    if (remaining < 1) return "paid";
    if (paid < 1) return "unpaid";
    return "partial";
}

// Both ends are allowed: 0 passes, and so does `max_money_amount` itself.
std::optional<Error> check_member_amounts(std::initializer_list<std::int64_t> amounts) {
    for (std::int64_t amount : amounts) {
        if (amount < 0 || amount > max_money_amount) return fail(invalid_amount_text());
    }
    return std::nullopt;
}

// A period that starts and ends on the same day is accepted.
std::optional<Error> check_period_dates(std::string_view start_date, std::string_view end_date) {
    // Both are valid "YYYY-MM-DD" texts here, so text order is date order.
    if (is_valid_date(start_date) && is_valid_date(end_date) && end_date >= start_date) return std::nullopt;
    return fail(pick_text("تاريخ البداية والنهاية لازم يكونوا تواريخ صحيحة (YYYY-MM-DD) والنهاية مش قبل البداية",
                          "Start and end dates must be valid dates (YYYY-MM-DD), with the end not before the start"));
}

// The birth date is optional, so an absent one passes.
std::optional<Error> check_birth_date(const std::optional<std::string>& birth_date) {
    if (!birth_date || is_valid_date(*birth_date)) return std::nullopt;
    return fail(pick_text("تاريخ الميلاد لازم يكون تاريخ صحيح (YYYY-MM-DD)",
                          "The birth date must be a valid date (YYYY-MM-DD)"));
}

// Stops at the first problem, in the order amounts, period, birth date, photo. Name and phone are
// not looked at, so the caller has to check those itself.
std::optional<Error> check_member_values(const Member& member) {
    if (auto bad_amount = check_member_amounts(
            {member.subscription_price, member.paid_amount, member.remaining_amount, member.discount_amount})) {
        return bad_amount;
    }
    if (auto bad_dates = check_period_dates(member.subscription_start_date, member.subscription_end_date)) {
        return bad_dates;
    }
    if (auto bad_birth_date = check_birth_date(member.birth_date)) return bad_birth_date;
    // The window shows the photo wherever the member appears: an address in its place would be
    // fetched every time, from a program that otherwise sends nothing out.
    if (member.photo && !member.photo->empty() && !is_raster_data_url(*member.photo, max_member_photo_bytes)) {
        // An absent or empty photo does not get here; other text must be a raster image data URL
        // within the size limit.
        return fail(pick_text("الصورة غير صالحة", "Invalid photo"));
    }
    return std::nullopt;
}

std::string name_and_phone_required_text() {
    return pick_text("الاسم ورقم الهاتف مطلوبان", "Name and phone number are required");
}

// Works on its own copy, so the caller's member stays as typed. Only the phone and the card code
// are folded; digits in names and notes are kept.
Member with_ascii_digits(Member member) {
    member.phone_number = fold_digits(member.phone_number);
    member.qr_code = fold_optional_digits(member.qr_code);
    return member;
}

}  // namespace zarvo
