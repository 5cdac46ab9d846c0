// Family groups as the families dialog lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"

namespace zarvo {

struct FamilyMember {
    std::string id;
    std::string name;
    std::string phone;
    std::string end_date;
    std::int64_t remaining = 0;  // what the member still owes; the dialog sums it per group

    static constexpr auto json_form() {
        return record_form("FamilyMember", field("id", &FamilyMember::id), field("name", &FamilyMember::name),
                           field("phone", &FamilyMember::phone), field("endDate", &FamilyMember::end_date),
                           field("remaining", &FamilyMember::remaining));
    }
};

struct FamilyGroup {
    std::string id;
    std::string name;
    std::int64_t discount_pct = 0;
    std::vector<FamilyMember> members;

    static constexpr auto json_form() {
        return record_form("FamilyGroup", field("id", &FamilyGroup::id), field("name", &FamilyGroup::name),
                           field("discountPct", &FamilyGroup::discount_pct),
                           field("members", &FamilyGroup::members));
    }
};

}  // namespace zarvo
