/*
 * Carries member and order data from older rows into subscriptions and payments, once per
 * database. The entry function stops if the flag setting exists; otherwise it loads the members
 * into memory, then does all its writing in one transaction that ends with the flag. Members must
 * be handled before orders: a member's payment is added only while that member has no payments
 * row, and the order step creates such rows. Each insert also checks for an existing row of its
 * own.
 */
#include "system/finance_backfill.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/settings_store.hpp"

namespace zarvo {

namespace {

constexpr const char* backfill_flag = "finance_backfill_v1";
// Stored in Arabic whatever the language: it marks the rows as carried over, not typed.
constexpr const char* carried_over_note = "ترحيل بيانات قديمة";
// Twelve hours in milliseconds: 12 * 3,600,000.
constexpr std::int64_t noon_ms = 43'200'000;

struct OldMember {
    std::string id;
    std::string full_name;
    std::int64_t subscription_price = 0;
    std::string start_date;
    std::string end_date;
    std::optional<std::string> package_id;
    std::optional<std::string> offer_id;
    std::int64_t paid_amount = 0;
    std::int64_t remaining_amount = 0;
    std::int64_t created_at = 0;
};

// A row whose columns do not hold the kinds expected is left out rather than guessed at.
std::optional<OldMember> read_member(const Statement& row) {
    // The column numbers here follow the SELECT list in read_members, so a change to either must
    // be made in both. Only the package and the offer may be NULL.
    const auto is = [&](int column, int type) { return row.column_type(column) == type; };
    const auto text_or_null = [&](int column) { return is(column, SQLITE_TEXT) || is(column, SQLITE_NULL); };
    if (!is(0, SQLITE_TEXT) || !is(1, SQLITE_TEXT) || !is(2, SQLITE_INTEGER) || !is(3, SQLITE_TEXT) ||
        !is(4, SQLITE_TEXT) || !text_or_null(5) || !text_or_null(6) || !is(7, SQLITE_INTEGER) ||
        !is(8, SQLITE_INTEGER) || !is(9, SQLITE_INTEGER)) {
        return std::nullopt;
    }
    OldMember member;
    member.id = row.text(0);
    member.full_name = row.text(1);
    member.subscription_price = row.int64(2);
    member.start_date = row.text(3);
    member.end_date = row.text(4);
    member.package_id = row.optional_text(5);
    member.offer_id = row.optional_text(6);
    member.paid_amount = row.int64(7);
    member.remaining_amount = row.int64(8);
    member.created_at = row.int64(9);
    return member;
}

// The query is finished and its statement gone before the caller opens its transaction, so no read
// of members is still running while rows are written.
std::vector<OldMember> read_members(const Database& db) {
    std::vector<OldMember> members;
    Statement rows = db.prepare(
        "SELECT id, full_name, subscription_price, subscription_start_date, subscription_end_date,\n"
        "       package_id, offer_id, paid_amount, remaining_amount, created_at\n"
        "FROM members");
    while (rows.step()) {
        if (auto member = read_member(rows)) members.push_back(std::move(*member));
    }
    return members;
}

// The member's creation time, or noon (UTC+2) of the subscription's start day for rows
// that never recorded one.
std::int64_t creation_instant(const OldMember& member) {
    // Zero and negative times count as never recorded.
    if (member.created_at >= 1) return member.created_at;
    const auto start = parse_date_ms(member.start_date, club_offset_minutes);
    // An unreadable start date gives noon UTC on 1 January 1970 instead of failing the whole run;
    // a date too far off to add twelve hours to gives the same.
    if (!start) return noon_ms;
    std::int64_t noon = 0;
    if (__builtin_add_overflow(*start, noon_ms, &noon)) return noon_ms;
    return noon;
}

// The old row holds no total or discount, so both are worked out: total is paid plus remaining,
// and discount is what the price exceeds that by. A price of 500 with 300 paid and 100 remaining
// gives a total of 400 and a discount of 100.
void carry_over_member(Database& db, const OldMember& member) {
    std::int64_t total = 0;
    std::int64_t discount = 0;
    // Amounts too large to add up are no subscription anyone sold; such a row is left as it is.
    if (__builtin_add_overflow(member.paid_amount, member.remaining_amount, &total) ||
        __builtin_sub_overflow(member.subscription_price, total, &discount)) {
        return;
    }
    // A member who owes more than the price has no discount: price 300 against a total of 400
    // would give -100, stored as 0.
    if (discount < 0) discount = 0;
    const std::int64_t created_at = creation_instant(member);

    // Any subscription row at all means the member's history already exists, and a second one
    // would count the same sale twice.
    if (query_i64(db, "SELECT COUNT(*) FROM subscriptions WHERE member_id = ?1", member.id) == 0) {
        db.execute("INSERT INTO subscriptions (id, member_id, package_id, offer_id, start_date, end_date,\n"
                   "                           base_price, discount, total, paid, kind, user_id, created_at)\n"
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'new', NULL, ?11)",
                   new_id(), member.id, member.package_id, member.offer_id, member.start_date, member.end_date,
                   member.subscription_price, discount, total, member.paid_amount, created_at);
    }
    // Checked apart from the subscription, so a member who has one of the two rows still gets the
    // other. Nothing paid means no payment row, since there is no money to record.
    if (member.paid_amount > 0 &&
        query_i64(db, "SELECT COUNT(*) FROM payments WHERE member_id = ?1", member.id) == 0) {
        PaymentEntry payment;
        payment.member_id = member.id;
        payment.member_name = member.full_name;
        payment.kind = "subscription";
        payment.amount = member.paid_amount;
        payment.method = "cash";
        payment.note = carried_over_note;
        payment.created_at = created_at;
        record_payment(db, payment);
    }
}

}  // namespace

void backfill_finance_v1(Database& db) {
    // Only the flag's presence matters, not its value. A failed read also looks like an absent
    // flag, and then the checks for existing rows keep a repeated run from adding copies.
    if (get_setting(db, backfill_flag)) return;

    const std::vector<OldMember> members = read_members(db);
    // One transaction: the copied rows and the flag that says they were copied land
    // together, and the many small inserts of a large club cost one disk sync.
    Transaction transaction(db);
    for (const OldMember& member : members) carry_over_member(db, member);

    // The LEFT JOIN keeps orders that have no matching member; their payment has a NULL name. The
    // order's id goes into ref_id, which is also what the NOT EXISTS test looks for. SQLite makes
    // these ids itself, as 32 hexadecimal digits without the hyphens of new_id.
    db.execute(
        "INSERT INTO payments (id, member_id, member_name, kind, amount, method, note, ref_id, user_id, created_at)\n"
        "SELECT lower(hex(randomblob(16))), o.member_id, m.full_name, 'pos', o.total_amount, 'cash', ?1, o.id,\n"
        "       NULL, o.created_at\n"
        "FROM orders o LEFT JOIN members m ON m.id = o.member_id\n"
        "WHERE o.payment_status = 'completed'\n"
        "  AND NOT EXISTS (SELECT 1 FROM payments p WHERE p.ref_id = o.id)",
        carried_over_note);
    // Works back from the total: 110 with 10 tax and a discount of 20 gives a subtotal of 120.
    // Only zero subtotals are touched, so recorded ones stay.
    db.execute("UPDATE orders SET subtotal = total_amount - tax_amount + discount_amount WHERE subtotal = 0");
    set_setting(db, backfill_flag, "1");
    transaction.commit();
}

}  // namespace zarvo
