// A member's history in one answer: periods sold, payments, visits and messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"
#include "finance/payments.hpp"
#include "members/members.hpp"
#include "messaging/message_logs.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

struct MemberTimeline {
    std::vector<SubscriptionRow> subscriptions;  // newest first
    std::vector<PaymentRow> payments;            // newest first, every kind
    std::vector<std::int64_t> visits;            // the newest visit instants, newest first
    std::vector<MessageLogRow> messages;         // the newest messages; empty without `messages:view`

    static constexpr auto json_form() {
        return record_form("MemberTimeline", field("subscriptions", &MemberTimeline::subscriptions),
                           field("payments", &MemberTimeline::payments), field("visits", &MemberTimeline::visits),
                           field("messages", &MemberTimeline::messages));
    }
};

inline constexpr std::int64_t timeline_visit_cap = 400;
inline constexpr std::int64_t timeline_message_cap = 50;

Result<MemberTimeline> get_member_timeline(AppState& state, const std::string& token, const std::string& member_id);

}  // namespace zarvo
