// A club with a signed-in manager, and short ways to add trainers, appointments and quick plans.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "members/member_fixture.hpp"
#include "system/text.hpp"

namespace zarvo::testing {

class TrainingFixture : public MemberFixture {
protected:
    // An instant on one fixed test day, by hour and minute.
    static std::int64_t at(std::int64_t hour, std::int64_t minute = 0) {
        return 1'760'000'000'000 + hour * 3'600'000 + minute * 60'000;
    }

    void add_trainer(const std::string& id, const std::string& name, Json extra = Json::object()) {
        Json trainer{{"id", id}, {"fullName", name}};
        trainer.update(extra);
        app.ok("add_trainer", {{"token", admin}, {"trainer", trainer}});
    }

    // An appointment as the appointments page sends it; `trainer_id` absent means none.
    static Json booking(const std::string& id, const std::string& member_id,
                        const std::optional<std::string>& trainer_id, std::int64_t start, std::int64_t end,
                        const std::string& status = "confirmed") {
        Json record{{"id", id},       {"memberId", member_id}, {"bookingType", "PT"}, {"startTime", start},
                    {"endTime", end}, {"status", status}};
        if (trainer_id) record["trainerId"] = *trainer_id;
        return record;
    }
    Reply try_booking(const Json& record, const std::string& token = "") {
        return app.call("add_booking", Json{{"token", token.empty() ? admin : token}, {"booking", record}});
    }

    static Json exercise(const std::string& name, Json extra = Json::object()) {
        Json record{{"exerciseName", name}};
        record.update(extra);
        return record;
    }
    static Json plan(const std::string& id, const std::string& member_id, Json exercises = Json::array()) {
        return Json{{"id", id}, {"memberId", member_id}, {"name", "Plan " + id}, {"exercises", std::move(exercises)}};
    }

    std::int64_t audit_rows(const std::string& action) {
        return count("SELECT COUNT(*) FROM audit_logs WHERE action = ?1", action);
    }
    std::int64_t audit_rows() { return count("SELECT COUNT(*) FROM audit_logs"); }
};

}  // namespace zarvo::testing
