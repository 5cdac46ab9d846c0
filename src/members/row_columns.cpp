/*
 * Reads single columns of the current row and throws DbError when SQLite's storage class is not
 * the expected one. The required readers refuse NULL as well, while the optional ones turn NULL
 * into nullopt and still refuse other classes. The throw passes through the row mappers to the
 * function running the statement, which catches it and turns it into a failed Result.
 */
#include "members/row_columns.hpp"

#include <sqlite3.h>

namespace zarvo {
namespace {

// SQLITE_NULL has no case of its own and falls to the default, so an unknown code would also read
// as "Null".
const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        case SQLITE_BLOB: return "Blob";
        default: return "Null";
    }
}

// Being noreturn, it lets a reader go on to its return without an else. A text value in column 3
// gives "Invalid column type Text at index: 3"; the index counts from 0, as in the select list.
[[noreturn]] void wrong_type(const Statement& row, int column) {
    throw DbError("Invalid column type " + std::string(storage_class_name(row.column_type(column))) +
                      " at index: " + std::to_string(column),
                  0);
}

}  // namespace

// For columns that must hold text: NULL throws here too. The class is checked before the value is
// read, because SQLite's own text read would convert a number to text instead of failing.
std::string column_text(const Statement& row, int column) {
    if (row.column_type(column) != SQLITE_TEXT) wrong_type(row, column);
    return row.text(column);
}

// As column_text, but the view points into the statement's row and must not outlive the next step.
std::string_view column_text_view(const Statement& row, int column) {
    if (row.column_type(column) != SQLITE_TEXT) wrong_type(row, column);
    return row.text_view(column);
}

// The optional readers ask for the storage class once: a list of a hundred thousand rows
// makes a million of these calls.
std::optional<std::string_view> column_optional_text_view(const Statement& row, int column) {
    // The class has to be asked before the value is read: SQLite leaves the reported type
    // undefined once a read has converted the value.
    const int type = row.column_type(column);
    if (type == SQLITE_NULL) return std::nullopt;
    if (type != SQLITE_TEXT) wrong_type(row, column);
    return row.text_view(column);
}

// Strict about the class, not the value: a stored REAL 5.0 is refused although it would convert to
// 5 without loss.
std::int64_t column_int(const Statement& row, int column) {
    if (row.column_type(column) != SQLITE_INTEGER) wrong_type(row, column);
    return row.int64(column);
}

// Returns an owned copy, so the result may be kept after the statement steps on. Empty text stays
// a present, empty string; NULL alone becomes nullopt.
std::optional<std::string> column_optional_text(const Statement& row, int column) {
    const int type = row.column_type(column);
    if (type == SQLITE_NULL) return std::nullopt;
    if (type != SQLITE_TEXT) wrong_type(row, column);
    return row.text(column);
}

// NULL gives nullopt, so a caller can tell a missing number from a stored 0.
std::optional<std::int64_t> column_optional_int(const Statement& row, int column) {
    const int type = row.column_type(column);
    if (type == SQLITE_NULL) return std::nullopt;
    if (type != SQLITE_INTEGER) wrong_type(row, column);
    return row.int64(column);
}

// Used by query_rows before it binds. One value for a statement with ?1 and ?2 reads "Got 1,
// needed 2".
std::string parameter_count_text(int given, int needed) {
    return "Wrong number of parameters passed to query. Got " + std::to_string(given) + ", needed " +
           std::to_string(needed);
}

}  // namespace zarvo
