// The one-time copy of older databases' subscription and sale data into the
// subscription history and the payment ledger.
#pragma once

namespace zarvo {

class Database;

// Gives every member without a subscription row one built from the member's own columns,
// every member without a payment row their paid amount as a payment, every completed
// order without a payment its "pos" payment, and fills missing order subtotals; then
// sets the flag `finance_backfill_v1`. Does nothing once the flag exists. Throws DbError.
void backfill_finance_v1(Database& db);

}  // namespace zarvo
