// Gift cards: a subscription one person pays for on behalf of another, kept under a random
// code until the recipient registers with it. Registration (members/add_member.cpp) looks the
// card up and redeems it through the functions below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/json_codec.hpp"
#include "system/result.hpp"

namespace zarvo {

class Database;

struct Gift {
    std::string code;
    std::optional<std::string> package_id;
    std::optional<std::string> package_name;  // read from `packages`; null when the package is gone
    std::int64_t amount = 0;
    std::string buyer_name;
    std::optional<std::string> buyer_phone;
    std::string recipient_name;
    std::optional<std::string> recipient_phone;
    std::optional<std::string> message;
    std::string status;  // "active" until used, then "redeemed"
    std::int64_t created_at = 0;
    std::optional<std::string> expires_at;  // the last valid day, "YYYY-MM-DD"; none never expires
    std::optional<std::string> redeemed_member_id;
    std::optional<std::int64_t> redeemed_at;

    static constexpr auto json_form() {
        return record_form(
            "Gift", field_or_default("code", &Gift::code), field("packageId", &Gift::package_id),
            field("packageName", &Gift::package_name), field("amount", &Gift::amount),
            field("buyerName", &Gift::buyer_name), field("buyerPhone", &Gift::buyer_phone),
            field("recipientName", &Gift::recipient_name), field("recipientPhone", &Gift::recipient_phone),
            field("message", &Gift::message), field_or_default("status", &Gift::status),
            field_or_default("createdAt", &Gift::created_at), field("expiresAt", &Gift::expires_at),
            field("redeemedMemberId", &Gift::redeemed_member_id), field("redeemedAt", &Gift::redeemed_at));
    }
};

// The 32 characters a code is made of: capitals without I and O, digits without 0 and 1, so a
// code read aloud at the desk cannot be mistyped between look-alikes.
inline constexpr std::string_view gift_code_alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// The card whose code matches `code` trimmed and without regard to ASCII letter case; nothing
// when no card matches; the database's text on failure.
Result<std::optional<Gift>> find_gift_card(const Database& db, std::string_view code);

// Why the card may not be used (already used, or past its expiry day at UTC+2), or nothing.
std::optional<Error> gift_card_refusal(const Gift& card);

// Eight random characters of `gift_code_alphabet`.
std::string generate_gift_code();

// Marks the card redeemed by the member and returns it as it was read before (still "active").
// Fails with "Gift code not found", a refusal, or the database's text, and then changes nothing.
// Only an active card is changed, so of two redemptions of one code the second always fails.
Result<Gift> redeem_gift_card(Database& db, std::string_view code, std::string_view member_id);

}  // namespace zarvo
