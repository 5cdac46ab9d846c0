// Lockers rented to members by the month: adding a range of them, renting and renewing, freeing
// and removing a free one.
#include "features/lockers.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "features/features.hpp"
#include "members/row_columns.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {

std::string member_full_name(const Database& db, std::string_view member_id) noexcept {
    try {
        Statement statement = db.prepare("SELECT full_name FROM members WHERE id = ?1");
        statement.bind_all(member_id);
        if (!statement.step() || statement.is_null(0)) return {};
        return statement.text(0);
    } catch (...) {
        return {};
    }
}

namespace {

// One call adds at most this many numbers past the first, so a slip of a digit cannot fill the
// table with thousands of lockers.
constexpr std::uint64_t max_range_span = 500;
constexpr std::uint64_t most_lockers_at_once = max_range_span + 1;
// A rental runs in 30-day months, from one to two years' worth per payment.
constexpr std::int64_t days_per_month = 30;
constexpr std::int64_t max_rental_months = 24;

std::string locker_not_found_text() { return pick_text("الخزنة مش موجودة", "Locker not found"); }

// Today's date at the club (UTC+2): rentals start and end on the club's calendar.

// A monthly price or a rent as stored: a negative one counts as 0, one beyond the money bound is
// refused rather than stored where sums of it could overflow.
Result<std::int64_t> stored_amount(std::int64_t amount) {
    if (amount > max_money_amount) return fail(invalid_amount_text());
    return std::max<std::int64_t>(amount, 0);
}

// The locker's renter, none when it is free; "Locker not found" when the id names no locker.
Result<std::optional<std::string>> locker_renter(const Database& db, const std::string& id) {
    Statement row = db.prepare("SELECT member_id FROM lockers WHERE id = ?1");
    row.bind_all(id);
    if (!row.step()) return fail(locker_not_found_text());
    return column_optional_text(row, 0);
}

Result<std::int64_t> add_lockers(AppState& state, const std::string& token, std::int64_t from, std::int64_t to,
                                 const std::string& size, std::int64_t price_month) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "lockers", "create")) return *denied;
    // The span is taken in unsigned arithmetic: `to - from` overflows for ranges across the
    // whole 64-bit line, and the difference of two ordered values always fits unsigned.
    const std::uint64_t span = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    if (to < from) {
        return fail(pick_text("«لحد رقم» أصغر من «من رقم»", "\"To number\" is less than \"From number\""));
    }
    if (span > max_range_span) {
        const std::string most = std::to_string(most_lockers_at_once);
        return fail(pick_text("أقصى حاجة " + most + " خزنة في المرة الواحدة: صغّر المدى بين «من رقم» و«لحد رقم»",
                              "At most " + most +
                                  " lockers can be added at a time: narrow the range from \"From number\" to "
                                  "\"To number\""));
    }
    const auto price = stored_amount(price_month);
    if (!price) return fail(price.error());
    Database& db = session->database();

    // Numbers already in use are skipped, keeping their size and price: adding 1..40 again
    // after 1..20 exist adds only 21..40.
    std::int64_t inserted = 0;
    Transaction transaction(db);
    for (std::uint64_t offset = 0; offset <= span; ++offset) {
        // Stepping by offset keeps the last number, even INT64_MAX, from overflowing a counter.
        const auto number = static_cast<std::int64_t>(static_cast<std::uint64_t>(from) + offset);
        inserted += db.execute(
            "INSERT OR IGNORE INTO lockers (id, number, size, price_month, created_at) VALUES (?1, ?2, ?3, ?4, ?5)",
            new_id(), std::to_string(number), size, *price, now_ms());
    }
    transaction.commit();
    return inserted;
}

Result<std::vector<LockerRow>> get_lockers(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "lockers", "view")) return *denied;

    // Ordered by the number's value (2 before 10), then by its text for equal values.
    return query_rows(session->database(),
                      "SELECT l.id, l.number, l.size, l.price_month, l.member_id, m.full_name, m.phone_number, "
                      "l.start_date, l.end_date, l.note, m.gender\n"
                      "FROM lockers l LEFT JOIN members m ON m.id = l.member_id\n"
                      "ORDER BY CAST(l.number AS INTEGER), l.number",
                      [&](const Statement& row) {
                          LockerRow locker{column_text(row, 0),          column_text(row, 1),
                                           column_text(row, 2),          column_int(row, 3),
                                           column_optional_text(row, 4), column_optional_text(row, 5),
                                           column_optional_text(row, 6), column_optional_text(row, 7),
                                           column_optional_text(row, 8), column_optional_text(row, 9)};
                          // The locker stays rented in the list, so the free count stays true;
                          // nothing of the renter's shows: no name, phone, dates or note.
                          if (outside_gender_scope(*session, column_optional_text(row, 10))) {
                              locker.member_name = std::string(hidden_member_name);
                              locker.member_phone.reset();
                              locker.start_date.reset();
                              locker.end_date.reset();
                              locker.note.reset();
                          }
                          return locker;
                      });
}

Result<std::string> assign_locker(AppState& state, const std::string& token, const std::string& id,
                                  const std::string& member_id, std::int64_t months, std::int64_t amount,
                                  const std::optional<std::string>& method) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "lockers", "create")) return *denied;
    const auto rent = stored_amount(amount);
    if (!rent) return fail(rent.error());
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();
    Database& db = session->database();
    const std::string today = club_today();

    // The renter is read inside the transaction that writes, so that of two desks (or two
    // programs on one file) renting the same locker at once only one can find it free.
    Transaction transaction(db);
    std::string number;
    std::optional<std::string> renter;
    std::optional<std::string> stored_end;
    {
        // An unknown locker fails with the database layer's own no-row text.
        Statement locker = db.prepare("SELECT number, member_id, end_date FROM lockers WHERE id = ?1");
        locker.bind_all(id);
        locker.expect_row();
        number = column_text(locker, 0);
        renter = column_optional_text(locker, 1);
        stored_end = column_optional_text(locker, 2);
    }

    if (renter && *renter != member_id) {
        return fail(pick_text("الخزنة دي مع عضو تاني", "This locker is with another member"));
    }
    // A renewal before the end extends from the end; one after it, and every new rental, runs
    // from today, so a late renewal does not pay for the days the locker stood overdue.
    const std::string current_end = renter ? stored_end.value_or(today) : today;
    const std::string base = std::max(current_end, today);
    const std::int64_t rental_months = std::clamp<std::int64_t>(months, 1, max_rental_months);
    const std::string new_end = add_days(base, rental_months * days_per_month);

    // The expressions see the row as it was: a free locker starts today, a renewed one keeps
    // its start (or starts today when it had none).
    db.execute("UPDATE lockers SET member_id = ?2, "
               "start_date = COALESCE(CASE WHEN member_id IS NULL THEN NULL ELSE start_date END, ?3), "
               "end_date = ?4 WHERE id = ?1",
               id, member_id, today, new_end);
    const std::string member_name = member_full_name(db, member_id);
    // The rent is taken as sent, not checked against the locker's price: the desk may give a discount.
    record_payment(db, PaymentEntry{member_id, member_name, "locker", *rent, method.value_or("cash"),
                                    pick_text("خزنة " + number, "Locker " + number), id, session->user_id,
                                    now_ms()});
    write_audit(db, session->user_id, "assign_locker", "lockers", id, number + " → " + member_name);
    transaction.commit();
    return new_end;
}

Result<void> update_locker(AppState& state, const std::string& token, const std::string& id, const std::string& size,
                           std::int64_t price_month, const std::optional<std::string>& note) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "lockers", "create")) return *denied;
    const auto price = stored_amount(price_month);
    if (!price) return fail(price.error());

    if (session->database().execute("UPDATE lockers SET size = ?2, price_month = ?3, note = ?4 WHERE id = ?1", id,
                                    size, *price, note) == 0) {
        return fail(locker_not_found_text());
    }
    return done;
}

Result<void> release_locker(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "lockers", "create")) return *denied;
    Database& db = session->database();

    auto renter = locker_renter(db, id);
    if (!renter) return renter.take_error();
    // Freeing a locker ends a member's rental: a scoped desk may do that only for its own members.
    if (*renter) {
        if (auto visible = ensure_member_visible(*session, **renter); !visible) return visible.take_error();
    }
    // No money goes back: the rent paid stays in the ledger.
    db.execute("UPDATE lockers SET member_id = NULL, start_date = NULL, end_date = NULL WHERE id = ?1", id);
    write_audit(db, session->user_id, "release_locker", "lockers", id, std::nullopt);
    return done;
}

Result<void> delete_locker(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "lockers", "delete")) return *denied;
    Database& db = session->database();

    auto renter = locker_renter(db, id);
    if (!renter) return renter.take_error();
    if (*renter) {
        return fail(pick_text("الخزنة دي مأجرة — فضّيها الأول", "This locker is rented — free it first"));
    }
    db.execute("DELETE FROM lockers WHERE id = ?1", id);
    return done;
}

}  // namespace

void register_locker_commands(CommandTable& t) {
    t.add("add_lockers", add_lockers, {"token", "from", "to", "size", "priceMonth"});
    t.add("get_lockers", get_lockers, {"token"});
    t.add("assign_locker", assign_locker, {"token", "id", "memberId", "months", "amount", "method"});
    t.add("update_locker", update_locker, {"token", "id", "size", "priceMonth", "note"});
    t.add("release_locker", release_locker, {"token", "id"});
    t.add("delete_locker", delete_locker, {"token", "id"});
}

}  // namespace zarvo
