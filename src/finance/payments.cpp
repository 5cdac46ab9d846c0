/*
 * Holds the payment query, in which a member's current name wins over the name stored with the
 * payment.
 */
#include "finance/payments.hpp"

namespace zarvo {

const char* const payment_row_select =
    "SELECT p.id, p.member_id, COALESCE(m.full_name, p.member_name), p.kind, p.amount, p.method, p.note,\n"
    "        p.ref_id, p.user_id, u.full_name, p.created_at\n"
    "     FROM payments p\n"
    "     LEFT JOIN members m ON m.id = p.member_id\n"
    "     LEFT JOIN users u ON u.id = p.user_id";

}  // namespace zarvo
