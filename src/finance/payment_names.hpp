// The names a payment row shows, read apart from the payments themselves.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/database.hpp"

namespace zarvo {

// Joining every payment to its member costs one search of the members' index per row, and a
// year of payments names a few thousand members a hundred thousand times. This book reads each
// member's name once: members are looked up one by one and remembered, and past
// `lookups_before_scan` different members every member's name is read in one scan instead.
// The staff's names are read whole at the start (a club has a handful of users).
class PaymentNames {
public:
    static constexpr std::size_t lookups_before_scan = 500;

    explicit PaymentNames(const Database& db);

    // The member's current name, or nothing when no member has this id.
    std::optional<std::string_view> member(std::string_view member_id);
    // The user's full name, or nothing when no user has this id.
    std::optional<std::string_view> user(std::string_view user_id) const;

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    using NameMap = std::unordered_map<std::string, std::optional<std::string>, TextHash, std::equal_to<>>;

    void read_every_member();

    const Database& db_;
    Statement member_lookup_;
    std::size_t lookups_ = 0;
    bool every_member_read_ = false;
    NameMap members_;
    NameMap users_;
};

}  // namespace zarvo
