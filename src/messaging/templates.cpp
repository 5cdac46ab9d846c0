// Message templates: the shipped ones written at start-up and translated with the language,
// and the commands that list, save and delete templates.
#include "messaging/templates.hpp"

#include <optional>
#include <vector>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/query.hpp"
#include "members/row_columns.hpp"
#include "messaging/messaging.hpp"
#include "messaging/template_catalogue.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

// A version's templates and its flag land together: a start that fails half-way leaves
// neither, and the next start writes the whole version again instead of doubling half of it.
void seed_version(Database& db, const TemplateSeedVersion& version) {
    // Only the row's presence counts: a flag emptied by hand still means "already written".
    if (get_setting(db, version.flag)) return;

    const bool english = ui_english;
    const std::int64_t base = now_ms() + version.created_at_offset_ms;
    std::optional<Transaction> transaction;
    if (!db.in_transaction()) transaction.emplace(db);
    Statement insert = db.prepare(
        "INSERT INTO message_templates (id, category, title, body, is_system, created_at) "
        "VALUES (?1, ?2, ?3, ?4, 1, ?5)");
    std::int64_t index = 0;
    for (const SystemTemplate& entry : version.templates) {
        insert.reset();
        insert.bind_all(new_id(), entry.category, entry.title(english), entry.body(english), base + index);
        insert.run();
        ++index;
    }
    set_setting(db, version.flag, "1");
    if (transaction) transaction->commit();
}

std::string template_not_found_text() { return pick_text("القالب ده مش موجود", "Template not found"); }

Result<std::vector<Template>> get_templates(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "messages", "view")) return *denied;

    return query_rows(session->database(),
                      "SELECT id, category, title, body, is_system, created_at FROM message_templates "
                      "ORDER BY category, created_at",
                      [](const Statement& row) {
                          return Template{column_text(row, 0),     column_text(row, 1),
                                          column_text(row, 2),     column_text(row, 3),
                                          column_int(row, 4) == 1, column_int(row, 5)};
                      });
}

Result<std::string> save_template(AppState& state, const std::string& token, const Template& input) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // A blank form is answered as such whoever sends it, before any question of rights.
    const std::string title = trim_copy(input.title);
    if (title.empty() || trim_unicode(input.body).empty()) {
        return fail(pick_text("العنوان والنص مطلوبان", "Title and text are required"));
    }
    Database& db = session->database();

    const bool exists = query_i64(db, "SELECT COUNT(*) FROM message_templates WHERE id = ?1", input.id) >= 1;
    if (!exists) {
        if (auto denied = require_any_permission(*session, {{"messages", "edit"}, {"messages", "create"}})) {
            return *denied;
        }
        // The page may choose the id itself; an unknown one is taken as it comes.
        const std::string id = input.id.empty() ? new_id() : input.id;
        // The body keeps its blank lines and indentation: they are part of the message.
        db.execute("INSERT INTO message_templates (id, category, title, body, is_system, created_at) "
                   "VALUES (?1, ?2, ?3, ?4, 0, ?5)",
                   id, input.category, title, input.body, now_ms());
        return id;
    }

    if (auto denied = require_permission(*session, "messages", "edit")) return *denied;
    // An edited shipped template stays shipped and keeps its place in its category.
    db.execute("UPDATE message_templates SET category = ?1, title = ?2, body = ?3 WHERE id = ?4", input.category,
               title, input.body, input.id);
    return input.id;
}

Result<void> delete_template(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "messages", "delete")) return *denied;

    // A deleted shipped template stays deleted: its seed flag remains, so no start writes it again.
    if (session->database().execute("DELETE FROM message_templates WHERE id = ?1", id) == 0) {
        return fail(template_not_found_text());
    }
    return done;
}

}  // namespace

void seed_message_templates(Database& db) {
    // Newest version first; the time offsets, not the order of writing, place each version's
    // templates after the earlier ones.
    const auto versions = template_seed_versions();
    for (auto version = versions.rbegin(); version != versions.rend(); ++version) seed_version(db, *version);
}

std::int64_t relocalize_system_templates(Database& db, bool to_english) {
    // A row is converted only while its title and body are still exactly a shipped text of the
    // other language: whatever a user edited, and every template of the club's own, stays.
    Statement update = db.prepare(
        "UPDATE message_templates SET title = ?1, body = ?2 WHERE is_system = 1 AND title = ?3 AND body = ?4");
    std::int64_t changed = 0;
    for (const SystemTemplate& entry : system_templates()) {
        update.reset();
        update.bind_all(entry.title(to_english), entry.body(to_english), entry.title(!to_english),
                        entry.body(!to_english));
        update.run();
        changed += db.changes();
    }
    return changed;
}

void register_template_commands(CommandTable& t) {
    t.add("get_templates", get_templates, {"token"});
    t.add("save_template", save_template, {"token", "template"});
    t.add("delete_template", delete_template, {"token", "id"});
}

}  // namespace zarvo
