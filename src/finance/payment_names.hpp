// The names a payment row shows, read apart from the payments themselves.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "db/database.hpp"
#include "finance/member_id_map.hpp"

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

    // The member's current name, or nothing when no member has this id. The text lasts until
    // the next call of `member`.
    std::optional<std::string_view> member(std::string_view member_id);
    // The user's full name, or nothing when no user has this id. The text lasts as long as the book.
    std::optional<std::string_view> user(std::string_view user_id) const;

    // Reads every member's name now instead of on demand. The book is then only read, by `member`
    // too, so threads may look names up in it at once; its texts last as long as the book.
    void read_every_member();

private:
    // Ids and names each sit in one buffer and a lookup probes one flat table: a year's payments
    // look names up a hundred thousand times, and a table of separately allocated nodes made
    // those lookups a sizeable part of the report.
    class NameTable {
    public:
        // Nothing when the id is unknown; an empty optional inside when the id has no name.
        std::optional<std::optional<std::string_view>> find(std::string_view id) const;
        // The id's name as stored; an id added before keeps its first name. The text lasts
        // until the next `add`.
        std::optional<std::string_view> add(std::string_view id, std::optional<std::string_view> name);

    private:
        struct Name {
            bool present = false;
            std::size_t offset = 0;  // in `names_`
            std::size_t length = 0;
        };
        std::optional<std::string_view> text_of(const Name& name) const;
        MemberIdMap<Name> ids_;
        std::string names_;
    };

    const Database& db_;
    Statement member_lookup_;
    std::size_t lookups_ = 0;
    bool every_member_read_ = false;
    NameTable members_;
    NameTable users_;
};

}  // namespace zarvo
