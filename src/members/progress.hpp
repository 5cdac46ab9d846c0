// Body measurements of a member, recorded from time to time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// One measurement; every measure may be missing (a row holds whichever were taken).
struct ProgressRow {
    // Stays 0 when the caller sends none, as a new measurement has no id yet; delete_progress
    // takes this id and nothing else to name a row.
    std::int64_t id = 0;
    // The member measured. It travels inside the entry, so add_progress has no separate member
    // parameter.
    std::string member_id;
    // An empty optional means the measure was not taken, which 0.0 could not express.
    std::optional<double> weight_kg;
    std::optional<double> body_fat_pct;
    std::optional<double> muscle_kg;
    std::optional<double> chest_cm;
    std::optional<double> waist_cm;
    std::optional<double> hips_cm;
    std::optional<double> arms_cm;
    std::optional<double> thigh_cm;
    std::optional<double> height_cm;
    std::optional<std::string> note;
    // Goes through field_or_default, so an entry being added can leave it out.
    std::optional<std::string> user_name;
    std::int64_t recorded_at = 0;  // 0 or less on input: now

    // One mapping serves both the entry sent to add_progress and the rows returned by
    // get_progress. The JSON names are the contract with the client: renaming a C++ member is
    // free, renaming a string here is not.
    static constexpr auto json_form() {
        return record_form(
            "ProgressRow", field_or_default("id", &ProgressRow::id), field("memberId", &ProgressRow::member_id),
            field("weightKg", &ProgressRow::weight_kg), field("bodyFatPct", &ProgressRow::body_fat_pct),
            field("muscleKg", &ProgressRow::muscle_kg), field("chestCm", &ProgressRow::chest_cm),
            field("waistCm", &ProgressRow::waist_cm), field("hipsCm", &ProgressRow::hips_cm),
            field("armsCm", &ProgressRow::arms_cm), field("thighCm", &ProgressRow::thigh_cm),
            field("heightCm", &ProgressRow::height_cm), field("note", &ProgressRow::note),
            field_or_default("userName", &ProgressRow::user_name),
            field_or_default("recordedAt", &ProgressRow::recorded_at));
    }
};

// Success carries no value, so a caller that needs the stored row has to ask get_progress for it.
Result<void> add_progress(AppState& state, const std::string& token, const ProgressRow& entry);
Result<std::vector<ProgressRow>> get_progress(AppState& state, const std::string& token, const std::string& member_id);
// Takes the row's id without a member id, unlike get_progress.
Result<void> delete_progress(AppState& state, const std::string& token, std::int64_t id);

}  // namespace zarvo
