// Trainer pay: each trainer's terms (a salary, a share of private sessions, a fixed amount per
// session), the private sessions sold at the desk, and the monthly payout overview.
#include <algorithm>
#include <map>
#include <vector>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "commands/json_codec.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "features/features.hpp"
#include "members/row_columns.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"
#include "training/training.hpp"

namespace zarvo {
namespace {

constexpr std::int64_t max_commission_pct = 100;

struct TrainerPayout {
    std::string trainer_id;
    std::string name;
    std::int64_t commission_pct = 0;
    std::int64_t pt_rate = 0;
    std::int64_t salary = 0;
    std::int64_t sessions = 0;
    std::int64_t revenue = 0;
    std::int64_t commission = 0;
    std::int64_t classes = 0;
    std::int64_t class_attendees = 0;
    std::int64_t total_due = 0;

    static constexpr auto json_form() {
        return record_form("TrainerPayout", field("trainerId", &TrainerPayout::trainer_id),
                           field("name", &TrainerPayout::name), field("commissionPct", &TrainerPayout::commission_pct),
                           field("ptRate", &TrainerPayout::pt_rate), field("salary", &TrainerPayout::salary),
                           field("sessions", &TrainerPayout::sessions), field("revenue", &TrainerPayout::revenue),
                           field("commission", &TrainerPayout::commission), field("classes", &TrainerPayout::classes),
                           field("classAttendees", &TrainerPayout::class_attendees),
                           field("totalDue", &TrainerPayout::total_due));
    }
};

// The pay terms as typed, checked in the order the pay-scheme dialog shows them. A term out of
// its range is refused by name rather than stored as the nearest value: a salary typed with a
// minus, or 150 meant as 15 %, would otherwise pay the trainer what nobody agreed. Amounts past
// the money bound are refused so that a month's total of them stays far from overflowing.
std::optional<std::string> pay_terms_refusal(std::int64_t commission_pct, std::int64_t pt_rate, std::int64_t salary) {
    if (salary < 0) return pick_text("المرتب الشهري ما ينفعش يكون بالسالب", "The monthly salary can't be negative");
    if (commission_pct < 0 || commission_pct > max_commission_pct) {
        return pick_text("النسبة على الحصص الخاصة لازم تكون من 0 لـ 100%",
                         "The commission on private sessions must be from 0 to 100%");
    }
    if (pt_rate < 0) {
        return pick_text("المبلغ الثابت على الحصة الخاصة ما ينفعش يكون بالسالب",
                         "The fixed amount per private session can't be negative");
    }
    if (salary > max_money_amount || pt_rate > max_money_amount) return invalid_amount_text();
    return std::nullopt;
}

// What a trainer is owed over a range: the salary in full, the fixed rate for every session and
// the commission fixed with each; nullopt when the total would overflow.
std::optional<std::int64_t> pay_due(std::int64_t salary, std::int64_t pt_rate, std::int64_t sessions,
                                    std::int64_t commission) {
    // Rates, salaries and session counts are bounded one by one, not their total over a range.
    std::int64_t per_session = 0;
    std::int64_t due = 0;
    if (__builtin_mul_overflow(pt_rate, sessions, &per_session) || __builtin_add_overflow(salary, per_session, &due) ||
        __builtin_add_overflow(due, commission, &due)) {
        return std::nullopt;
    }
    return due;
}

Result<void> set_trainer_pay(AppState& state, const std::string& token, const std::string& trainer_id,
                             std::int64_t commission_pct, std::int64_t pt_rate, std::int64_t salary) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "trainers", "edit")) return *denied;
    if (auto refused = pay_terms_refusal(commission_pct, pt_rate, salary)) return fail(std::move(*refused));

    if (session->database().execute("UPDATE trainers SET commission_pct = ?2, pt_rate = ?3, monthly_salary = ?4 "
                                    "WHERE id = ?1",
                                    trainer_id, commission_pct, pt_rate, salary) == 0) {
        return fail(trainer_not_found_text());
    }
    return done;
}

Result<std::int64_t> record_pt_session(AppState& state, const std::string& token, const std::string& trainer_id,
                                       const std::optional<std::string>& member_id, std::int64_t amount,
                                       const std::optional<std::string>& method,
                                       const std::optional<std::string>& note) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"trainers", "edit"}, {"cashbox", "create"}})) return *denied;
    // A session sold for less than nothing is a slip of the keyboard, not money handed back.
    if (amount < 0) return fail(pick_text("مبلغ الحصة ما ينفعش يكون بالسالب", "The session amount can't be negative"));
    if (amount > max_money_amount) return fail(invalid_amount_text());
    Database& db = session->database();

    std::string trainer_name;
    std::int64_t pct = 0;
    try {
        Statement trainer = db.prepare("SELECT full_name, COALESCE(commission_pct, 0) FROM trainers WHERE id = ?1");
        trainer.bind_all(trainer_id);
        if (!trainer.step()) return fail(trainer_not_found_text());
        trainer_name = column_text(trainer, 0);
        // Kept in range even for a row changed outside the pay scheme, so the product below fits.
        pct = std::clamp<std::int64_t>(column_int(trainer, 1), 0, max_commission_pct);
    } catch (const DbError&) {
        return fail(trainer_not_found_text());
    }
    if (member_id) {
        if (auto visible = ensure_member_visible(*session, *member_id); !visible) return visible.take_error();
    }

    const std::int64_t commission = amount * pct / 100;
    const std::int64_t recorded_at = now_ms();
    const std::string session_id = new_id();
    const std::string paid_with = method.value_or("cash");

    // A session without its takings would pay the trainer for money the cashbox never saw.
    Transaction transaction(db);
    db.execute("INSERT INTO pt_sessions (id, trainer_id, member_id, amount, commission, method, note, user_id,\n"
               "                         created_at)\n"
               "     VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
               session_id, trainer_id, member_id, amount, commission, paid_with, note, session->user_id, recorded_at);
    const OptText member_name = member_id ? OptText(member_full_name(db, *member_id)) : std::nullopt;
    record_payment(db, PaymentEntry{member_id, member_name, "pt", amount, paid_with,
                                    pick_text("حصة خاصة مع ", "Private session with ") + trainer_name, session_id,
                                    session->user_id, recorded_at});
    transaction.commit();
    return commission;
}

Result<std::vector<TrainerPayout>> get_trainer_payouts(AppState& state, const std::string& token, std::int64_t from,
                                                       std::int64_t to) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // Colleagues' salaries and commissions are for whoever sets them, not for every desk that
    // may see the trainers.
    if (auto denied = require_permission(*session, "trainers", "edit")) return *denied;
    const Database& db = session->database();

    auto payouts = query_rows(db,
                              "SELECT id, full_name, COALESCE(commission_pct, 0), COALESCE(pt_rate, 0),\n"
                              "       COALESCE(monthly_salary, 0)\n"
                              "  FROM trainers WHERE active = 1 ORDER BY full_name",
                              [](const Statement& row) {
                                  TrainerPayout payout;
                                  payout.trainer_id = column_text(row, 0);
                                  payout.name = column_text(row, 1);
                                  payout.commission_pct = column_int(row, 2);
                                  payout.pt_rate = column_int(row, 3);
                                  payout.salary = column_int(row, 4);
                                  return payout;
                              });
    if (!payouts) return payouts.take_error();

    // Every trainer's sessions in one pass: the sessions have no index, so a sum per trainer
    // read the whole table once for each of them.
    struct SessionSums {
        std::int64_t sessions = 0;
        std::int64_t revenue = 0;
        std::int64_t commission = 0;
    };
    std::map<std::string, SessionSums, std::less<>> sums_by_trainer;
    {
        Statement sums = db.prepare(
            "SELECT trainer_id, COUNT(*), COALESCE(SUM(amount), 0), COALESCE(SUM(commission), 0) FROM pt_sessions\n"
            " WHERE created_at >= ?1 AND created_at < ?2 GROUP BY trainer_id");
        sums.bind_all(from, to);
        while (sums.step()) {
            sums_by_trainer.emplace(column_text(sums, 0),
                                    SessionSums{column_int(sums, 1), column_int(sums, 2), column_int(sums, 3)});
        }
    }

    for (TrainerPayout& payout : *payouts) {
        if (const auto sums = sums_by_trainer.find(payout.trainer_id); sums != sums_by_trainer.end()) {
            payout.sessions = sums->second.sessions;
            payout.revenue = sums->second.revenue;
            payout.commission = sums->second.commission;
        }
        // The class counts are shown beside the pay and add nothing to it: a failed count reads 0.
        payout.classes = query_i64(db, "SELECT COUNT(*) FROM classes WHERE trainer_id = ?1 AND start_ts >= ?2 "
                                       "AND start_ts < ?3",
                                   payout.trainer_id, from, to);
        payout.class_attendees =
            query_i64(db,
                      "SELECT COUNT(*) FROM class_bookings b JOIN classes k ON k.id = b.class_id\n"
                      " WHERE k.trainer_id = ?1 AND k.start_ts >= ?2 AND k.start_ts < ?3\n"
                      "   AND b.status IN ('booked', 'attended')",
                      payout.trainer_id, from, to);
        const auto due = pay_due(payout.salary, payout.pt_rate, payout.sessions, payout.commission);
        if (!due) return fail(invalid_amount_text());
        payout.total_due = *due;
    }
    return payouts;
}

// What a trainer's deletion leaves behind, for the question asked before it: the classes still
// to come that name the trainer, and the private sessions and the pay of the range (the month the
// desk is in). Readable by whoever may delete trainers, since that is who is asked.
struct TrainerTies {
    std::int64_t upcoming_classes = 0;
    std::int64_t sessions = 0;
    std::int64_t pay_due = 0;

    static constexpr auto json_form() {
        return record_form("TrainerTies", field("upcomingClasses", &TrainerTies::upcoming_classes),
                           field("sessions", &TrainerTies::sessions), field("payDue", &TrainerTies::pay_due));
    }
};

Result<TrainerTies> get_trainer_ties(AppState& state, const std::string& token, const std::string& trainer_id,
                                     std::int64_t from, std::int64_t to) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "trainers", "delete")) return *denied;
    const Database& db = session->database();

    Statement trainer = db.prepare(
        "SELECT COALESCE(pt_rate, 0), COALESCE(monthly_salary, 0) FROM trainers WHERE id = ?1");
    trainer.bind_all(trainer_id);
    if (!trainer.step()) return fail(trainer_not_found_text());
    const std::int64_t pt_rate = column_int(trainer, 0);
    const std::int64_t salary = column_int(trainer, 1);

    TrainerTies ties;
    ties.upcoming_classes =
        query_i64(db, "SELECT COUNT(*) FROM classes WHERE trainer_id = ?1 AND start_ts >= ?2", trainer_id, now_ms());
    Statement sums = db.prepare(
        "SELECT COUNT(*), COALESCE(SUM(commission), 0) FROM pt_sessions\n"
        " WHERE trainer_id = ?1 AND created_at >= ?2 AND created_at < ?3");
    sums.bind_all(trainer_id, from, to);
    sums.expect_row();
    ties.sessions = column_int(sums, 0);
    const auto due = pay_due(salary, pt_rate, ties.sessions, column_int(sums, 1));
    if (!due) return fail(invalid_amount_text());
    ties.pay_due = *due;
    return ties;
}

}  // namespace

void register_trainer_pay_commands(CommandTable& t) {
    t.add("set_trainer_pay", set_trainer_pay, {"token", "trainerId", "commissionPct", "ptRate", "salary"});
    t.add("record_pt_session", record_pt_session, {"token", "trainerId", "memberId", "amount", "method", "note"});
    t.add("get_trainer_payouts", get_trainer_payouts, {"token", "from", "to"});
    t.add("get_trainer_ties", get_trainer_ties, {"token", "trainerId", "from", "to"});
}

}  // namespace zarvo
