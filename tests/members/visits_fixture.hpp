// A club with a signed-in manager and members whose subscriptions run around today's date,
// for the check-in, freeze, visit and editing scenarios.
#pragma once

#include <cstdint>
#include <string>

#include "members/member_fixture.hpp"
#include "system/dates.hpp"

namespace zarvo::testing {

class VisitsFixture : public MemberFixture {
protected:
    // Today at the club (UTC+2), and a day relative to it.
    static std::string day(std::int64_t offset_days = 0) {
        return add_days(date_from_ms(now_ms(), club_offset_minutes), offset_days);
    }

    // A member whose subscription began ten days ago and ends in `days_left` days.
    void add_current_member(const std::string& id, const std::string& gender = "male", std::int64_t days_left = 30,
                            const std::string& phone = "01000000000") {
        Json record = member_record(id, "Member " + id, gender);
        record["subscriptionStartDate"] = day(-10);
        record["subscriptionEndDate"] = day(days_left);
        record["phoneNumber"] = phone;
        add_member(record);
    }

    Reply checkin(const std::string& member_id, const std::string& token = "") {
        return app.call("log_checkin",
                        Json{{"token", token.empty() ? admin : token}, {"memberId", member_id}, {"method", "barcode"}});
    }

    Json member(const std::string& id) {
        for (const Json& m : app.ok("get_members", {{"token", admin}})) {
            if (m["id"] == id) return m;
        }
        ADD_FAILURE() << "no member " << id;
        return Json();
    }

    // The first text of a statement without parameters.
    std::string text(const std::string& sql) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement statement = app.db().prepare(sql);
        return statement.step() ? statement.text(0) : std::string("<no row>");
    }
    using MemberFixture::text;

    std::int64_t visits(const std::string& member_id) {
        return count("SELECT COUNT(*) FROM attendance_logs WHERE member_id = ?1", member_id);
    }
    std::int64_t audits(const std::string& action) {
        return count("SELECT COUNT(*) FROM audit_logs WHERE action = ?1", action);
    }
};

}  // namespace zarvo::testing
