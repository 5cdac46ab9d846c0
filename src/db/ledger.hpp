// The two records the whole system writes: the activity (audit) log and the payment ledger.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

class Database;

using OptText = std::optional<std::string>;

// Appends one audit row stamped with the current time. Never fails the caller:
// any failure (an unknown user id included) is swallowed.
void write_audit(Database& db, const OptText& user_id, std::string_view action, std::string_view resource_type,
                 const OptText& resource_id, const OptText& details) noexcept;

struct PaymentEntry {
    OptText member_id;
    OptText member_name;
    std::string kind;
    std::int64_t amount = 0;
    std::string method;
    OptText note;
    OptText ref_id;
    OptText user_id;
    std::int64_t created_at = 0;
};

// The one writer of `payments`. An amount of 0 writes nothing; a method other than
// "card", "wallet", "transfer" or "instapay" is stored as "cash". Throws DbError.
void record_payment(Database& db, const PaymentEntry& payment);

// The stored form of a payment method.
std::string normalize_payment_method(std::string_view method);

}  // namespace zarvo
