/*
 * Writes audit and payment rows through bound statements, with opposite failure rules: a failed
 * audit insert is dropped, while a failed payment insert reaches the caller as DbError.
 */
#include "db/ledger.hpp"

#include "db/database.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"

namespace zarvo {

void write_audit(Database& db, const OptText& user_id, std::string_view action, std::string_view resource_type,
                 const OptText& resource_id, const OptText& details) noexcept {
    try {
        // An empty optional is bound as SQL NULL, so an action without a user or resource id can
        // still be logged.
        db.execute("INSERT INTO audit_logs (user_id, action, resource_type, resource_id, details, timestamp)\n"
                   "         VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                   user_id, action, resource_type, resource_id, details, now_ms());
    } catch (...) {
        // The action itself succeeded; a lost audit row must not undo it.
    }
}

std::string normalize_payment_method(std::string_view method) {
    // The comparison is exact: "card" is kept, but "Card" or an empty string becomes "cash".
    if (method == "card" || method == "wallet" || method == "transfer" || method == "instapay") {
        return std::string(method);
    }
    return "cash";
}

void record_payment(Database& db, const PaymentEntry& payment) {
    // Only zero is skipped; a negative amount is written with its sign.
    if (payment.amount == 0) return;
    // `created_at` is stored as the caller gave it, so an unset one goes in as 0.
    db.execute("INSERT INTO payments (id, member_id, member_name, kind, amount, method, note, ref_id, user_id, "
               "created_at)\n"
               "         VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
               new_id(), payment.member_id, payment.member_name, payment.kind, payment.amount,
               normalize_payment_method(payment.method), payment.note, payment.ref_id, payment.user_id,
               payment.created_at);
}

}  // namespace zarvo
