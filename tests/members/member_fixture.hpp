// A fresh club with a signed-in manager, and small helpers to add members and read rows back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "db/query.hpp"
#include "support/auth_helpers.hpp"
#include "support/scoped_state.hpp"
#include "support/test_app.hpp"
#include "system/text.hpp"

namespace zarvo::testing {

// Answers in Arabic while it lives, and in the language before it afterwards.
struct ArabicInterface : ScopedLanguage {
    ArabicInterface() : ScopedLanguage(false) {}
};

class MemberFixture : public ::testing::Test {
protected:
    TestApp app;
    std::string admin = sign_in_admin(app);

    // A member record as the member form sends it; tests change what they need.
    static Json member_record(const std::string& id, const std::string& name, const std::string& gender = "male") {
        return Json{{"id", id},
                    {"fullName", name},
                    {"gender", gender},
                    {"phoneNumber", "01000000000"},
                    {"subscriptionPrice", 500},
                    {"subscriptionStartDate", "2025-01-01"},
                    {"subscriptionEndDate", "2025-01-31"},
                    {"paidAmount", 500},
                    {"remainingAmount", 0}};
    }

    Json add_member(const Json& record, Json extra = Json::object()) {
        extra["token"] = admin;
        extra["member"] = record;
        return app.ok("add_member", extra);
    }

    void add_simple_member(const std::string& id, const std::string& gender = "male") {
        add_member(member_record(id, "Member " + id, gender));
    }

    std::int64_t count(const std::string& sql, const std::string& value) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        return query_i64(app.db(), sql, value);
    }
    std::int64_t count(const std::string& sql) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        return query_i64(app.db(), sql);
    }
    template <class... Values>
    void exec(const std::string& sql, const Values&... values) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        app.db().execute(sql, values...);
    }
    std::string text(const std::string& sql, const std::string& value) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement statement = app.db().prepare(sql);
        statement.bind_all(value);
        return statement.step() ? statement.text(0) : std::string("<no row>");
    }
};

}  // namespace zarvo::testing
