// A club with a signed-in manager and short ways to sell day passes and read them back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "training/training_fixture.hpp"

namespace zarvo::testing {

class DayPassFixture : public MemberFixture {
protected:
    // A pass as the sale form sends it; tests add or change what they need.
    static Json pass(const std::string& name, const std::string& visit_date = "2025-03-10", Json extra = Json::object()) {
        Json record{{"fullName", name}, {"visitDate", visit_date}};
        record.update(extra);
        return record;
    }

    Reply try_sell(const Json& record, const std::string& token = "") {
        return app.call("add_day_pass", Json{{"token", token.empty() ? admin : token}, {"pass", record}});
    }
    std::string sell(const Json& record, const std::string& token = "") {
        const Reply reply = try_sell(record, token);
        EXPECT_TRUE(reply.ok) << reply.error;
        return reply.ok ? reply.value.get<std::string>() : std::string();
    }

    Json passes(const std::string& from, const std::string& to, Json extra = Json::object()) {
        Json arguments{{"token", admin}, {"from", from}, {"to", to}};
        arguments.update(extra);
        return app.ok("get_day_passes", arguments);
    }

    // The stored pass as one text: name|phone|gender|price|method|date|notes|member ("-" for NULL).
    std::string stored(const std::string& id) {
        return text("SELECT full_name || '|' || IFNULL(phone, '-') || '|' || gender || '|' || price || '|' || "
                    "method || '|' || visit_date || '|' || IFNULL(notes, '-') || '|' || IFNULL(member_id, '-') "
                    "FROM day_passes WHERE id = ?1",
                    id);
    }
    std::string member_of(const std::string& id) {
        return text("SELECT IFNULL(member_id, '-') FROM day_passes WHERE id = ?1", id);
    }

    std::int64_t pass_count() { return count("SELECT COUNT(*) FROM day_passes"); }
    std::int64_t day_pass_payments() { return count("SELECT COUNT(*) FROM payments WHERE kind = 'day_pass'"); }
    std::int64_t audit_rows(const std::string& action) {
        return count("SELECT COUNT(*) FROM audit_logs WHERE action = ?1", action);
    }

    // Makes recording order explicit: passes sold within one millisecond would otherwise tie.
    void recorded_at(const std::string& id, std::int64_t created_at) {
        exec("UPDATE day_passes SET created_at = ?2 WHERE id = ?1", id, created_at);
    }
};

}  // namespace zarvo::testing
