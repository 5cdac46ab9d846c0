// The creating statements of every table and index, in the two batches that
// start-up runs. Each statement is "IF NOT EXISTS", so a batch is safe to repeat.
#pragma once

#include <string_view>

namespace zarvo {

// 41 tables and 11 plain indexes, in creation order.
std::string_view first_schema_batch();

// The tables that came later: member programs with their checks, and day passes.
std::string_view second_schema_batch();

// Each member's count of visits and latest visit, kept equal to a grouping of
// `attendance_logs` by the triggers created with it, whichever statement writes the
// visits (a check-in, a deleted visit, the cascade of a deleted member). The member list
// reads it instead of grouping a million visits on every read. Safe to repeat; a file
// that lacks the table fills it once (`create_member_visit_totals`).
std::string_view member_visit_totals_schema();

// The partial unique index on member card codes (run after the code column exists).
inline constexpr std::string_view member_code_index_sql =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_members_qr_code_unique ON members(qr_code) WHERE qr_code IS NOT NULL";

}  // namespace zarvo
