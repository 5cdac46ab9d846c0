#include "members/members.hpp"
#include "members/row_columns.hpp"

namespace zarvo {

const char* const subscription_row_select =
    "SELECT s.id, s.member_id, m.full_name, s.package_id, p.name, s.offer_id, s.start_date, s.end_date,\n"
    "       s.base_price, s.discount, s.total, s.paid, s.kind, u.full_name, s.created_at, m.phone_number, m.gender,\n"
    "       p.duration_days\n"
    "  FROM subscriptions s\n"
    "  LEFT JOIN members m ON m.id = s.member_id\n"
    "  LEFT JOIN packages p ON p.id = s.package_id\n"
    "  LEFT JOIN users u ON u.id = s.user_id";

SubscriptionRow map_subscription_row(const Statement& row) {
    SubscriptionRow subscription;
    subscription.id = column_text(row, 0);
    subscription.member_id = column_text(row, 1);
    subscription.member_name = column_optional_text(row, 2);
    subscription.package_id = column_optional_text(row, 3);
    subscription.package_name = column_optional_text(row, 4);
    subscription.offer_id = column_optional_text(row, 5);
    subscription.start_date = column_text(row, 6);
    subscription.end_date = column_text(row, 7);
    subscription.base_price = column_int(row, 8);
    subscription.discount = column_int(row, 9);
    subscription.total = column_int(row, 10);
    subscription.paid = column_int(row, 11);
    subscription.kind = column_text(row, 12);
    subscription.user_name = column_optional_text(row, 13);
    subscription.created_at = column_int(row, 14);
    subscription.member_phone = column_optional_text(row, 15);
    subscription.member_gender = column_optional_text(row, 16);
    subscription.package_days = column_optional_int(row, 17);
    return subscription;
}

}  // namespace zarvo
