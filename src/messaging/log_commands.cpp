// The send log: what the messaging screens record after a chat was opened or a message sent,
// the log itself newest first, and the members already messaged since the client's midnight.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "finance/cash_report.hpp"
#include "messaging/message_logs.hpp"
#include "messaging/messaging.hpp"
#include "system/amounts.hpp"
#include "system/dates.hpp"

namespace zarvo {

namespace {

struct LogEntry {
    std::optional<std::string> member_id;
    std::optional<std::string> member_name;
    std::optional<std::string> phone;
    std::optional<std::string> template_title;  // none for a free or generated text
    std::string body;

    static constexpr auto json_form() {
        return record_form("LogEntry", field("memberId", &LogEntry::member_id),
                           field("memberName", &LogEntry::member_name), field("phone", &LogEntry::phone),
                           field("templateTitle", &LogEntry::template_title), field("body", &LogEntry::body));
    }
};

constexpr std::int64_t default_log_limit = 300;

// The caller's gender when it limits what they see; only the two known values count, as
// everywhere else a scope is applied.
std::optional<std::string> scoped_gender(const SessionContext& session) {
    if (session.gender_scope == "male" || session.gender_scope == "female") return session.gender_scope;
    return std::nullopt;
}

// A batch is the page's one send: logging half of it would make today's list offer the rest
// of the batch as already messaged, or not, at random. So every entry or none.
Result<void> log_messages(AppState& state, const std::string& token, const std::vector<LogEntry>& entries) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "messages", "create")) return *denied;
    if (entries.empty()) return done;
    Database& db = session->database();

    const std::int64_t logged_at = now_ms();
    Transaction transaction(db);
    Statement insert = db.prepare(
        "INSERT INTO message_logs (member_id, member_name, phone, template_title, body, user_id, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    for (const LogEntry& entry : entries) {
        insert.reset();
        insert.bind_all(entry.member_id, entry.member_name, entry.phone, entry.template_title, entry.body,
                        session->user_id, logged_at);
        insert.run();
    }
    transaction.commit();
    return done;
}

// Staff limited to one gender see the messages of that gender's current members only: a
// message body names the member and often their subscription, which the scope keeps from them.
Result<JsonArrayText> get_message_logs(AppState& state, const std::string& token,
                                                    const std::optional<std::int64_t>& limit) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "messages", "view")) return *denied;
    const Database& db = session->database();

    // A negative limit lists every row: SQLite's own rule, kept as the page may rely on it.
    const std::int64_t rows = limit.value_or(default_log_limit);
    if (const auto gender = scoped_gender(*session)) {
        return write_message_log_rows(db,
                                      std::string(message_log_select) +
                                          " WHERE EXISTS (SELECT 1 FROM members m WHERE m.id = l.member_id"
                                          " AND m.gender = ?2) ORDER BY l.created_at DESC LIMIT ?1",
                                      rows, *gender);
    }
    return write_message_log_rows(db, std::string(message_log_select) + " ORDER BY l.created_at DESC LIMIT ?1", rows);
}

Result<std::vector<std::string>> get_messaged_today(AppState& state, const std::string& token,
                                                    std::int64_t tz_offset) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "messages", "view")) return *denied;
    if (auto refused = check_tz_offset(tz_offset)) return *refused;

    const std::int64_t midnight = local_day_start(local_day_number(now_ms(), tz_offset), tz_offset);
    try {
        Statement statement = session->database().prepare(messaged_since_select);
        statement.bind_all(midnight);
        std::vector<std::string> member_ids;
        while (statement.step()) member_ids.push_back(statement.text(0));
        return member_ids;
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

}  // namespace

void register_message_log_commands(CommandTable& t) {
    t.add("log_messages", log_messages, {"token", "entries"});
    t.add("get_message_logs", get_message_logs, {"token", "limit"});
    t.add("get_messaged_today", get_messaged_today, {"token", "tzOffset"});
}

}  // namespace zarvo
