// Referrals ("bring a friend"): the referrer's bonus days and the programme's overview.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"

namespace zarvo {

struct TopReferrer {
    std::string member_id;
    std::string name;
    std::string phone;
    std::optional<std::string> photo;
    std::int64_t count = 0;     // referrals made
    std::int64_t days = 0;      // bonus days earned by them
    std::int64_t last_at = 0;   // the latest referral, epoch milliseconds

    static constexpr auto json_form() {
        return record_form("TopReferrer", field("memberId", &TopReferrer::member_id), field("name", &TopReferrer::name),
                           field("phone", &TopReferrer::phone), field("photo", &TopReferrer::photo),
                           field("count", &TopReferrer::count), field("days", &TopReferrer::days),
                           field("lastAt", &TopReferrer::last_at));
    }
};

struct ReferralRow {
    std::string referrer_id;
    std::string referrer_name;  // "—" once that member is deleted
    std::string referred_id;
    std::string referred_name;
    std::int64_t days = 0;
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        return record_form("ReferralRow", field("referrerId", &ReferralRow::referrer_id),
                           field("referrerName", &ReferralRow::referrer_name),
                           field("referredId", &ReferralRow::referred_id),
                           field("referredName", &ReferralRow::referred_name), field("days", &ReferralRow::days),
                           field("createdAt", &ReferralRow::created_at));
    }
};

struct ReferralsOverview {
    std::vector<TopReferrer> top;
    std::vector<ReferralRow> recent;
    std::int64_t total = 0;       // the whole club's referrals
    std::int64_t this_month = 0;  // since the first of the month at the club (UTC+2)
    std::int64_t reward_days = 0;  // the setting as stored, negative included

    static constexpr auto json_form() {
        return record_form("ReferralsOverview", field("top", &ReferralsOverview::top),
                           field("recent", &ReferralsOverview::recent), field("total", &ReferralsOverview::total),
                           field("thisMonth", &ReferralsOverview::this_month),
                           field("rewardDays", &ReferralsOverview::reward_days));
    }
};

// The referrer's end date after `days` bonus days (at least 1), `today` being the club's date: an
// end date before today counts from yesterday, so an expired subscription runs `days` days from
// today, and a running one is lengthened by `days`.
std::string referral_end_date(std::string_view end_date, std::string_view today, std::int64_t days);

// The instant the club's month holding `now` began: the first of that month, 00:00 at UTC+2.
std::int64_t club_month_start_ms(std::int64_t now);

}  // namespace zarvo
