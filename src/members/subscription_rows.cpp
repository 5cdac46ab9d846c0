/*
 * Holds the base query for subscription rows; callers append their own WHERE and ORDER BY, as the
 * member timeline does.
 */
#include "members/members.hpp"

namespace zarvo {

// The left joins keep a sale whose member, package or user row is gone, with NULL in the joined
// columns. The text ends after the last join so that a clause can follow, and callers rely on the
// alias s. Two columns are called full_name: index 2 is the member's, index 13 the user's, so
// position tells them apart.
const char* const subscription_row_select =
    "SELECT s.id, s.member_id, m.full_name, s.package_id, p.name, s.offer_id, s.start_date, s.end_date,\n"
    "       s.base_price, s.discount, s.total, s.paid, s.kind, u.full_name, s.created_at, m.phone_number, m.gender,\n"
    "       p.duration_days\n"
    "  FROM subscriptions s\n"
    "  LEFT JOIN members m ON m.id = s.member_id\n"
    "  LEFT JOIN packages p ON p.id = s.package_id\n"
    "  LEFT JOIN users u ON u.id = s.user_id";

}  // namespace zarvo
