/*
 * Records, lists and deletes a member's body measurements. Each call checks the session and
 * permission, and also that the session may see the member concerned, since the rows belong to
 * members. Adding tests the entry against a table of plausible ranges before storing it; listing
 * reads the rows back oldest first with the name of the user who recorded them.
 */
#include "members/progress.hpp"

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "members/members.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// Positions follow the select list in `get_progress`, where chest comes before waist. Measures
// that were not taken stay empty and do not become 0, which would look like a real reading.
ProgressRow map_progress_row(const Statement& row) {
    ProgressRow entry;
    entry.id = column_int(row, 0);
    entry.member_id = column_text(row, 1);
    entry.weight_kg = row.optional_real(2);
    entry.body_fat_pct = row.optional_real(3);
    entry.muscle_kg = row.optional_real(4);
    entry.chest_cm = row.optional_real(5);
    entry.waist_cm = row.optional_real(6);
    entry.hips_cm = row.optional_real(7);
    entry.arms_cm = row.optional_real(8);
    entry.thigh_cm = row.optional_real(9);
    entry.height_cm = row.optional_real(10);
    entry.note = column_optional_text(row, 11);
    // This is the name from the joined users row, not the stored user id; it is empty when no user
    // matches.
    entry.user_name = column_optional_text(row, 12);
    entry.recorded_at = column_int(row, 13);
    return entry;
}

// What a body can measure: a value outside these is a typing slip (a weight of 800, a waist
// in millimetres) that would skew every comparison and chart after it. In the order the
// screen lists the measures, so both name the same one first.
struct MeasureRange {
    // A pointer to the field, so one loop can check every measure. The measure must be an optional
    // double of `ProgressRow`.
    std::optional<double> ProgressRow::*measure;
    double lowest;
    double highest;
    const char* arabic;
    const char* english;
};

// Both bounds are accepted values. The texts repeat the numbers, so a changed bound must be
// changed in both languages too. A measure without a row here is stored unchecked.
constexpr MeasureRange measure_ranges[] = {
    {&ProgressRow::weight_kg, 2, 400, "الوزن لازم يكون بين 2 و 400 كجم", "Weight must be between 2 and 400 kg"},
    {&ProgressRow::body_fat_pct, 2, 70, "نسبة الدهون لازم تكون بين 2 و 70 %",
     "Body fat must be between 2 and 70 %"},
    {&ProgressRow::muscle_kg, 1, 200, "كتلة العضل لازم تكون بين 1 و 200 كجم",
     "Muscle mass must be between 1 and 200 kg"},
    {&ProgressRow::waist_cm, 5, 250, "مقاس الوسط لازم يكون بين 5 و 250 سم", "Waist must be between 5 and 250 cm"},
    {&ProgressRow::chest_cm, 5, 250, "مقاس الصدر لازم يكون بين 5 و 250 سم", "Chest must be between 5 and 250 cm"},
    {&ProgressRow::hips_cm, 5, 250, "مقاس الأرداف لازم يكون بين 5 و 250 سم", "Hips must be between 5 and 250 cm"},
    {&ProgressRow::arms_cm, 5, 250, "مقاس الذراع لازم يكون بين 5 و 250 سم", "Arm must be between 5 and 250 cm"},
    {&ProgressRow::thigh_cm, 5, 250, "مقاس الفخذ لازم يكون بين 5 و 250 سم", "Thigh must be between 5 and 250 cm"},
    {&ProgressRow::height_cm, 40, 250, "الطول لازم يكون بين 40 و 250 سم", "Height must be between 40 and 250 cm"},
};

// Stops at the first value out of range, in table order: a weight of 800 with a waist of 850
// reports only the weight, while a weight of exactly 400 passes. Measures left empty are skipped,
// so an entry with only a note is accepted.
std::optional<Error> check_measures(const ProgressRow& entry) {
    for (const MeasureRange& range : measure_ranges) {
        const std::optional<double>& value = entry.*range.measure;
        if (value && (*value < range.lowest || *value > range.highest)) {
            return fail(pick_text(range.arabic, range.english));
        }
    }
    return std::nullopt;
}

}  // namespace

Result<void> add_progress(AppState& state, const std::string& token, const ProgressRow& entry) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "progress", "create")) return *denied;
    // Mind the opposite sense of the two checks: the permission check yields a value when it
    // refuses, the visibility check tests false when it refuses.
    if (auto visible = ensure_member_visible(*session, entry.member_id); !visible) return visible.take_error();
    Database& db = session->database();
    // An unknown member gets its own message here, before any measure is judged or a row is
    // written.
    if (query_i64(db, "SELECT COUNT(*) FROM members WHERE id = ?1", entry.member_id) == 0) {
        return fail(member_not_found_text());
    }
    if (auto implausible = check_measures(entry)) return *implausible;

    // A positive time from the caller is kept, so an older measurement can be entered under its
    // own date; 0 or a negative one means now.
    const std::int64_t recorded_at = entry.recorded_at > 0 ? entry.recorded_at : now_ms();
    db.execute("INSERT INTO member_progress (member_id, weight_kg, body_fat_pct, muscle_kg, chest_cm, waist_cm, "
               "hips_cm, arms_cm, thigh_cm, height_cm, note, user_id, recorded_at)\n"
               "             VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
               entry.member_id, entry.weight_kg, entry.body_fat_pct, entry.muscle_kg, entry.chest_cm, entry.waist_cm,
               entry.hips_cm, entry.arms_cm, entry.thigh_cm, entry.height_cm, entry.note, session->user_id,
               recorded_at);
    // The entry names the member, not the new measurement row.
    write_audit(db, session->user_id, "add_progress", "progress", entry.member_id, std::nullopt);
    return done;
}

Result<std::vector<ProgressRow>> get_progress(AppState& state, const std::string& token, const std::string& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"progress", "view"}, {"members", "view"}})) return *denied;
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();

    // The left join keeps measurements whose user no longer exists; an inner join would drop them
    // from the member's history. Oldest first gives the order in which the values developed.
    Statement statement = session->database().prepare(
        "SELECT p.id, p.member_id, p.weight_kg, p.body_fat_pct, p.muscle_kg, p.chest_cm, p.waist_cm, p.hips_cm, "
        "p.arms_cm,\n"
        "                p.thigh_cm, p.height_cm, p.note, u.full_name, p.recorded_at\n"
        "         FROM member_progress p LEFT JOIN users u ON u.id = p.user_id\n"
        "         WHERE p.member_id = ?1 ORDER BY p.recorded_at ASC");
    statement.bind_all(member_id);
    std::vector<ProgressRow> entries;
    while (statement.step()) entries.push_back(map_progress_row(statement));
    return entries;
}

// The caller gives only the measurement's id, so its member must be looked up before visibility
// can be checked.
Result<void> delete_progress(AppState& state, const std::string& token, std::int64_t id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "progress", "delete")) return *denied;
    Database& db = session->database();

    // Declared outside the block so that the id outlives the statement, which is closed before the
    // delete runs.
    std::string member_id;
    {
        Statement entry = db.prepare("SELECT member_id FROM member_progress WHERE id = ?1");
        entry.bind_all(id);
        if (!entry.step()) return fail(pick_text("القياس غير موجود", "Measurement not found"));
        member_id = entry.text(0);
    }
    // This must stay ahead of the delete: the permission alone does not say whether this session
    // may touch this member's rows.
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();
    db.execute("DELETE FROM member_progress WHERE id = ?1", id);
    return done;
}

}  // namespace zarvo
