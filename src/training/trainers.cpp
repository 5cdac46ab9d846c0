// The club's trainers: adding, changing, removing and listing them.
#include "training/trainers.hpp"

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"
#include "training/training.hpp"

namespace zarvo {

// Four commands keep the trainers table, and each turns the token into a session first, returning
// that error at once if there is none. The three that write then ask for their own "trainers"
// permission before they touch the database, and write an audit row after the change. Update and
// delete learn from a row count of 0 that the id is unknown and answer with this text, which is
// picked at each call so it follows the interface language. The registration at the end ties
// command names to the handlers.
std::string trainer_not_found_text() { return pick_text("المدرب مش موجود", "Trainer not found"); }

namespace {

// The id comes from the caller and is stored as sent; none is made here.
Result<void> add_trainer(AppState& state, const std::string& token, const Trainer& trainer) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "trainers", "create")) return *denied;
    Database& db = session->database();

    // The caller's createdAt is never trusted: the row is dated by this clock.
    db.execute("INSERT INTO trainers (id, full_name, specialty, phone, bio, active, created_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
               trainer.id, trainer.full_name, trainer.specialty, fold_optional_digits(trainer.phone), trainer.bio,
               trainer.active, now_ms());
    write_audit(db, session->user_id, "create_trainer", "trainers", trainer.id, trainer.full_name);
    return done;
}

// The request must carry the whole record: all five columns are overwritten, so a phone or bio
// left out replaces the stored one instead of keeping it. created_at is not in the SET list, so
// the first date survives whatever the caller sends.
Result<void> update_trainer(AppState& state, const std::string& token, const Trainer& trainer) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "trainers", "edit")) return *denied;
    Database& db = session->database();

    const std::int64_t changed = db.execute(
        "UPDATE trainers SET full_name = ?1, specialty = ?2, phone = ?3, bio = ?4, active = ?5 WHERE id = ?6",
        trainer.full_name, trainer.specialty, fold_optional_digits(trainer.phone), trainer.bio, trainer.active,
        trainer.id);
    // Returning here, before the audit call, keeps the log free of edits to trainers that do not
    // exist.
    if (changed == 0) return fail(trainer_not_found_text());
    write_audit(db, session->user_id, "update_trainer", "trainers", trainer.id, trainer.full_name);
    return done;
}

Result<void> delete_trainer(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "trainers", "delete")) return *denied;
    Database& db = session->database();

    // The trainer's appointments and plans stay, without a trainer; the keys of the schema see to that.
    if (db.execute("DELETE FROM trainers WHERE id = ?1", id) == 0) return fail(trainer_not_found_text());
    // The row is gone by now and its name was never read, so the entry carries the id and no
    // details.
    write_audit(db, session->user_id, "delete_trainer", "trainers", id, std::nullopt);
    return done;
}

// Open to every signed-in user: the appointments and class pages fill their trainer choices from it.
Result<std::vector<Trainer>> get_trainers(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();

    // Active is 1 or 0 in the list's order: DESC puts the 1s first, then names run alphabetically
    // within each group.
    return query_rows(session->database(),
                      "SELECT id, full_name, specialty, phone, bio, active, created_at FROM trainers "
                      "ORDER BY active DESC, full_name",
                      [](const Statement& row) {
                          // Trainer is filled by position, so the SELECT list, these column
                          // numbers and the order of the struct's fields must change together.
                          // Column 5 is active and 6 is created_at.
                          return Trainer{column_text(row, 0),          column_text(row, 1),
                                         column_optional_text(row, 2), column_optional_text(row, 3),
                                         column_optional_text(row, 4), column_int(row, 5),
                                         column_int(row, 6)};
                      });
}

}  // namespace

void register_trainer_commands(CommandTable& t) {
    // The names stand in the order of the handler's parameters after state, so a new parameter
    // needs its name at the same place.
    t.add("add_trainer", add_trainer, {"token", "trainer"});
    t.add("update_trainer", update_trainer, {"token", "trainer"});
    t.add("delete_trainer", delete_trainer, {"token", "id"});
    t.add("get_trainers", get_trainers, {"token"});
}

}  // namespace zarvo
