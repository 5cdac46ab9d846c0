// Group classes with a fixed number of spots and a fair queue: a booking takes a free spot only
// while nobody waits, and every spot that frees up goes to whoever has waited longest.
#include "features/classes.hpp"

#include <algorithm>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "features/features.hpp"
#include "members/row_columns.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

constexpr std::int64_t ms_per_week = 7 * ms_per_day;
// A weekly series is copied forward at most this many weeks past its first class.
constexpr std::int64_t max_repeat_weeks = 12;
constexpr std::int64_t min_duration_min = 15;
// The last millisecond of the year 9999: the page's date formats go no further.
constexpr std::int64_t max_class_start_ts = 253'402'300'799'999;

std::string class_not_found_text() { return pick_text("الحصة مش موجودة", "Class not found"); }

// The class's number of spots, nothing when there is no such class. Throws DbError.
std::optional<std::int64_t> class_capacity(const Database& db, std::string_view class_id) {
    Statement row = db.prepare("SELECT capacity FROM classes WHERE id = ?1");
    row.bind_all(class_id);
    if (!row.step()) return std::nullopt;
    return column_int(row, 0);
}

struct SpotCounts {
    std::int64_t held = 0;     // booked or attended
    std::int64_t waiting = 0;  // waitlist
};

// Read together, and never as a silent 0: a failed count would hand out spots the class lacks.
SpotCounts count_spots(const Database& db, std::string_view class_id) {
    Statement row = db.prepare(
        "SELECT COALESCE(SUM(status IN ('booked', 'attended')), 0), COALESCE(SUM(status = 'waitlist'), 0) "
        "FROM class_bookings WHERE class_id = ?1");
    row.bind_all(class_id);
    row.expect_row();
    return SpotCounts{column_int(row, 0), column_int(row, 1)};
}

// The member's row status in the class, nothing without a row. Throws DbError.
std::optional<std::string> booking_status(const Database& db, std::string_view class_id, std::string_view member_id) {
    Statement row = db.prepare("SELECT status FROM class_bookings WHERE class_id = ?1 AND member_id = ?2");
    row.bind_all(class_id, member_id);
    if (!row.step()) return std::nullopt;
    return row.text(0);
}

// Moves the longest-waiting members up, one at a time, while spots are free; returns the
// first one moved (the one the desk is offered to tell), nothing when nobody moved. A class
// whose capacity was lowered below its held spots moves nobody.
std::optional<std::string> fill_free_spots(Database& db, std::string_view class_id, std::int64_t capacity) {
    std::optional<std::string> first_promoted;
    for (std::int64_t held = count_spots(db, class_id).held; held < capacity; ++held) {
        const std::optional<std::string> next = next_waitlisted_member(db, class_id);
        if (!next) break;
        // The row keeps its created_at: the time the member joined the queue.
        db.execute("UPDATE class_bookings SET status = 'booked' WHERE class_id = ?1 AND member_id = ?2", class_id,
                   *next);
        if (!first_promoted) first_promoted = *next;
    }
    return first_promoted;
}

Result<std::vector<ClassRow>> get_classes(AppState& state, const std::string& token, std::int64_t from,
                                          std::int64_t to) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "classes", "view")) return *denied;

    auto classes = query_rows(
        session->database(),
        "SELECT c.id, c.title, c.trainer_id, t.full_name, c.start_ts, c.duration_min, c.capacity, c.price, c.note "
        "FROM classes c LEFT JOIN trainers t ON t.id = c.trainer_id "
        "WHERE c.start_ts >= ?1 AND c.start_ts < ?2 ORDER BY c.start_ts",
        [](const Statement& row) {
            ClassRow item;
            item.id = column_text(row, 0);
            item.title = column_text(row, 1);
            item.trainer_id = column_optional_text(row, 2);
            item.trainer_name = column_optional_text(row, 3);
            item.start_ts = column_int(row, 4);
            item.duration_min = column_int(row, 5);
            item.capacity = column_int(row, 6);
            item.price = column_int(row, 7);
            item.note = column_optional_text(row, 8);
            return item;
        },
        from, to);
    if (!classes) return classes.take_error();

    ClassBookingsReader bookings(*session);
    for (ClassRow& item : *classes) {
        for (ClassBookingRow& booking : bookings.read(item.id)) {
            (booking.status == "waitlist" ? item.waitlist : item.booked).push_back(std::move(booking));
        }
    }
    return classes;
}

Result<void> save_class(AppState& state, const std::string& token, const ClassInput& input) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "classes", "create")) return *denied;

    const std::string title = trim_copy(input.title);
    if (title.empty() || input.capacity < 1) {
        return fail(pick_text("اكتب اسم الحصة وعدد الأماكن", "Enter the class name and number of spots"));
    }
    if (input.start_ts < 0 || input.start_ts > max_class_start_ts) {
        return fail(pick_text("ميعاد الحصة مش صحيح", "Invalid class time"));
    }
    if (input.price > max_money_amount) return fail(invalid_amount_text());
    const std::int64_t duration = std::max(input.duration_min, min_duration_min);
    const std::int64_t price = std::max<std::int64_t>(input.price, 0);
    Database& db = session->database();

    if (input.id && !input.id->empty()) {
        const std::string& id = *input.id;
        if (!class_capacity(db, id)) return fail(class_not_found_text());
        // Only this occurrence changes; its series and its bookings stay. A larger class takes
        // its waiting members in at once, in queue order.
        Transaction transaction(db);
        db.execute("UPDATE classes SET title = ?1, trainer_id = ?2, start_ts = ?3, duration_min = ?4, capacity = ?5, "
                   "price = ?6, note = ?7 WHERE id = ?8",
                   title, input.trainer_id, input.start_ts, duration, input.capacity, price, input.note, id);
        fill_free_spots(db, id, input.capacity);
        transaction.commit();
        return done;
    }

    // Each copy is a class of its own from then on: the weeks carry no link to each other.
    const std::int64_t extra_weeks = std::clamp<std::int64_t>(input.repeat_weeks, 0, max_repeat_weeks);
    Transaction transaction(db);
    for (std::int64_t week = 0; week <= extra_weeks; ++week) {
        db.execute("INSERT INTO classes (id, title, trainer_id, start_ts, duration_min, capacity, price, note, "
                   "created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                   new_id(), title, input.trainer_id, input.start_ts + week * ms_per_week, duration, input.capacity,
                   price, input.note, now_ms());
    }
    transaction.commit();
    return done;
}

Result<void> delete_class(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "classes", "delete")) return *denied;
    Database& db = session->database();

    if (!class_capacity(db, id)) return fail(class_not_found_text());
    Transaction transaction(db);
    db.execute("DELETE FROM class_bookings WHERE class_id = ?1", id);
    db.execute("DELETE FROM classes WHERE id = ?1", id);
    transaction.commit();
    return done;
}

// What the three booking commands check before they touch a member's row: the permission, the
// class, and that the caller may see the member. Gives the class's capacity.
Result<std::int64_t> open_booking(const SessionContext& session, std::string_view class_id,
                                  std::string_view member_id) {
    if (auto denied = require_any_permission(session, {{"classes", "create"}, {"classes", "edit"}})) return *denied;
    std::optional<std::int64_t> capacity;
    try {
        capacity = class_capacity(session.database(), class_id);
    } catch (const DbError&) {
        // A class whose row cannot be read cannot be booked either.
    }
    if (!capacity) return fail(class_not_found_text());
    if (auto visible = ensure_member_visible(session, member_id); !visible) return visible.take_error();
    return *capacity;
}

Result<BookClassResult> book_class(AppState& state, const std::string& token, const std::string& class_id,
                                   const std::string& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    const auto capacity = open_booking(*session, class_id, member_id);
    if (!capacity) return fail(capacity.error());
    Database& db = session->database();

    // The spots are counted inside the transaction that books one: of two desks (or two
    // programs on one file) taking the last spot at once, only one may find it free.
    Transaction transaction(db);
    if (const auto status = booking_status(db, class_id, member_id); status && *status != "cancelled") {
        return fail(pick_text("العضو ده محجوز بالفعل", "This member is already booked"));
    }
    // A newcomer never passes the queue: with anyone waiting, a free spot is theirs to take.
    const SpotCounts spots = count_spots(db, class_id);
    const std::string status = spots.held < *capacity && spots.waiting == 0 ? "booked" : "waitlist";

    // A cancelled row comes back in place: its id stays, and the new created_at puts the
    // member at the end of the queue.
    db.execute("INSERT INTO class_bookings (id, class_id, member_id, status, created_at) VALUES (?1, ?2, ?3, ?4, ?5) "
               "ON CONFLICT (class_id, member_id) DO UPDATE SET status = excluded.status, "
               "created_at = excluded.created_at",
               new_id(), class_id, member_id, status, now_ms());
    const std::int64_t place_in_queue = status == "booked" ? 0 : count_spots(db, class_id).waiting;
    transaction.commit();
    return BookClassResult{status, place_in_queue};
}

Result<std::optional<ClassBookingRow>> cancel_class_booking(AppState& state, const std::string& token,
                                                            const std::string& class_id,
                                                            const std::string& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    const auto capacity = open_booking(*session, class_id, member_id);
    if (!capacity) return fail(capacity.error());
    Database& db = session->database();

    Transaction transaction(db);
    const std::optional<std::string> previous = booking_status(db, class_id, member_id);
    db.execute("UPDATE class_bookings SET status = 'cancelled' WHERE class_id = ?1 AND member_id = ?2", class_id,
               member_id);
    std::optional<std::string> promoted;
    // An attended spot frees up as well: the class may not have started for everyone yet.
    if (previous == "booked" || previous == "attended") promoted = fill_free_spots(db, class_id, *capacity);

    // Read before the commit, so a failed read leaves the cancellation unwritten as well.
    std::optional<ClassBookingRow> promoted_row;
    if (promoted) {
        for (ClassBookingRow& row : load_class_bookings(*session, class_id)) {
            if (row.member_id == *promoted) {
                promoted_row = std::move(row);
                break;
            }
        }
    }
    transaction.commit();
    return promoted_row;
}

Result<void> mark_class_attended(AppState& state, const std::string& token, const std::string& class_id,
                                 const std::string& member_id, bool attended) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    const auto capacity = open_booking(*session, class_id, member_id);
    if (!capacity) return fail(capacity.error());

    // Only a member holding a spot can have come; the queue and cancelled rows stay as they are.
    session->database().execute(
        "UPDATE class_bookings SET status = ?1 WHERE class_id = ?2 AND member_id = ?3 "
        "AND status IN ('booked', 'attended')",
        attended ? "attended" : "booked", class_id, member_id);
    return done;
}

}  // namespace

ClassBookingsReader::ClassBookingsReader(const SessionContext& viewer)
    : viewer_(viewer),
      statement_(viewer.database().prepare(
          "SELECT b.member_id, m.full_name, m.phone_number, m.gender, b.status, b.created_at "
          "FROM class_bookings b LEFT JOIN members m ON m.id = b.member_id "
          "WHERE b.class_id = ?1 AND b.status != 'cancelled' ORDER BY b.created_at, b.rowid")) {}

std::vector<ClassBookingRow> ClassBookingsReader::read(std::string_view class_id) {
    Statement& row = statement_;
    row.reset();
    row.bind_all(class_id);
    std::vector<ClassBookingRow> bookings;
    while (row.step()) {
        ClassBookingRow booking;
        booking.member_id = column_text(row, 0);
        const std::optional<std::string_view> name = column_optional_text_view(row, 1);
        if (name && !outside_gender_scope(viewer_, column_optional_text(row, 3))) {
            booking.name = *name;
            booking.phone = column_optional_text_view(row, 2).value_or(std::string_view());
        } else {
            booking.name = hidden_member_name;
        }
        booking.status = column_text(row, 4);
        booking.created_at = column_int(row, 5);
        bookings.push_back(std::move(booking));
    }
    return bookings;
}

std::vector<ClassBookingRow> load_class_bookings(const SessionContext& viewer, std::string_view class_id) {
    return ClassBookingsReader(viewer).read(class_id);
}

std::optional<std::string> next_waitlisted_member(const Database& db, std::string_view class_id) {
    Statement row = db.prepare(
        "SELECT member_id FROM class_bookings WHERE class_id = ?1 AND status = 'waitlist' "
        "ORDER BY created_at, rowid LIMIT 1");
    row.bind_all(class_id);
    if (!row.step()) return std::nullopt;
    return column_text(row, 0);
}

void register_class_commands(CommandTable& t) {
    t.add("get_classes", get_classes, {"token", "from", "to"});
    t.add("save_class", save_class, {"token", "class"});
    t.add("delete_class", delete_class, {"token", "id"});
    t.add("book_class", book_class, {"token", "classId", "memberId"});
    t.add("cancel_class_booking", cancel_class_booking, {"token", "classId", "memberId"});
    t.add("mark_class_attended", mark_class_attended, {"token", "classId", "memberId", "attended"});
}

}  // namespace zarvo
