// The member record and the readers other areas share: one member by id, the member
// row mapping, subscription rows, and the money rules every member writer follows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"
#include "db/database.hpp"
#include "members/row_columns.hpp"
#include "system/amounts.hpp"
#include "system/result.hpp"

namespace zarvo {

struct Member {
    std::string id;
    std::string full_name;
    std::string gender;
    std::string phone_number;
    std::int64_t subscription_price = 0;
    std::string subscription_start_date;
    std::string subscription_end_date;
    std::optional<std::string> package_id;
    std::optional<std::string> offer_id;
    std::optional<std::string> qr_code;
    std::int64_t qr_card_fee = 0;
    std::int64_t vip_status = 0;
    std::int64_t total_loyalty_points = 0;
    std::int64_t paid_amount = 0;
    std::int64_t remaining_amount = 0;
    std::string payment_status = "paid";
    std::optional<std::string> photo;
    std::optional<std::string> birth_date;
    std::optional<std::string> goal;
    std::optional<std::string> notes;
    std::int64_t discount_amount = 0;
    std::int64_t created_at = 0;
    std::int64_t sessions_total = 0;
    std::int64_t sessions_used = 0;
    std::int64_t blocked = 0;
    std::optional<std::string> block_reason;
    // Filled only by the member list.
    std::optional<std::string> frozen_until;
    std::optional<std::int64_t> last_visit;
    std::int64_t visits_30d = 0;
    std::int64_t total_visits = 0;
    // The first day of the running or coming freeze that gives `frozen_until`: until that day
    // comes the member still trains, and the screens say the freeze is only scheduled.
    std::optional<std::string> frozen_from;

    static constexpr auto json_form() {
        // The form sends the first seventeen values of the array form; the rest may be left off.
        return record_form(
            "Member", field("id", &Member::id), field("fullName", &Member::full_name), field("gender", &Member::gender),
            field("phoneNumber", &Member::phone_number), field("subscriptionPrice", &Member::subscription_price),
            field("subscriptionStartDate", &Member::subscription_start_date),
            field("subscriptionEndDate", &Member::subscription_end_date), field("packageId", &Member::package_id),
            field("offerId", &Member::offer_id), field("qrCode", &Member::qr_code),
            field_or_default("qrCardFee", &Member::qr_card_fee), field_or_default("vipStatus", &Member::vip_status),
            field_or_default("totalLoyaltyPoints", &Member::total_loyalty_points),
            field_or_default("paidAmount", &Member::paid_amount),
            field_or_default("remainingAmount", &Member::remaining_amount),
            field_or_default("paymentStatus", &Member::payment_status), field("photo", &Member::photo),
            field_or_default("birthDate", &Member::birth_date), field_or_default("goal", &Member::goal),
            field_or_default("notes", &Member::notes), field_or_default("discountAmount", &Member::discount_amount),
            field_or_default("createdAt", &Member::created_at),
            field_or_default("sessionsTotal", &Member::sessions_total),
            field_or_default("sessionsUsed", &Member::sessions_used), field_or_default("blocked", &Member::blocked),
            field_or_default("blockReason", &Member::block_reason),
            field_or_default("frozenUntil", &Member::frozen_until),
            field_or_default("lastVisit", &Member::last_visit), field_or_default("visits30d", &Member::visits_30d),
            field_or_default("totalVisits", &Member::total_visits),
            field_or_default("frozenFrom", &Member::frozen_from));
    }
};

// The select list of a member row over the alias `m`, in `Member` order (26 columns).
extern const char* const member_columns;

// Columns 0 to 25 of the current row; a value of the wrong storage class throws DbError.
Member map_member_row(const Statement& row);

// The member with this id, nothing when there is none; database failures as their text.
// No gender-scope or permission check: callers do that.
Result<std::optional<Member>> load_member(const Database& db, std::string_view member_id);

// "Member not found", in the current language.
std::string member_not_found_text();

// "paid" when nothing remains, else "unpaid" when nothing was paid, else "partial".
std::string payment_status_for(std::int64_t remaining, std::int64_t paid);

// Refuses any of a member's own amounts (price, paid, remaining, discount) below 0 or past
// `max_money_amount`: a negative one would book negative takings or a negative period total.
std::optional<Error> check_member_amounts(std::initializer_list<std::int64_t> amounts);

// Refuses a period whose dates are not real "YYYY-MM-DD" dates or whose end comes before its start.
std::optional<Error> check_period_dates(std::string_view start_date, std::string_view end_date);

// Refuses a birth date, when there is one, that is not a real "YYYY-MM-DD" date.
std::optional<Error> check_birth_date(const std::optional<std::string>& birth_date);

// A member's photo is a 480 × 480 JPEG of some 50 KB from the camera or a picked file; a
// megabyte leaves room for any picture and none for a file passed off as one.
inline constexpr std::size_t max_member_photo_bytes = 1'000'000;

// What every writer of a member's own values checks first: the amounts, a real
// subscription period, when given a real birth date, and a photo that is a picture.
std::optional<Error> check_member_values(const Member& member);

// "Name and phone number are required", in the current language.
std::string name_and_phone_required_text();

// The member with the phone and card code in ASCII digits, the form every writer stores them in
// and every lookup compares them in.
Member with_ascii_digits(Member member);

// One subscription row as the screens show it. `Text` is std::string for a row that is kept,
// and std::string_view for a row written out while its statement still holds it (the
// subscriptions report writes a year of rows that way, without copying a text).
template <class Text>
struct BasicSubscriptionRow {
    Text id;
    Text member_id;
    std::optional<Text> member_name;
    std::optional<Text> package_id;
    std::optional<Text> package_name;
    std::optional<Text> offer_id;
    Text start_date;
    Text end_date;
    std::int64_t base_price = 0;
    std::int64_t discount = 0;
    std::int64_t total = 0;
    std::int64_t paid = 0;
    Text kind;
    std::optional<Text> user_name;
    std::int64_t created_at = 0;
    std::optional<Text> member_phone;
    std::optional<Text> member_gender;
    std::optional<std::int64_t> package_days;

    static constexpr auto json_form() {
        using Row = BasicSubscriptionRow;
        return record_form(
            "SubscriptionRow", field("id", &Row::id), field("memberId", &Row::member_id),
            field("memberName", &Row::member_name), field("packageId", &Row::package_id),
            field("packageName", &Row::package_name), field("offerId", &Row::offer_id),
            field("startDate", &Row::start_date), field("endDate", &Row::end_date),
            field("basePrice", &Row::base_price), field("discount", &Row::discount), field("total", &Row::total),
            field("paid", &Row::paid), field("kind", &Row::kind), field("userName", &Row::user_name),
            field("createdAt", &Row::created_at), field("memberPhone", &Row::member_phone),
            field("memberGender", &Row::member_gender), field("packageDays", &Row::package_days));
    }
};

using SubscriptionRow = BasicSubscriptionRow<std::string>;
using SubscriptionRowView = BasicSubscriptionRow<std::string_view>;

// The shared selection of subscription rows; callers append their own WHERE and ORDER BY.
extern const char* const subscription_row_select;

// Reads a row of the shared selection, refusing a value of the wrong storage class. A view's
// texts last until the statement steps on.
template <class Text>
BasicSubscriptionRow<Text> read_subscription_row(const Statement& row) {
    const auto optional = [&](int column) { return column_optional_as<Text>(row, column); };
    BasicSubscriptionRow<Text> subscription;
    subscription.id = Text(column_text_view(row, 0));
    subscription.member_id = Text(column_text_view(row, 1));
    subscription.member_name = optional(2);
    subscription.package_id = optional(3);
    subscription.package_name = optional(4);
    subscription.offer_id = optional(5);
    subscription.start_date = Text(column_text_view(row, 6));
    subscription.end_date = Text(column_text_view(row, 7));
    subscription.base_price = column_int(row, 8);
    subscription.discount = column_int(row, 9);
    subscription.total = column_int(row, 10);
    subscription.paid = column_int(row, 11);
    subscription.kind = Text(column_text_view(row, 12));
    subscription.user_name = optional(13);
    subscription.created_at = column_int(row, 14);
    subscription.member_phone = optional(15);
    subscription.member_gender = optional(16);
    subscription.package_days = column_optional_int(row, 17);
    return subscription;
}

inline SubscriptionRow map_subscription_row(const Statement& row) { return read_subscription_row<std::string>(row); }

// Runs the caller's statement (the shared selection and its own clause) with the values
// bound as ?1, ?2 … and maps every row; any failure gives the database's text, no partial list.
template <class... Values>
Result<std::vector<SubscriptionRow>> query_subscription_rows(const Database& db, std::string_view sql, const Values&... values) {
    return query_rows(db, sql, map_subscription_row, values...);
}

// Registers a card code when it is unknown (batch "member") and marks it as held by the member.
// Throws DbError.
void assign_member_code(Database& db, std::string_view member_id, std::string_view code);

// What a referrer receives when a new member names them (written by the growth area).
struct ReferralReward {
    std::string referrer_id;
    std::string referrer_name;
    std::string referrer_phone;
    std::int64_t days = 0;
    std::string new_end_date;

    static constexpr auto json_form() {
        return record_form("ReferralReward", field("referrerId", &ReferralReward::referrer_id),
                           field("referrerName", &ReferralReward::referrer_name),
                           field("referrerPhone", &ReferralReward::referrer_phone),
                           field("days", &ReferralReward::days), field("newEndDate", &ReferralReward::new_end_date));
    }
};

}  // namespace zarvo
