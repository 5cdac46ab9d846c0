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

// A salary or a per-session rate as stored: below 0 counts as 0, past the money bound is refused
// so that a month's total of them stays far from overflowing.
Result<std::int64_t> stored_pay(std::int64_t amount) {
    if (amount > max_money_amount) return fail(invalid_amount_text());
    return std::max<std::int64_t>(amount, 0);
}

Result<void> set_trainer_pay(AppState& state, const std::string& token, const std::string& trainer_id,
                             std::int64_t commission_pct, std::int64_t pt_rate, std::int64_t salary) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "trainers", "edit")) return *denied;
    auto rate = stored_pay(pt_rate);
    if (!rate) return rate.take_error();
    auto monthly = stored_pay(salary);
    if (!monthly) return monthly.take_error();
    const std::int64_t pct = std::clamp<std::int64_t>(commission_pct, 0, max_commission_pct);

    if (session->database().execute("UPDATE trainers SET commission_pct = ?2, pt_rate = ?3, monthly_salary = ?4 "
                                    "WHERE id = ?1",
                                    trainer_id, pct, *rate, *monthly) == 0) {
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

    // A negative amount is a free session, not money handed back.
    const std::int64_t price = std::max<std::int64_t>(amount, 0);
    const std::int64_t commission = price * pct / 100;
    const std::int64_t recorded_at = now_ms();
    const std::string session_id = new_id();
    const std::string paid_with = method.value_or("cash");

    // A session without its takings would pay the trainer for money the cashbox never saw.
    Transaction transaction(db);
    db.execute("INSERT INTO pt_sessions (id, trainer_id, member_id, amount, commission, method, note, user_id,\n"
               "                         created_at)\n"
               "     VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
               session_id, trainer_id, member_id, price, commission, paid_with, note, session->user_id, recorded_at);
    const OptText member_name = member_id ? OptText(member_full_name(db, *member_id)) : std::nullopt;
    record_payment(db, PaymentEntry{member_id, member_name, "pt", price, paid_with,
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
        // Rates, salaries and session counts are bounded one by one, not their total over a range.
        std::int64_t per_session = 0;
        if (__builtin_mul_overflow(payout.pt_rate, payout.sessions, &per_session) ||
            __builtin_add_overflow(payout.salary, per_session, &payout.total_due) ||
            __builtin_add_overflow(payout.total_due, payout.commission, &payout.total_due)) {
            return fail(invalid_amount_text());
        }
    }
    return payouts;
}

}  // namespace

void register_trainer_pay_commands(CommandTable& t) {
    t.add("set_trainer_pay", set_trainer_pay, {"token", "trainerId", "commissionPct", "ptRate", "salary"});
    t.add("record_pt_session", record_pt_session, {"token", "trainerId", "memberId", "amount", "method", "note"});
    t.add("get_trainer_payouts", get_trainer_payouts, {"token", "from", "to"});
}

}  // namespace zarvo
