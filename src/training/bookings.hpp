// The appointment record as the appointments page sends and lists it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/json_codec.hpp"

namespace zarvo {

// Member order matters: get_bookings fills this record by position.
struct Booking {
    std::string id;
    std::string member_id;
    // Absent for an appointment without a trainer, which is never checked for overlaps.
    std::optional<std::string> trainer_id;
    std::string booking_type;
    std::int64_t start_time = 0;
    // Has to be later than `start_time`, or add_booking refuses the record.
    std::int64_t end_time = 0;
    std::string status;
    std::optional<std::string> recurring_rule;
    // Set from now_ms() when the appointment is stored, whatever the record carried.
    std::int64_t created_at = 0;

    // These names are the record's JSON keys, so renaming one changes what the page must send and
    // read.
    static constexpr auto json_form() {
        return record_form("Booking", field("id", &Booking::id), field("memberId", &Booking::member_id),
                           field("trainerId", &Booking::trainer_id), field("bookingType", &Booking::booking_type),
                           field("startTime", &Booking::start_time), field("endTime", &Booking::end_time),
                           field("status", &Booking::status), field("recurringRule", &Booking::recurring_rule),
                           field_or_default("createdAt", &Booking::created_at));
    }
};

}  // namespace zarvo
