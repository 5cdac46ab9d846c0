#include "finance/payments.hpp"


namespace zarvo {

const char* const payment_row_select =
    "SELECT p.id, p.member_id, COALESCE(m.full_name, p.member_name), p.kind, p.amount, p.method, p.note,\n"
    "        p.ref_id, p.user_id, u.full_name, p.created_at\n"
    "     FROM payments p\n"
    "     LEFT JOIN members m ON m.id = p.member_id\n"
    "     LEFT JOIN users u ON u.id = p.user_id";

PaymentRow map_payment_row(const Statement& row) {
    PaymentRow payment;
    payment.id = column_text(row, 0);
    payment.member_id = column_optional_text(row, 1);
    payment.member_name = column_optional_text(row, 2);
    payment.kind = column_text(row, 3);
    payment.amount = column_int(row, 4);
    payment.method = column_text(row, 5);
    payment.note = column_optional_text(row, 6);
    payment.ref_id = column_optional_text(row, 7);
    payment.user_id = column_optional_text(row, 8);
    payment.user_name = column_optional_text(row, 9);
    payment.created_at = column_int(row, 10);
    return payment;
}

}  // namespace zarvo
