// Packages (what a member buys) and offers (the discounts staff may pick), club-wide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// Bounds of what a package may hold: ten years of validity, ten thousand visits.
inline constexpr std::int64_t longest_package_days = 3'650;
inline constexpr std::int64_t most_package_sessions = 10'000;

struct Package {
    std::string id;
    std::string name;
    std::int64_t price = 0;
    std::int64_t duration_days = 0;
    std::optional<std::string> notes;
    std::int64_t created_at = 0;
    std::int64_t active = 1;  // exactly 1 is offered for sale; anything else is paused
    std::int64_t sessions = 0;         // 0: no visit limit
    std::int64_t max_freeze_days = 0;  // 0: the setting `max_freeze_days` applies

    static constexpr auto json_form() {
        return record_form("Package", field("id", &Package::id), field("name", &Package::name),
                           field("price", &Package::price), field("durationDays", &Package::duration_days),
                           field("notes", &Package::notes), field_or_default("createdAt", &Package::created_at),
                           field_or_default("active", &Package::active),
                           field_or_default("sessions", &Package::sessions),
                           field_or_default("maxFreezeDays", &Package::max_freeze_days));
    }
};

struct Offer {
    std::string id;
    std::string name;
    std::string offer_type;  // "percent" or "fixed"; the screens compute the discount
    std::int64_t value = 0;
    bool active = true;
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        return record_form("Offer", field("id", &Offer::id), field("name", &Offer::name),
                           field("offerType", &Offer::offer_type), field("value", &Offer::value),
                           field("active", &Offer::active), field_or_default("createdAt", &Offer::created_at));
    }
};

Result<std::vector<Package>> get_packages(AppState& state, const std::string& token);
Result<void> add_package(AppState& state, const std::string& token, const Package& package);
Result<void> update_package(AppState& state, const std::string& token, const Package& package);
Result<void> delete_package(AppState& state, const std::string& token, const std::string& id);

Result<std::vector<Offer>> get_offers(AppState& state, const std::string& token);
Result<void> add_offer(AppState& state, const std::string& token, const Offer& offer);
Result<void> update_offer(AppState& state, const std::string& token, const Offer& offer);
Result<void> delete_offer(AppState& state, const std::string& token, const std::string& id);

}  // namespace zarvo
