// Bringing a file made by any earlier version up to today's tables: the missing
// columns, the repair of member rows that older versions left behind, and the
// unique index on member card codes.
#pragma once

#include <cstddef>
#include <string_view>

namespace zarvo {

class Database;

// The three moments of start-up at which columns are added; see init_database.
enum class ColumnStage {
    members_first,  // the columns that `members` gained first
    after_members,  // every other table, after the member back-fill
    users_last,     // the `users` columns, after the second batch of tables
};

// Adds, in their fixed order, the stage's columns that the file lacks. Returns how
// many were added. The table and column names come only from a table compiled into
// the program; no caller can pass one in. Throws DbError.
std::size_t add_missing_columns(Database& db, ColumnStage stage);

// The number of column additions of every stage together.
std::size_t column_addition_count();

// Older files may hold one card code on several members, which the unique index
// refuses. The earliest-created member keeps it; the others lose it, each with one
// audit row. Returns how many members lost their code. Throws DbError.
std::size_t clear_duplicate_member_codes(Database& db);

// Gives members whose `created_at` is 0 a creation time: the clock value of an id made
// from the clock, else the start of their subscription's first day (UTC). A row whose
// date cannot be read keeps 0. Throws DbError.
void backfill_member_created_at(Database& db);

// Phones, card codes and product barcodes typed in Arabic-Indic or Persian digits before such
// digits were read as ASCII ones are written once in ASCII digits, the form in which every
// writer now stores them and every lookup compares them. A card code whose ASCII form another
// card already holds keeps its old form. Runs once, remembered by the settings flag
// `ascii_digits_v1`; call after every table and column exists. Returns how many values changed.
// Throws DbError.
std::size_t fold_stored_digits(Database& db);

// Creates the per-member visit totals with the triggers that keep them (see
// `member_visit_totals_schema`) and, when the file had no such table, fills it from
// the visits it holds. Call inside start-up's transaction, so that a file never keeps
// the table without its rows. Returns true when it filled the table. Throws DbError.
bool create_member_visit_totals(Database& db);

}  // namespace zarvo
