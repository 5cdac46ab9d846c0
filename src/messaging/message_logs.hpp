// The send log of messages to members, as the messaging screens and a member's timeline read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/json_codec.hpp"
#include "db/database.hpp"
#include "system/result.hpp"

namespace zarvo {

struct MessageLogRow {
    std::int64_t id = 0;
    std::optional<std::string> member_id;
    std::optional<std::string> member_name;
    std::optional<std::string> phone;
    std::optional<std::string> template_title;
    std::string body;
    std::optional<std::string> user_name;  // absent when the user no longer exists
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        return record_form("MessageLogRow", field("id", &MessageLogRow::id),
                           field("memberId", &MessageLogRow::member_id),
                           field("memberName", &MessageLogRow::member_name), field("phone", &MessageLogRow::phone),
                           field("templateTitle", &MessageLogRow::template_title),
                           field("body", &MessageLogRow::body), field("userName", &MessageLogRow::user_name),
                           field("createdAt", &MessageLogRow::created_at));
    }
};

// The log's base query; callers append their own conditions, order and limit.
extern const char* const message_log_select;

MessageLogRow map_message_log_row(const Statement& row);

// Runs the caller's statement (the base query and its own clause) with the values bound as
// ?1, ?2 …; any failure gives the database's text and no partial list.
template <class... Values>
Result<std::vector<MessageLogRow>> query_message_log_rows(const Database& db, std::string_view sql,
                                                          const Values&... values) {
    try {
        Statement statement = db.prepare(sql);
        statement.bind_all(values...);
        std::vector<MessageLogRow> rows;
        while (statement.step()) rows.push_back(map_message_log_row(statement));
        return rows;
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

}  // namespace zarvo
