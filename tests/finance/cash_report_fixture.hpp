// A club with a signed-in manager and a ledger written straight into the tables, so a
// report or a shift can be checked against money, visits and sales placed on exact instants.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "members/member_fixture.hpp"
#include "system/dates.hpp"

namespace zarvo::testing {

// Inserts payments, expenses, members, visits and sales by SQL and builds the arguments for the
// report commands. Skipping the application's own commands lets a test store rows with any
// instant, sign or spelling of a kind. Payments, expenses and sales draw their ids from one shared
// counter, while member ids come from the test and must exist before visits refer to them.
class CashFixture : public MemberFixture {
protected:
    // Initialised after the base class is constructed, since it needs app and admin, and so ready
    // before any SetUp body runs.
    std::string manager_id = user_id_of(app, admin);

    // An instant given as a UTC date and time of day.
    static std::int64_t utc(const std::string& date, std::int64_t hour = 0, std::int64_t minute = 0) {
        // The date must parse, as the result is dereferenced unchecked. An hour of 23 and a minute
        // of 30 add 1,410 minutes to UTC midnight.
        return *parse_date_ms(date, 0) + (hour * 60 + minute) * ms_per_minute;
    }

    void pay(const std::string& kind, std::int64_t amount, const std::string& method,
             const std::optional<std::string>& user_id, std::int64_t at) {
        exec("INSERT INTO payments (id, member_id, member_name, kind, amount, method, user_id, created_at)"
             " VALUES (?1, NULL, 'Walk-in', ?2, ?3, ?4, ?5, ?6)",
             "pay-" + std::to_string(++rows_made_), kind, amount, method, user_id, at);
    }

    void spend(const std::string& category, std::int64_t amount, const std::string& method,
               const std::optional<std::string>& user_id, std::int64_t at) {
        exec("INSERT INTO expenses (id, category, amount, method, user_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
             "exp-" + std::to_string(++rows_made_), category, amount, method, user_id, at);
    }

    void member(const std::string& id, const std::string& gender = "male") {
        exec("INSERT INTO members (id, full_name, gender, phone_number, subscription_price, subscription_start_date,"
             " subscription_end_date) VALUES (?1, ?2, ?3, '01000000000', 500, '2025-01-01', '2025-12-31')",
             id, "Member " + id, gender);
    }

    void visit(const std::string& member_id, std::int64_t at, const std::optional<std::string>& user_id) {
        // No id is given, so the same member and instant can be inserted repeatedly.
        exec("INSERT INTO attendance_logs (member_id, timestamp, method, user_id) VALUES (?1, ?2, 'barcode', ?3)",
             member_id, at, user_id);
    }

    void sale(const std::string& member_id, const std::string& kind, const std::optional<std::string>& user_id,
              std::int64_t at) {
        exec("INSERT INTO subscriptions (id, member_id, start_date, end_date, kind, user_id, created_at)"
             " VALUES (?1, ?2, '2025-01-01', '2025-01-31', ?3, ?4, ?5)",
             "sub-" + std::to_string(++rows_made_), member_id, kind, user_id, at);
    }

    Json report_args(std::int64_t from, std::int64_t to, std::int64_t tz_offset = 0,
                     const std::string& token = "") const {
        // Bounds are passed as given, so reversed periods reach the command.
        return Json{{"token", token.empty() ? admin : token}, {"from", from}, {"to", to}, {"tzOffset", tz_offset}};
    }

    Json report(std::int64_t from, std::int64_t to, std::int64_t tz_offset = 0) {
        return app.ok("get_cash_report", report_args(from, to, tz_offset));
    }

private:
    // Never reset, so ids stay unique even after a test empties a table; a payment then an expense
    // give pay-1 and exp-2.
    int rows_made_ = 0;
};

}  // namespace zarvo::testing
