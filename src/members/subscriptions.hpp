// Selling a new period to a member (renewal) and taking instalments against the balance due.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/json_codec.hpp"
#include "members/members.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// What the client sends for one renewal. The amounts and dates arrive unchecked; renew_member
// tests them before it writes anything.
struct RenewRequest {
    std::string member_id;
    // Without a package the renewal gets a session total of 0.
    std::optional<std::string> package_id;
    std::optional<std::string> offer_id;
    std::int64_t base_price = 0;
    // An amount, not a percentage. A negative one raises the total instead of lowering it.
    std::int64_t discount = 0;
    std::string start_date;
    std::string end_date;
    // What is paid at the time of renewal: 0 is allowed, a negative amount is refused, and more
    // than the total is kept as given.
    std::int64_t paid_amount = 0;
    // Recorded as cash when absent.
    std::optional<std::string> payment_method;
    bool carry_debt = false;  // add the member's old balance to the new one

    // carryDebt goes through field_or_default, unlike the other fields, so a request may leave it
    // out; the old balance is then not carried over.
    static constexpr auto json_form() {
        return record_form("RenewRequest", field("memberId", &RenewRequest::member_id),
                           field("packageId", &RenewRequest::package_id), field("offerId", &RenewRequest::offer_id),
                           field("basePrice", &RenewRequest::base_price), field("discount", &RenewRequest::discount),
                           field("startDate", &RenewRequest::start_date), field("endDate", &RenewRequest::end_date),
                           field("paidAmount", &RenewRequest::paid_amount),
                           field("paymentMethod", &RenewRequest::payment_method),
                           field_or_default("carryDebt", &RenewRequest::carry_debt));
    }
};

// Replaces the member's current period and figures, and adds a row to the subscriptions table.
Result<Member> renew_member(AppState& state, const std::string& token, const RenewRequest& req);
// Takes the amount or the balance due, whichever is smaller, and refuses a member who owes
// nothing. A missing method counts as cash.
Result<Member> collect_member_payment(AppState& state, const std::string& token, const std::string& member_id,
                                      std::int64_t amount, const std::optional<std::string>& method,
                                      const std::optional<std::string>& note);

}  // namespace zarvo
