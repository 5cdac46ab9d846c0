// Money put into the cashbox that belongs to no membership, and taking it out again.
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "finance/commands.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// The only kinds the cashbox writes; anything else typed at the desk is "other".
std::string cashbox_kind(const std::string& kind) {
    if (kind == "day_pass" || kind == "pt_session") return kind;
    return "other";
}

Result<void> add_income(AppState& state, const std::string& token, const std::string& kind, std::int64_t amount,
                        const std::optional<std::string>& method, const std::optional<std::string>& note,
                        const std::optional<std::string>& customer_name) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "cashbox", "create")) return *denied;
    if (amount <= 0 || !money_in_range(amount)) return fail(invalid_amount_text());
    Database& db = session->database();

    const std::string stored_kind = cashbox_kind(kind);
    // The typed name is kept exactly: an empty name stays empty, it does not become NULL.
    record_payment(db, PaymentEntry{std::nullopt, customer_name, stored_kind, amount, method.value_or("cash"), note,
                                    std::nullopt, session->user_id, now_ms()});
    write_audit(db, session->user_id, "add_income", "cashbox", std::nullopt,
                stored_kind + " " + std::to_string(amount));
    return done;
}

Result<void> delete_payment(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "cashbox", "view_all")) return *denied;
    Database& db = session->database();

    // A day pass's payment carries the pass as its reference and goes only with the pass:
    // deleting it here would leave a sold pass without its money.
    const std::int64_t deleted = db.execute(
        "DELETE FROM payments WHERE id = ?1 AND kind IN ('day_pass', 'pt_session', 'other') AND ref_id IS NULL", id);
    if (deleted == 0) {
        return fail(pick_text("لا يمكن حذف هذه الحركة (استخدم الاسترجاع أو تعديل العضو)",
                              "This transaction can't be deleted (use a refund or edit the member)"));
    }
    write_audit(db, session->user_id, "delete_payment", "cashbox", id, std::nullopt);
    return done;
}

}  // namespace

void register_income_commands(CommandTable& t) {
    t.add("add_income", add_income, {"token", "kind", "amount", "method", "note", "customerName"});
    t.add("delete_payment", delete_payment, {"token", "id"});
}

}  // namespace zarvo
