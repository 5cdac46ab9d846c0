// Reading one integer: counts, sums and flags.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/database.hpp"
#include "system/result.hpp"

namespace zarvo {

// Column 0 of the first row when it holds an integer; 0 for no row, NULL, another
// storage class, a wrong number of parameters or any error.
template <class... Values>
std::int64_t query_i64(const Database& db, std::string_view sql, const Values&... values) noexcept {
    try {
        Statement statement = db.prepare(sql);
        if (statement.parameter_count() != static_cast<int>(sizeof...(Values))) return 0;
        statement.bind_all(values...);
        if (!statement.step()) return 0;
        if (statement.column_type(0) != 1 /* SQLITE_INTEGER */) return 0;
        return statement.int64(0);
    } catch (...) {
        return 0;
    }
}

// The same read for places where a decision depends on the count (who may sign in,
// whether a super admin exists): a database error is returned, never read as 0.
template <class... Values>
Result<std::int64_t> query_i64_checked(const Database& db, std::string_view sql, const Values&... values) {
    try {
        Statement statement = db.prepare(sql);
        statement.bind_all(values...);
        if (!statement.step() || statement.column_type(0) != 1 /* SQLITE_INTEGER */) return std::int64_t{0};
        return statement.int64(0);
    } catch (const DbError& error) {
        return fail(error.what());
    }
}

}  // namespace zarvo
