// The locker record as the lockers page lists it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/json_codec.hpp"

namespace zarvo {

struct LockerRow {
    std::string id;
    std::string number;
    std::string size;
    std::int64_t price_month = 0;
    std::optional<std::string> member_id;
    std::optional<std::string> member_name;   // absent when the renter's member row is gone
    std::optional<std::string> member_phone;  // absent too for a renter outside the caller's gender scope
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    std::optional<std::string> note;

    static constexpr auto json_form() {
        return record_form("LockerRow", field("id", &LockerRow::id), field("number", &LockerRow::number),
                           field("size", &LockerRow::size), field("priceMonth", &LockerRow::price_month),
                           field("memberId", &LockerRow::member_id), field("memberName", &LockerRow::member_name),
                           field("memberPhone", &LockerRow::member_phone),
                           field("startDate", &LockerRow::start_date), field("endDate", &LockerRow::end_date),
                           field("note", &LockerRow::note));
    }
};

}  // namespace zarvo
