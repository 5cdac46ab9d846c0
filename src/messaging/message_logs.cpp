/*
 * Holds the send log's two queries and the two mappers that turn a row of the base query into a
 * record. One mapper copies the text for lists that are kept; the other hands out views for rows
 * written to JSON before the statement steps on. The mappers read by position, so the select list
 * and both of them have to change together.
 */
#include "messaging/message_logs.hpp"

#include "members/row_columns.hpp"

namespace zarvo {

// The column order is what the mappers index: l.id is 0, u.full_name is 6 and l.created_at is 7.
// Callers' clauses use the alias l. The left join keeps a message whose user no longer exists.
const char* const message_log_select =
    "SELECT l.id, l.member_id, l.member_name, l.phone, l.template_title, l.body, u.full_name, l.created_at "
    "FROM message_logs l LEFT JOIN users u ON u.id = l.user_id";

// The index is named as the planner would rather walk the whole member index than today's
// few rows.
const char* const messaged_since_select =
    "SELECT DISTINCT member_id FROM message_logs INDEXED BY idx_message_logs_created "
    "WHERE created_at >= ?1 AND member_id IS NOT NULL";

// Copies the text, so the record may outlive the statement. A column of the wrong type throws
// DbError, which ends the whole list in query_message_log_rows.
MessageLogRow map_message_log_row(const Statement& row) {
    MessageLogRow message;
    message.id = column_int(row, 0);
    message.member_id = column_optional_text(row, 1);
    message.member_name = column_optional_text(row, 2);
    message.phone = column_optional_text(row, 3);
    message.template_title = column_optional_text(row, 4);
    // The body is required: NULL throws here, while the other text columns may be absent.
    message.body = column_text(row, 5);
    message.user_name = column_optional_text(row, 6);
    message.created_at = column_int(row, 7);
    return message;
}

// Must read the same positions as map_message_log_row. The views point into the statement's row,
// so the record has to be used up before the next step, as write_message_log_rows does.
MessageLogView view_message_log_row(const Statement& row) {
    // Fixes the text type to string_view, so that no optional column is copied by mistake.
    const auto optional = [&](int column) { return column_optional_as<std::string_view>(row, column); };
    MessageLogView message;
    message.id = column_int(row, 0);
    message.member_id = optional(1);
    message.member_name = optional(2);
    message.phone = optional(3);
    message.template_title = optional(4);
    message.body = column_text_view(row, 5);
    message.user_name = optional(6);
    message.created_at = column_int(row, 7);
    return message;
}

}  // namespace zarvo
