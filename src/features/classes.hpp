// Group classes: the records the classes page sends and lists, and the two booking reads the
// class commands share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"
#include "db/database.hpp"

namespace zarvo {

struct SessionContext;

// One class as the class editor saves it; without an id (or with an empty one) it is new and
// may be copied forward weekly.
struct ClassInput {
    std::optional<std::string> id;
    std::string title;
    std::optional<std::string> trainer_id;
    std::int64_t start_ts = 0;
    std::int64_t duration_min = 0;
    std::int64_t capacity = 0;
    std::int64_t price = 0;
    std::optional<std::string> note;
    std::int64_t repeat_weeks = 0;

    static constexpr auto json_form() {
        return record_form("ClassInput", field("id", &ClassInput::id), field("title", &ClassInput::title),
                           field("trainerId", &ClassInput::trainer_id), field("startTs", &ClassInput::start_ts),
                           field("durationMin", &ClassInput::duration_min), field("capacity", &ClassInput::capacity),
                           field_or_default("price", &ClassInput::price), field("note", &ClassInput::note),
                           field_or_default("repeatWeeks", &ClassInput::repeat_weeks));
    }
};

struct ClassBookingRow {
    std::string member_id;
    std::string name;
    std::string phone;
    std::string status;
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        return record_form("ClassBookingRow", field("memberId", &ClassBookingRow::member_id),
                           field("name", &ClassBookingRow::name), field("phone", &ClassBookingRow::phone),
                           field("status", &ClassBookingRow::status), field("createdAt", &ClassBookingRow::created_at));
    }
};

struct ClassRow {
    std::string id;
    std::string title;
    std::optional<std::string> trainer_id;
    std::optional<std::string> trainer_name;
    std::int64_t start_ts = 0;
    std::int64_t duration_min = 0;
    std::int64_t capacity = 0;
    std::int64_t price = 0;
    std::optional<std::string> note;
    std::vector<ClassBookingRow> booked;    // holding a spot: booked or attended
    std::vector<ClassBookingRow> waitlist;  // the queue; index + 1 is the place in it

    static constexpr auto json_form() {
        return record_form("ClassRow", field("id", &ClassRow::id), field("title", &ClassRow::title),
                           field("trainerId", &ClassRow::trainer_id), field("trainerName", &ClassRow::trainer_name),
                           field("startTs", &ClassRow::start_ts), field("durationMin", &ClassRow::duration_min),
                           field("capacity", &ClassRow::capacity), field("price", &ClassRow::price),
                           field("note", &ClassRow::note), field("booked", &ClassRow::booked),
                           field("waitlist", &ClassRow::waitlist));
    }
};

struct BookClassResult {
    std::string status;
    std::int64_t position = 0;  // the queue's length after this booking when waiting, else 0

    static constexpr auto json_form() {
        return record_form("BookClassResult", field("status", &BookClassResult::status),
                           field("position", &BookClassResult::position));
    }
};

// The bookings of one class after another, on one statement prepared once: a week's classes
// are read in one call, and preparing the statement again for each of them cost more than
// reading their bookings. Each class's bookings that are not cancelled, oldest first, as
// `viewer` may see them: a member without a row reads "—" with no phone, and so does one
// outside the viewer's gender scope. Throws DbError.
class ClassBookingsReader {
public:
    explicit ClassBookingsReader(const SessionContext& viewer);

    std::vector<ClassBookingRow> read(std::string_view class_id);

private:
    const SessionContext& viewer_;
    Statement statement_;
};

// One class's bookings, as `ClassBookingsReader` reads them. Throws DbError.
std::vector<ClassBookingRow> load_class_bookings(const SessionContext& viewer, std::string_view class_id);

// The member who has waited longest for a spot in the class, if anyone waits. Throws DbError.
std::optional<std::string> next_waitlisted_member(const Database& db, std::string_view class_id);

}  // namespace zarvo
