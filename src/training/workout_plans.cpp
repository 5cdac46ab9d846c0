// Quick workout plans: a named list of exercises for one member, written once and never edited.
#include "training/workout_plans.hpp"

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/text.hpp"
#include "training/training.hpp"

namespace zarvo {
namespace {

// A row typed at the desk: sets, reps and kilograms past these are slips of the keyboard, not
// a plan anyone trains by. A missing value is an empty field and passes.
std::optional<Error> check_exercise(const WorkoutExercise& entry, std::size_t number) {
    // Both languages get the same place number, so the desk can find the row. The third exercise
    // with 0 sets gives "Exercise 3: sets must be between 1 and 100".
    const auto refuse = [number](std::string_view arabic, std::string_view english) {
        const std::string place = std::to_string(number);
        return fail(pick_text("التمرين " + place + ": " + std::string(arabic),
                              "Exercise " + place + ": " + std::string(english)));
    };
    // Both ends are allowed: 1 and 100 pass, 0 and 101 are refused. The first check that fails
    // returns, so an exercise with several bad values is told of one at a time, sets before reps
    // before weight.
    if (entry.sets && (*entry.sets < 1 || *entry.sets > 100)) {
        return refuse("المجموعات لازم تكون بين 1 و 100", "sets must be between 1 and 100");
    }
    if (entry.reps && (*entry.reps < 1 || *entry.reps > 1000)) {
        return refuse("العدات لازم تكون بين 1 و 1000", "reps must be between 1 and 1,000");
    }
    // Unlike sets and reps, weight may be 0. It is a fraction-bearing number, so 1000 passes and
    // 1000.5 does not.
    if (entry.weight_kg && (*entry.weight_kg < 0 || *entry.weight_kg > 1000)) {
        return refuse("الوزن لازم يكون بين 0 و 1000 كجم", "weight must be between 0 and 1,000 kg");
    }
    // No error means the exercise passes, also when sets, reps and weight are all absent.
    return std::nullopt;
}

// Every refusal this function makes itself, from the session to the exercise limits, comes before
// the transaction opens, so a refused plan leaves no rows behind.
Result<void> add_workout_plan(AppState& state, const std::string& token, const WorkoutPlan& plan) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "workouts", "create")) return *denied;
    if (auto visible = ensure_member_visible(*session, plan.member_id); !visible) return visible.take_error();
    // The index starts at 0 and the desk counts from 1, hence at + 1. The loop stops at the first
    // bad exercise; an empty list passes and stores a plan with no exercises.
    for (std::size_t at = 0; at < plan.exercises.size(); ++at) {
        if (auto implausible = check_exercise(plan.exercises[at], at + 1)) return *implausible;
    }
    Database& db = session->database();

    // The plan and its exercises appear together or not at all.
    Transaction transaction(db);
    // The date is this clock's; the created_at that came with the plan is not used.
    db.execute("INSERT INTO workout_plans (id, member_id, trainer_id, name, goal, created_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               plan.id, plan.member_id, plan.trainer_id, plan.name, plan.goal, now_ms());
    // Every exercise belongs to this plan, whatever plan id the caller left in it; the table's
    // row ids keep the order they were sent in.
    Statement exercise = db.prepare(
        "INSERT INTO workout_exercises (plan_id, exercise_name, sets, reps, weight_kg, notes) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    // One prepared statement serves all the exercises. It must be reset before new values are
    // bound, because the round before left it already run.
    for (const WorkoutExercise& entry : plan.exercises) {
        exercise.reset();
        exercise.bind_all(plan.id, entry.exercise_name, entry.sets, entry.reps, entry.weight_kg, entry.notes);
        exercise.run();
    }
    // The audit row is written after the commit, so it is not part of the plan's transaction and
    // names a plan that is already stored.
    transaction.commit();
    write_audit(db, session->user_id, "create_workout", "workouts", plan.id, plan.name);
    return done;
}

// Either permission is enough, so a desk that may only view members can still read a member's
// plans. The plans are read first and their exercises are then filled in, one query for each plan:
// 3 plans take 4 queries.
Result<std::vector<WorkoutPlan>> get_workout_plans(AppState& state, const std::string& token,
                                                   const std::string& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"workouts", "view"}, {"members", "view"}})) return *denied;
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();
    const Database& db = session->database();

    auto plans = query_rows(
        db, "SELECT id, member_id, trainer_id, name, goal, created_at FROM workout_plans WHERE member_id = ?1 "
            "ORDER BY created_at DESC",
        [](const Statement& row) {
            // Filled by position in the order of the SELECT list. The last {} leaves the exercises
            // empty for the loop below.
            return WorkoutPlan{column_text(row, 0),          column_text(row, 1), column_optional_text(row, 2),
                               column_text(row, 3),          column_optional_text(row, 4), column_int(row, 5),
                               {}};
        },
        member_id);
    if (!plans) return plans;
    // The loop works on references, so the exercises land in the list that is returned. A plan
    // without exercises keeps an empty list.
    for (WorkoutPlan& plan : *plans) {
        // Row ids grow as the exercises are inserted, so ordering by id gives back the order they
        // were sent in.
        auto exercises = query_rows(
            db, "SELECT id, plan_id, exercise_name, sets, reps, weight_kg, notes FROM workout_exercises "
                "WHERE plan_id = ?1 ORDER BY id",
            [](const Statement& row) {
                return WorkoutExercise{column_int(row, 0),          column_text(row, 1),
                                       column_text(row, 2),         column_optional_int(row, 3),
                                       column_optional_int(row, 4), row.optional_real(5),
                                       column_optional_text(row, 6)};
            },
            plan.id);
        // One failed read fails the whole call; a list with some plans lacking their exercises is
        // never returned.
        if (!exercises) return exercises.take_error();
        plan.exercises = std::move(*exercises);
    }
    return plans;
}

// The caller sends only a plan id, so the plan's member has to be looked up before the gender
// scope can be checked. Nothing is deleted until that check has passed.
Result<void> delete_workout_plan(AppState& state, const std::string& token, const std::string& id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "workouts", "delete")) return *denied;
    Database& db = session->database();

    std::string member_id;
    {
        // The inner block ends this statement before the transaction below begins. The member id
        // is copied to the outer string because it is needed after the statement is gone.
        Statement plan = db.prepare("SELECT member_id FROM workout_plans WHERE id = ?1");
        plan.bind_all(id);
        // No row means no such plan, and the call ends before the visibility check, which would
        // have no member to look at.
        if (!plan.step()) return fail(pick_text("الخطة مش موجودة", "Plan not found"));
        member_id = column_text(plan, 0);
    }
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();
    // One transaction, so a failure never leaves a plan stripped of its exercises.
    Transaction transaction(db);
    // Exercises go first because they point at the plan through plan_id; the other order would
    // leave them for a moment pointing at nothing.
    db.execute("DELETE FROM workout_exercises WHERE plan_id = ?1", id);
    db.execute("DELETE FROM workout_plans WHERE id = ?1", id);
    transaction.commit();
    write_audit(db, session->user_id, "delete_workout", "workouts", id, std::nullopt);
    return done;
}

}  // namespace

void register_workout_plan_commands(CommandTable& t) {
    // As with the trainers, the names follow the handler's parameters after state.
    t.add("add_workout_plan", add_workout_plan, {"token", "plan"});
    t.add("get_workout_plans", get_workout_plans, {"token", "memberId"});
    t.add("delete_workout_plan", delete_workout_plan, {"token", "id"});
}

}  // namespace zarvo
