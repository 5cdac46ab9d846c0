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

// One row of the log. The timeline keeps its rows (`MessageLogRow`); the messages page's list
// is written out as it is read, on views into the statement's row (`MessageLogView`).
template <class Text>
struct BasicMessageLogRow {
    std::int64_t id = 0;
    std::optional<Text> member_id;
    std::optional<Text> member_name;
    std::optional<Text> phone;
    std::optional<Text> template_title;
    Text body;
    std::optional<Text> user_name;  // absent when the user no longer exists
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        return record_form("MessageLogRow", field("id", &BasicMessageLogRow::id),
                           field("memberId", &BasicMessageLogRow::member_id),
                           field("memberName", &BasicMessageLogRow::member_name),
                           field("phone", &BasicMessageLogRow::phone),
                           field("templateTitle", &BasicMessageLogRow::template_title),
                           field("body", &BasicMessageLogRow::body),
                           field("userName", &BasicMessageLogRow::user_name),
                           field("createdAt", &BasicMessageLogRow::created_at));
    }
};
using MessageLogRow = BasicMessageLogRow<std::string>;
using MessageLogView = BasicMessageLogRow<std::string_view>;

// The log's base query; callers append their own conditions, order and limit.
extern const char* const message_log_select;
// The members messaged since the instant ?1, each once.
extern const char* const messaged_since_select;

MessageLogRow map_message_log_row(const Statement& row);
// The same row as views, valid until the statement steps again.
MessageLogView view_message_log_row(const Statement& row);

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

// As `query_message_log_rows`, written straight into a JSON list row by row.
template <class... Values>
Result<JsonArrayText> write_message_log_rows(const Database& db, std::string_view sql, const Values&... values) {
    try {
        Statement statement = db.prepare(sql);
        statement.bind_all(values...);
        JsonArrayWriter list;
        while (statement.step()) list.add(view_message_log_row(statement));
        return std::move(list).finish();
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

}  // namespace zarvo
