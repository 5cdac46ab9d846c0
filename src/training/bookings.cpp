// Appointments of members with trainers, and the one rule between them: a trainer is never
// booked twice for the same time.
#include "training/bookings.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"
#include "training/training.hpp"

namespace zarvo {
namespace {

// The words update_booking_status accepts, compared exactly. "cancelled" is also spelled out in
// the overlap query and in the reopening test, so a change of that word has to reach all three.
constexpr std::array<std::string_view, 5> status_words{"waiting", "confirmed", "attended", "no_show", "cancelled"};

std::string booking_not_found_text() { return pick_text("الحجز مش موجود", "Booking not found"); }

// Whether the trainer holds another appointment, not cancelled, that shares part of
// [start, end); `except` leaves one appointment out (the one being reopened). A failed count
// is returned as the database's text: read as 0, it would double-book the trainer.
Result<void> ensure_trainer_free(const Database& db, const std::string& trainer_id, std::int64_t start,
                                 std::int64_t end, const std::optional<std::string>& except) {
    // Touching appointments do not clash: against a stored 10:00–11:00, a request for 11:00–12:00
    // fails `end_time > ?2`, while 10:30–11:30 meets both conditions. IS NOT matters when `except`
    // is absent: against NULL it holds for every row with an id, whereas != would give NULL and
    // count nothing.
    auto overlapping = query_i64_checked(
        db,
        "SELECT COUNT(*) FROM bookings WHERE trainer_id = ?1 AND status != 'cancelled' "
        "AND start_time < ?3 AND end_time > ?2 AND id IS NOT ?4",
        trainer_id, start, end, except);
    if (!overlapping) return overlapping.take_error();
    if (*overlapping > 0) {
        return fail(pick_text("المدرب لديه حجز آخر في نفس الوقت", "The trainer has another booking at the same time"));
    }
    return done;
}

// Every check comes before the insert, so a refusal leaves the table as it was. The id and the
// status are taken from the caller's record.
Result<void> add_booking(AppState& state, const std::string& token, const Booking& booking) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "booking", "create")) return *denied;
    // Equal times are refused too. The overlap query takes its range as given, so this has to come
    // before it.
    if (booking.end_time <= booking.start_time) {
        return fail(pick_text("وقت النهاية يجب أن يكون بعد وقت البداية", "The end time must be after the start time"));
    }
    // Runs before the trainer check, so a desk that may not see this member gets that refusal and
    // not an answer about the trainer's time.
    if (auto visible = ensure_member_visible(*session, booking.member_id); !visible) return visible.take_error();
    Database& db = session->database();

    // The new appointment's own status plays no part: a "cancelled" one still may not overlap.
    if (booking.trainer_id) {
        // The appointment is not stored yet, so there is no row to leave out. One without a
        // trainer skips the check, as it takes up nobody's time.
        if (auto free = ensure_trainer_free(db, *booking.trainer_id, booking.start_time, booking.end_time,
                                            std::nullopt);
            !free) {
            return free.take_error();
        }
    }
    // The creation time is taken from now_ms() here; the record's own `created_at` is not used.
    db.execute("INSERT INTO bookings (id, member_id, trainer_id, booking_type, start_time, end_time, status, "
               "recurring_rule, created_at)\n"
               "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
               booking.id, booking.member_id, booking.trainer_id, booking.booking_type, booking.start_time,
               booking.end_time, booking.status, booking.recurring_rule, now_ms());
    write_audit(db, session->user_id, "create_booking", "booking", booking.id, std::nullopt);
    return done;
}

// Lists the appointments of every date and status, cancelled ones included, ordered by start time.
Result<std::vector<Booking>> get_bookings(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "booking", "view")) return *denied;

    // The LEFT JOIN keeps appointments whose member row is gone; an inner join would drop them
    // from the list. The order of the selected columns is tied to the indexes read below.
    std::string sql =
        "SELECT b.id, b.member_id, b.trainer_id, b.booking_type, b.start_time, b.end_time, b.status, "
        "b.recurring_rule, b.created_at FROM bookings b LEFT JOIN members m ON m.id = b.member_id";
    // A scoped desk sees its own gender's appointments, and those whose member row is gone.
    if (const std::string scope = gender_filter_clause(*session, "m.gender"); !scope.empty()) {
        // The scope text is put straight after IS NOT NULL, so it has to open with its own
        // connective. The inner parentheses hold it to the rows that have a member. An empty scope
        // adds no WHERE at all.
        sql += " WHERE (m.id IS NULL OR (m.id IS NOT NULL" + scope + "))";
    }
    sql += " ORDER BY b.start_time";

    return query_rows(session->database(), sql, [](const Statement& row) {
        // Filled by position: column order, these indexes and the member order of Booking must
        // change together.
        return Booking{column_text(row, 0),
                       column_text(row, 1),
                       column_optional_text(row, 2),
                       column_text(row, 3),
                       column_int(row, 4),
                       column_int(row, 5),
                       column_text(row, 6),
                       column_optional_text(row, 7),
                       column_int(row, 8)};
    });
}

// What a change of an existing appointment needs to know about it.
struct StoredBooking {
    std::string member_id;
    // Empty when the appointment has no trainer; reopening it then needs no overlap check.
    std::optional<std::string> trainer_id;
    std::int64_t start_time = 0;
    std::int64_t end_time = 0;
    std::string status;
};

// Returns nothing for an unknown id, which both callers turn into the "not found" message.
std::optional<StoredBooking> load_booking(const Database& db, const std::string& id) {
    Statement row =
        db.prepare("SELECT member_id, trainer_id, start_time, end_time, status FROM bookings WHERE id = ?1");
    row.bind_all(id);
    if (!row.step()) return std::nullopt;
    return StoredBooking{column_text(row, 0), column_optional_text(row, 1), column_int(row, 2), column_int(row, 3),
                         column_text(row, 4)};
}

// Removes the row whatever its status; setting the status to "cancelled" instead keeps it in the
// list.
Result<void> delete_booking(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "booking", "delete")) return *denied;
    Database& db = session->database();

    // Read first because the visibility check needs the member's id, and because a DELETE with an
    // unknown id would simply match no row.
    const std::optional<StoredBooking> booking = load_booking(db, id);
    if (!booking) return fail(booking_not_found_text());
    if (auto visible = ensure_member_visible(*session, booking->member_id); !visible) return visible.take_error();
    db.execute("DELETE FROM bookings WHERE id = ?1", id);
    write_audit(db, session->user_id, "delete_booking", "booking", id, std::nullopt);
    return done;
}

// Changes only the status, from any of the accepted words to any other; times and trainer stay as
// stored.
Result<void> update_booking_status(AppState& state, const std::string& token, const std::string& id,
                                   const std::string& status) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "booking", "edit")) return *denied;
    if (std::find(status_words.begin(), status_words.end(), status) == status_words.end()) {
        return fail(invalid_status_text());
    }
    Database& db = session->database();

    const std::optional<StoredBooking> booking = load_booking(db, id);
    if (!booking) return fail(booking_not_found_text());
    if (auto visible = ensure_member_visible(*session, booking->member_id); !visible) return visible.take_error();
    // A cancelled appointment gave its time away; taking it back must not land on whoever was
    // booked since.
    if (booking->status == "cancelled" && status != "cancelled" && booking->trainer_id) {
        // Uses the stored times and trainer. Moves between the other statuses skip this, as those
        // appointments already hold their time: "waiting" to "confirmed" is not checked,
        // "cancelled" to "waiting" is.
        if (auto free = ensure_trainer_free(db, *booking->trainer_id, booking->start_time, booking->end_time, id);
            !free) {
            return free.take_error();
        }
    }
    db.execute("UPDATE bookings SET status = ?1 WHERE id = ?2", status, id);
    // The new status goes into the audit entry as its last value; creating and deleting leave that
    // empty.
    write_audit(db, session->user_id, "update_booking", "booking", id, status);
    return done;
}

}  // namespace

// The names in braces follow the order of each handler's parameters after `state`.
void register_booking_commands(CommandTable& t) {
    t.add("add_booking", add_booking, {"token", "booking"});
    t.add("get_bookings", get_bookings, {"token"});
    t.add("delete_booking", delete_booking, {"token", "id"});
    t.add("update_booking_status", update_booking_status, {"token", "id", "status"});
}

}  // namespace zarvo
