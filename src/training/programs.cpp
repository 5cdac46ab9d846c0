// Members' multi-week programs and templates, with their progress ticked off cell by cell.
#include <algorithm>
#include <array>
#include <limits>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"
#include "training/program_data.hpp"
#include "training/training.hpp"

namespace zarvo {
namespace {

// What save_program takes in. Status has no place here: an insert always writes 'active' and an
// update leaves the stored status alone. Title and weeks are raw until save_program trims the one
// and clamps the other.
struct ProgramInput {
    std::optional<std::string> id;
    std::optional<std::string> member_id;
    std::string title;
    std::optional<std::string> goal;
    std::optional<std::string> level;
    std::int64_t weeks = 0;
    std::optional<std::string> start_date;
    bool is_template = false;
    std::string data;
    std::optional<std::string> notes;
    std::optional<std::string> trainer_id;

    static constexpr auto json_form() {
        return record_form("ProgramInput", field("id", &ProgramInput::id), field("memberId", &ProgramInput::member_id),
                           field("title", &ProgramInput::title), field("goal", &ProgramInput::goal),
                           field("level", &ProgramInput::level), field("weeks", &ProgramInput::weeks),
                           field("startDate", &ProgramInput::start_date),
                           field_or_default("isTemplate", &ProgramInput::is_template),
                           field("data", &ProgramInput::data), field("notes", &ProgramInput::notes),
                           field("trainerId", &ProgramInput::trainer_id));
    }
};

// One ticked cell of a program. Weeks count from 1 while day and ex count from 0, as
// cell_in_program enforces, so the first cell is week 1, day 0, ex 0. get_program fills this
// struct by position, so the order of the fields has to match the columns of its query.
struct ProgramCheck {
    std::int64_t week = 0;
    std::int64_t day = 0;
    std::int64_t ex = 0;
    std::optional<double> weight;
    std::optional<std::string> reps;
    std::optional<std::string> note;
    std::int64_t done_at = 0;

    static constexpr auto json_form() {
        return record_form("ProgramCheck", field("week", &ProgramCheck::week), field("day", &ProgramCheck::day),
                           field("ex", &ProgramCheck::ex), field("weight", &ProgramCheck::weight),
                           field("reps", &ProgramCheck::reps), field("note", &ProgramCheck::note),
                           field("doneAt", &ProgramCheck::done_at));
    }
};

// What a program's list row and its full record both begin with, in the same columns of their
// statements and the same keys of their records.
struct ProgramHead {
    std::string id;
    std::optional<std::string> member_id;
    std::optional<std::string> member_name;
    std::optional<std::string> member_phone;
    std::string title;
    std::optional<std::string> goal;
    std::optional<std::string> level;
    std::int64_t weeks = 0;
    std::optional<std::string> start_date;
    std::string status;
    bool is_template = false;

    // The record's form: these keys first, then the record's own.
    template <class... Own>
    static constexpr auto form_with(const char* name, Own... own) {
        // The shared keys point at ProgramHead's members and the derived record's own keys are
        // appended after them, so a key added here shows up in both the summary and the detail.
        return record_form(name, field("id", &ProgramHead::id), field("memberId", &ProgramHead::member_id),
                           field("memberName", &ProgramHead::member_name),
                           field("memberPhone", &ProgramHead::member_phone), field("title", &ProgramHead::title),
                           field("goal", &ProgramHead::goal), field("level", &ProgramHead::level),
                           field("weeks", &ProgramHead::weeks), field("startDate", &ProgramHead::start_date),
                           field("status", &ProgramHead::status), field("isTemplate", &ProgramHead::is_template),
                           own...);
    }
};

struct ProgramSummary : ProgramHead {
    // Worked out for each row and not stored: weeks times the exercises in one week. With 8 weeks
    // and days holding 5, 0 and 4 exercises this is 8 * 9 = 72.
    std::int64_t total_items = 0;
    std::int64_t done_items = 0;
    // Absent while the program has no ticks, because MAX over no rows is NULL.
    std::optional<std::int64_t> last_done_at;
    std::int64_t updated_at = 0;

    static constexpr auto json_form() {
        return form_with("ProgramSummary", field("totalItems", &ProgramSummary::total_items),
                         field("doneItems", &ProgramSummary::done_items),
                         field("lastDoneAt", &ProgramSummary::last_done_at),
                         field("updatedAt", &ProgramSummary::updated_at));
    }
};

// The full record, built from two queries: the program's own row first, then its ticks into
// checks. data goes out as the stored text, not as a parsed object.
struct ProgramDetail : ProgramHead {
    std::string data;
    std::optional<std::string> notes;
    std::optional<std::string> trainer_id;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    std::vector<ProgramCheck> checks;

    static constexpr auto json_form() {
        return form_with("ProgramDetail", field("data", &ProgramDetail::data), field("notes", &ProgramDetail::notes),
                         field("trainerId", &ProgramDetail::trainer_id),
                         field("createdAt", &ProgramDetail::created_at),
                         field("updatedAt", &ProgramDetail::updated_at), field("checks", &ProgramDetail::checks));
    }
};

// Upper end of the clamp in save_program; a larger number of weeks is lowered to this and not
// refused.
constexpr std::int64_t max_program_weeks = 52;
// Caps only the listing that names no member; one member's programs are listed without a limit.
constexpr std::int64_t max_listed_programs = 500;
// This limit and the next count characters, not bytes, and a longer text is cut without an error.
constexpr std::size_t max_reps_characters = 40;
constexpr std::size_t max_note_characters = 200;
// The whole set that set_program_status accepts. The insert in save_program writes 'active' as a
// literal, so renaming that entry means changing the statement too.
constexpr std::array<std::string_view, 4> program_statuses{"active", "paused", "completed", "archived"};

std::string invalid_program_data_text() {
    return pick_text("بيانات البرنامج غير صالحة", "Invalid program data");
}

// Columns 0 to 10 of a program statement, in the order of ProgramHead.
void read_program_head(const Statement& row, ProgramHead& program) {
    // Both callers select these eleven columns first and put their own from column 11 on, so
    // adding one here shifts every later index in get_program and get_programs. Name and phone
    // come from a LEFT JOIN and are null when no member matches.
    program.id = column_text(row, 0);
    program.member_id = column_optional_text(row, 1);
    program.member_name = column_optional_text(row, 2);
    program.member_phone = column_optional_text(row, 3);
    program.title = column_text(row, 4);
    program.goal = column_optional_text(row, 5);
    program.level = column_optional_text(row, 6);
    program.weeks = column_int(row, 7);
    program.start_date = column_optional_text(row, 8);
    program.status = column_text(row, 9);
    // Only an integer 1 is a template: anything else a damaged row holds reads as a member's program.
    program.is_template = row.column_type(10) == 1 /* SQLITE_INTEGER */ && row.int64(10) == 1;
}

// The first `limit` characters of a text, never stopping inside one; absent stays absent.
std::optional<std::string> first_characters(const std::optional<std::string>& text, std::size_t limit) {
    if (!text) return std::nullopt;
    // With a limit of 40, a text of 45 characters keeps its first 40 and a shorter one is kept
    // whole.
    return std::string(first_code_points(*text, limit));
}

// The member a stored program belongs to (none for a template or an unassigned program).
struct ProgramOwner {
    // Two levels of absence meet here: an empty optional<ProgramOwner> means there is no such
    // program, while an owner with an empty member_id means the program exists but belongs to
    // nobody. Merging the two would make a template look like a missing program.
    std::optional<std::string> member_id;
};

// Nothing for an id that names no program. A failed read is thrown, so it reaches the caller as
// the database's text and is never taken for a missing program.
std::optional<ProgramOwner> find_program_owner(const Database& db, const std::string& id) {
    Statement row = db.prepare("SELECT member_id FROM member_programs WHERE id = ?1");
    row.bind_all(id);
    if (!row.step()) return std::nullopt;
    return ProgramOwner{column_optional_text(row, 0)};
}

// A program with no member passes for any caller, so the permission check made earlier is all that
// guards templates and unassigned programs.
Result<void> ensure_owner_visible(const SessionContext& session, const ProgramOwner& owner) {
    if (!owner.member_id) return done;
    return ensure_member_visible(session, *owner.member_id);
}

// A command that changes a program needs it to exist and its member to be the caller's to see.
Result<void> ensure_program_changeable(const SessionContext& session, const std::string& id) {
    // This covers existence and visibility only; each command checks its own permission before
    // calling it. A missing id is answered before any question of visibility comes up.
    const std::optional<ProgramOwner> owner = find_program_owner(session.database(), id);
    if (!owner) return fail(program_not_found_text());
    return ensure_owner_visible(session, *owner);
}

// Ticks that no longer fit the saved shape go: weeks past the end, days past the last, and on
// each day the exercises past its last.
void trim_checks_to_shape(Database& db, const std::string& id, std::int64_t weeks,
                          const std::vector<std::int64_t>& exercises_by_day) {
    const auto day_count = static_cast<std::int64_t>(exercises_by_day.size());
    // Weeks start at 1 and days at 0, hence > for one and >= for the other. Saving 4 weeks of 3
    // days drops ticks from week 5 on and from day 3 on. An empty "days" array gives a day_count
    // of 0, which drops every tick of the program.
    db.execute("DELETE FROM program_checks WHERE program_id = ?1 AND (week > ?2 OR day >= ?3)", id, weeks, day_count);
    // Prepared once: a document may list many thousands of days.
    Statement past_last_exercise =
        db.prepare("DELETE FROM program_checks WHERE program_id = ?1 AND day = ?2 AND ex >= ?3");
    // Ticks are matched by position, not by exercise: a day cut from 5 exercises to 3 loses ex 3
    // and 4, and a day with none loses all its ticks. An exercise moved within a day does not take
    // its tick along.
    for (std::int64_t day = 0; day < day_count; ++day) {
        past_last_exercise.bind_all(id, day, exercises_by_day[static_cast<std::size_t>(day)]);
        past_last_exercise.run();
        // SQLite refuses new bindings on a statement that has been stepped until it is reset, so
        // the next day's values depend on this.
        past_last_exercise.reset();
    }
}

// Creates or replaces a program and returns its id. All checks come before the first write, so a
// refused save changes nothing.
Result<std::string> save_program(AppState& state, const std::string& token, const ProgramInput& program) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    Database& db = session->database();

    std::optional<ProgramOwner> stored;
    // Looked up before the permission check because the result picks the permission: an id that
    // finds a program needs "edit", while a missing or unknown id needs "create".
    if (program.id) stored = find_program_owner(db, *program.id);
    if (auto denied = require_permission(*session, "workouts", stored ? "edit" : "create")) return *denied;

    // The trimmed title is what gets checked, stored and audited, so a title made only of spaces
    // is refused.
    const std::string title(trim_unicode(program.title));
    if (title.empty()) return fail(pick_text("اكتب اسم البرنامج", "Enter the program name"));
    // The screens and the tick checks read the week pattern, so a document without one is refused
    // here rather than shown as an empty program.
    std::optional<std::vector<std::int64_t>> exercises_by_day;
    // The size is tested first, so an oversized text is never parsed. Exactly 400,000 bytes still
    // passes. Too large, not JSON and no "days" array all leave the optional empty and end in the
    // same message.
    if (program.data.size() <= max_program_data_bytes) exercises_by_day = exercise_counts_by_day(program.data);
    if (!exercises_by_day) return fail(invalid_program_data_text());

    // This is the member the program is about to be given to; the stored owner is checked
    // separately below.
    if (program.member_id) {
        if (auto visible = ensure_member_visible(*session, *program.member_id); !visible) return visible.take_error();
    }
    // Moving a program away from a member of the other gender is changing that member's program.
    if (stored) {
        if (auto visible = ensure_owner_visible(*session, *stored); !visible) return visible.take_error();
    }

    // 0 or a negative number becomes 1 and 80 becomes 52. The clamped value is both stored and
    // used for trimming, so the ticks are cut against the weeks that are really saved.
    const std::int64_t weeks = std::clamp<std::int64_t>(program.weeks, 1, max_program_weeks);
    const std::int64_t now = now_ms();
    std::string id;
    const char* action = nullptr;
    if (stored) {
        // stored is filled only when program.id is present, so the dereference always has a value.
        id = *program.id;
        action = "update_program";
        // The new shape and the removal of ticks that no longer fit it are committed together;
        // otherwise a failure between them could leave ticks outside the pattern, which the
        // progress figures would still count.
        Transaction transaction(db);
        // A full replacement: an optional field absent from the input is written as null and does
        // not keep its old value. Status, created_by and created_at are not in the statement and
        // stay as they were.
        db.execute(
            "UPDATE member_programs SET member_id = ?1, title = ?2, goal = ?3, level = ?4, weeks = ?5, "
            "start_date = ?6, is_template = ?7, data = ?8, notes = ?9, trainer_id = ?10, updated_at = ?11 "
            "WHERE id = ?12",
            program.member_id, title, program.goal, program.level, weeks, program.start_date, program.is_template,
            program.data, program.notes, program.trainer_id, now, id);
        trim_checks_to_shape(db, id, weeks, *exercises_by_day);
        transaction.commit();
    } else {
        // An id that names no program is not reused: new programs always get a fresh one.
        id = new_id();
        action = "create_program";
        // A new program has no ticks to trim, so this single statement needs no transaction. ?13
        // is used twice, which makes created_at and updated_at equal at the start.
        db.execute(
            "INSERT INTO member_programs (id, member_id, title, goal, level, weeks, start_date, status, is_template, "
            "data, notes, trainer_id, created_by, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'active', ?8, ?9, ?10, ?11, ?12, ?13, ?13)",
            id, program.member_id, title, program.goal, program.level, weeks, program.start_date, program.is_template,
            program.data, program.notes, program.trainer_id, session->user_id, now);
    }
    write_audit(db, session->user_id, action, "workouts", id, title);
    return id;
}

// The owner is known only once the row is read, so visibility is checked after the read, and
// nothing from the row is returned until that check has passed.
Result<ProgramDetail> get_program(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"workouts", "view"}, {"members", "view"}})) return *denied;
    const Database& db = session->database();

    ProgramDetail program;
    {
        // The LEFT JOIN keeps templates and unassigned programs, which an inner join would drop
        // and so report as not found. The inner block ends this statement before the ticks are
        // queried.
        Statement row = db.prepare(
            "SELECT p.id, p.member_id, m.full_name, m.phone_number, p.title, p.goal, p.level, p.weeks, p.start_date, "
            "p.status, p.is_template, p.data, p.notes, p.trainer_id, p.created_at, p.updated_at "
            "FROM member_programs p LEFT JOIN members m ON m.id = p.member_id WHERE p.id = ?1");
        row.bind_all(id);
        if (!row.step()) return fail(program_not_found_text());
        read_program_head(row, program);
        program.data = column_text(row, 11);
        program.notes = column_optional_text(row, 12);
        program.trainer_id = column_optional_text(row, 13);
        program.created_at = column_int(row, 14);
        program.updated_at = column_int(row, 15);
    }
    if (program.member_id) {
        if (auto visible = ensure_member_visible(*session, *program.member_id); !visible) return visible.take_error();
    }

    // The query sets no order, so a reader of checks should find cells by week, day and ex and not
    // by their place in the list.
    auto checks = query_rows(
        db, "SELECT week, day, ex, weight, reps, note, done_at FROM program_checks WHERE program_id = ?1",
        [](const Statement& row) {
            // Filled by position: the column order of the query, the order here and the field
            // order of ProgramCheck must change together.
            return ProgramCheck{column_int(row, 0),          column_int(row, 1),          column_int(row, 2),
                                row.optional_real(3),        column_optional_text(row, 4), column_optional_text(row, 5),
                                column_int(row, 6)};
        },
        id);
    if (!checks) return checks.take_error();
    program.checks = std::move(*checks);
    return program;
}

// Lists either templates or members' programs, never both; leaving templates out means members'
// programs. The statement is built in pieces, each extending the WHERE already opened, so the
// ORDER BY has to be added last.
Result<std::vector<ProgramSummary>> get_programs(AppState& state, const std::string& token,
                                                 const std::optional<std::string>& member_id,
                                                 const std::optional<bool>& templates) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"workouts", "view"}, {"members", "view"}})) return *denied;
    const bool listing_templates = templates.value_or(false);

    // data is read only to count its exercises and is not part of the summary. The two subqueries
    // give each row its number of ticks and the time of the latest one.
    std::string sql =
        "SELECT p.id, p.member_id, m.full_name, m.phone_number, p.title, p.goal, p.level, p.weeks, p.start_date, "
        "p.status, p.is_template, p.data, p.updated_at, "
        "(SELECT COUNT(*) FROM program_checks k WHERE k.program_id = p.id), "
        "(SELECT MAX(done_at) FROM program_checks k WHERE k.program_id = p.id) "
        "FROM member_programs p LEFT JOIN members m ON m.id = p.member_id WHERE p.is_template = ";
    sql += listing_templates ? "1" : "0";
    // Templates belong to no member and are every trainer's; a member's program only shows to
    // staff of that member's gender. "1" gives the shared clause's leading AND its left side.
    if (!listing_templates) {
        // An empty clause means no filter is added. An unassigned program has no joined member and
        // so a null m.gender; the IS NULL branch keeps it listed whatever the clause demands.
        const std::string scoped = gender_filter_clause(*session, "m.gender");
        if (!scoped.empty()) sql += " AND (p.member_id IS NULL OR (1" + scoped + "))";
    }

    const auto summary = [](const Statement& row) {
        ProgramSummary program;
        read_program_head(row, program);
        // The count is taken straight from the row's text without copying it, so it has to happen
        // while the row is still the current one.
        const std::int64_t per_week = exercises_per_week(column_text_view(row, 11));
        // The builtin returns true when the product does not fit in 64 bits, and the total is then
        // set to the largest value in place of the wrapped one. A stored weeks below 1 is counted
        // as one week.
        if (__builtin_mul_overflow(std::max<std::int64_t>(1, program.weeks), per_week, &program.total_items)) {
            program.total_items = std::numeric_limits<std::int64_t>::max();
        }
        program.updated_at = column_int(row, 12);
        program.done_items = column_int(row, 13);
        program.last_done_at = column_optional_int(row, 14);
        return program;
    };

    // Without a member the newest 500 are returned. Ticking a cell or changing the status also
    // moves updated_at, so programs in use rise to the top.
    if (!member_id) {
        sql += " ORDER BY p.updated_at DESC LIMIT " + std::to_string(max_listed_programs);
        return query_rows(session->database(), sql, summary);
    }
    // Asking for a member the caller may not see is an error, whereas the open listing above
    // silently leaves such programs out.
    if (auto visible = ensure_member_visible(*session, *member_id); !visible) return visible.take_error();
    sql += " AND p.member_id = ?1 ORDER BY p.updated_at DESC";
    return query_rows(session->database(), sql, summary, *member_id);
}

Result<void> delete_program(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "workouts", "delete")) return *denied;
    Database& db = session->database();

    // Settled before the transaction opens, so a missing program or a hidden member ends the
    // command with nothing deleted.
    if (auto changeable = ensure_program_changeable(*session, id); !changeable) return changeable.take_error();
    Transaction transaction(db);
    // Ticks go before the program they name, and the transaction makes both deletions take effect
    // together, so no tick is left pointing at a program that is gone.
    db.execute("DELETE FROM program_checks WHERE program_id = ?1", id);
    db.execute("DELETE FROM member_programs WHERE id = ?1", id);
    transaction.commit();
    // The title is not read on this path, so the audit entry carries the id alone.
    write_audit(db, session->user_id, "delete_program", "workouts", id, std::nullopt);
    return done;
}

// A status is a label for the screens only: any one may follow any other, and ticking goes on
// in every one. Not audited: it is a trainer's day-to-day sorting, like ticking.
Result<void> set_program_status(AppState& state, const std::string& token, const std::string& id,
                                const std::string& status) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "workouts", "edit")) return *denied;
    // The match is exact, capitals included: "Active" is refused.
    if (std::find(program_statuses.begin(), program_statuses.end(), status) == program_statuses.end()) {
        return fail(invalid_status_text());
    }
    if (auto changeable = ensure_program_changeable(*session, id); !changeable) return changeable.take_error();
    // updated_at moves too, so a status change also reorders the listings.
    session->database().execute("UPDATE member_programs SET status = ?1, updated_at = ?2 WHERE id = ?3", status,
                                now_ms(), id);
    return done;
}

// Whether (week, day, ex) names a cell of the stored program's weeks and week pattern.
bool cell_in_program(const Database& db, const std::string& program_id, std::int64_t week, std::int64_t day,
                     std::int64_t ex) {
    // Weeks and pattern come from the same row, so the cell is judged against one saved version of
    // the program.
    Statement row = db.prepare("SELECT weeks, data FROM member_programs WHERE id = ?1");
    row.bind_all(program_id);
    if (!row.step()) return false;
    // Both ends are valid: a 4-week program takes weeks 1 to 4.
    if (week < 1 || week > column_int(row, 0)) return false;
    const auto exercises_by_day = exercise_counts_by_day(column_text_view(row, 1));
    // The day is checked before it is used as an index on the next line; without this a negative
    // or too large day would read outside the vector.
    if (!exercises_by_day || day < 0 || day >= static_cast<std::int64_t>(exercises_by_day->size())) return false;
    // With counts 5, 0 and 4, day 1 accepts no ex at all and day 2 accepts 0 to 3.
    return ex >= 0 && ex < (*exercises_by_day)[static_cast<std::size_t>(day)];
}

// Sets the cell to the state asked for and does not flip it: sending is_done as true twice leaves
// one tick, and sending false twice leaves none.
Result<void> toggle_program_check(AppState& state, const std::string& token, const std::string& program_id,
                                  std::int64_t week, std::int64_t day, std::int64_t ex, bool is_done,
                                  const std::optional<double>& weight, const std::optional<std::string>& reps,
                                  const std::optional<std::string>& note) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    // Any one of the three is enough, so staff who may only record progress can tick cells without
    // being able to edit programs.
    if (auto denied = require_any_permission(*session, {{"workouts", "edit"},
                                                        {"workouts", "create"},
                                                        {"progress", "create"}})) {
        return *denied;
    }
    Database& db = session->database();

    if (auto changeable = ensure_program_changeable(*session, program_id); !changeable) {
        return changeable.take_error();
    }
    // A tick outside the pattern would sit unseen and still count towards the progress figures.
    if (!cell_in_program(db, program_id, week, day, ex)) {
        return fail(pick_text("التمرين ده مش موجود في البرنامج", "This exercise isn't in the program"));
    }

    const std::int64_t now = now_ms();
    // The tick and the program's updated_at are committed together, so the listing order keeps in
    // step with the ticks.
    Transaction transaction(db);
    // One row per cell: the upsert relies on a unique key over program_id, week, day and ex. A
    // repeat overwrites weight, reps and note even when they are absent, so a tick sent without a
    // weight clears the earlier one.
    if (is_done) {
        // A repeated tick records the latest effort; who first ticked the cell stays.
        db.execute("INSERT INTO program_checks (program_id, week, day, ex, weight, reps, note, user_id, done_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) "
                   "ON CONFLICT(program_id, week, day, ex) DO UPDATE SET weight = excluded.weight, "
                   "reps = excluded.reps, note = excluded.note, done_at = excluded.done_at",
                   program_id, week, day, ex, weight, first_characters(reps, max_reps_characters),
                   first_characters(note, max_note_characters), session->user_id, now);
    } else {
        // Clearing a cell that has no tick matches no row and still succeeds. The weight, reps and
        // note sent along are ignored.
        db.execute("DELETE FROM program_checks WHERE program_id = ?1 AND week = ?2 AND day = ?3 AND ex = ?4",
                   program_id, week, day, ex);
    }
    // Runs for a tick and for its removal alike, even when there was no tick to remove.
    db.execute("UPDATE member_programs SET updated_at = ?1 WHERE id = ?2", now, program_id);
    transaction.commit();
    return done;
}

}  // namespace

// Kept outside the unnamed namespace, so code in other source files can link to it.
std::string program_not_found_text() { return pick_text("البرنامج غير موجود", "Program not found"); }

void register_program_commands(CommandTable& t) {
    // The names pair by position with the handler's parameters after state, so "program" fills the
    // ProgramInput here. Reordering a handler's parameters means reordering its list.
    t.add("save_program", save_program, {"token", "program"});
    t.add("get_program", get_program, {"token", "id"});
    t.add("get_programs", get_programs, {"token", "memberId", "templates"});
    t.add("delete_program", delete_program, {"token", "id"});
    t.add("set_program_status", set_program_status, {"token", "id", "status"});
    // Some keys differ from the parameter names: "done" fills is_done and "programId" fills
    // program_id. Only the position ties them together.
    t.add("toggle_program_check", toggle_program_check,
          {"token", "programId", "week", "day", "ex", "done", "weight", "reps", "note"});
}

}  // namespace zarvo
