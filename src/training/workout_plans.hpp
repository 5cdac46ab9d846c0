// The quick workout plan and its exercises, as the workouts page sends and lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"

namespace zarvo {

struct WorkoutExercise {
    std::optional<std::int64_t> id;  // the row id in results; ignored when adding
    std::string plan_id;             // the owning plan in results; ignored when adding
    std::string exercise_name;
    std::optional<std::int64_t> sets;
    std::optional<std::int64_t> reps;
    std::optional<double> weight_kg;
    std::optional<std::string> notes;

    static constexpr auto json_form() {
        return record_form("WorkoutExercise", field("id", &WorkoutExercise::id),
                           field_or_default("planId", &WorkoutExercise::plan_id),
                           field("exerciseName", &WorkoutExercise::exercise_name), field("sets", &WorkoutExercise::sets),
                           field("reps", &WorkoutExercise::reps), field("weightKg", &WorkoutExercise::weight_kg),
                           field("notes", &WorkoutExercise::notes));
    }
};

struct WorkoutPlan {
    std::string id;
    std::string member_id;
    std::optional<std::string> trainer_id;
    std::string name;
    std::optional<std::string> goal;
    std::int64_t created_at = 0;
    std::vector<WorkoutExercise> exercises;

    static constexpr auto json_form() {
        return record_form("WorkoutPlan", field("id", &WorkoutPlan::id), field("memberId", &WorkoutPlan::member_id),
                           field("trainerId", &WorkoutPlan::trainer_id), field("name", &WorkoutPlan::name),
                           field("goal", &WorkoutPlan::goal), field_or_default("createdAt", &WorkoutPlan::created_at),
                           field("exercises", &WorkoutPlan::exercises));
    }
};

}  // namespace zarvo
