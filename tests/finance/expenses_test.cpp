// The club's expenses: recording them under a category, listing a period, deleting a mistake.
#include <gtest/gtest.h>

#include <mutex>

#include "finance/expenses.hpp"
#include "members/member_fixture.hpp"

namespace zarvo::testing {
namespace {

// Drives the expense commands through the app with a session token, then checks both the reply and
// the rows left in expenses and audit_logs. Where time or recorder matters, rows are inserted or
// adjusted by SQL, since the add_expense calls pass neither. Listings are reduced to a
// comma-joined string of ids, so one comparison checks membership and order together. The last
// test goes below the commands and calls the row query directly while holding the database lock.
class ExpensesTest : public MemberFixture {
protected:
    std::int64_t audits(const std::string& action) {
        return count("SELECT COUNT(*) FROM audit_logs WHERE action = ?1", action);
    }
    // An expense recorded by `user_id` (NULL when absent) at a chosen instant.
    void insert_expense(const std::string& id, std::int64_t created_at, const std::optional<std::string>& user_id,
                        std::int64_t amount = 100) {
        // Category and method are literals in the SQL, so amount binds to ?2 rather than ?3. The
        // note is left unset.
        exec("INSERT INTO expenses (id, category, amount, method, user_id, created_at) VALUES (?1, 'Cleaning', ?2, "
             "'cash', ?3, ?4)",
             id, amount, user_id, created_at);
    }
    Json list(const std::string& token, std::int64_t from, std::int64_t to) {
        return app.ok("get_expenses", {{"token", token}, {"from", from}, {"to", to}});
    }
    // Keeps the order of the reply. An empty list gives "", which is what the tests for empty
    // periods compare against.
    static std::string ids(const Json& rows) {
        std::string joined;
        for (const Json& row : rows) joined += (joined.empty() ? "" : ",") + row["id"].get<std::string>();
        return joined;
    }
};

TEST_F(ExpensesTest, CategoryIsStoredTrimmedWhileTheAuditKeepsItAsTyped) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    // Trimming covers Unicode spaces as well as ASCII ones but leaves inner spaces alone. A
    // category that is blank or becomes blank is accepted and stored as "", and a leading equals
    // sign is kept unchanged.
    const Case cases[] = {
        {"  Rent  ", "Rent"},
        {"\u00A0\u2003Rent\u2003\u00A0", "Rent"},  // no-break and em spaces, as pasted from a document
        {"\t\u3000صيانة أجهزة\n", "صيانة أجهزة"},
        {"Electricity & water", "Electricity & water"},
        {"   ", ""},
        {"", ""},
        {"=1+1", "=1+1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Every case uses amount 500 and expects exactly one audit row, so rows from the previous
        // case would spoil the lookups below.
        exec("DELETE FROM expenses");
        exec("DELETE FROM audit_logs");
        EXPECT_TRUE(app.ok("add_expense", {{"token", admin}, {"category", c.typed}, {"amount", 500}}).is_null());
        EXPECT_EQ(text("SELECT category FROM expenses WHERE amount = ?1", "500"), c.stored);
        // Details are the untrimmed category, one space and the amount: "  Rent  " gives "  Rent
        // 500", and an empty category gives " 500".
        EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = ?1", "add_expense"), std::string(c.typed) + " 500");
        EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE resource_type = 'expenses' AND resource_id IS NULL"), 1);
    }
}

TEST_F(ExpensesTest, AnExpenseReadsBackWithItsRecorderAndNote) {
    app.ok("add_expense", {{"token", admin}, {"category", "Petty cash"}, {"amount", 35}, {"method", "wallet"},
                           {"note", "Light bulbs"}});
    app.ok("add_expense", {{"token", admin}, {"category", "Rent"}, {"amount", 9000}});
    // Fixed instants replace the recorded ones, making the order predictable and placing both rows
    // inside the 0 to 10,000 period listed below.
    exec("UPDATE expenses SET created_at = 1000 WHERE category = 'Petty cash'");
    exec("UPDATE expenses SET created_at = 2000 WHERE category = 'Rent'");
    // This recorder id belongs to no user. The row must still be listed, keeping its userId and
    // giving a null userName.
    insert_expense("e-gone", 3000, std::string("user-long-gone"));

    const Json rows = list(admin, 0, 10'000);
    // Stops the test here on a wrong size, because the checks below index rows 0 to 2.
    ASSERT_EQ(rows.size(), 3u);
    // Newest first.
    EXPECT_EQ(rows[0]["id"], "e-gone");
    EXPECT_EQ(rows[0]["userId"], "user-long-gone");
    EXPECT_TRUE(rows[0]["userName"].is_null());
    EXPECT_EQ(rows[1]["category"], "Rent");
    // Rent was added without method or note: the method falls back to cash and the note reads back
    // as null.
    EXPECT_EQ(rows[1]["method"], "cash");
    EXPECT_TRUE(rows[1]["note"].is_null());
    const Json& petty = rows[2];
    std::vector<std::string> keys;
    for (const auto& [key, value] : petty.items()) keys.push_back(key);
    // Comparing vectors checks the key order too. It is not alphabetical, so the Json type has to
    // preserve insertion order.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "category", "amount", "method", "note", "userId", "userName",
                                              "createdAt"}));
    EXPECT_EQ(petty["amount"], 35);
    EXPECT_EQ(petty["method"], "wallet");
    EXPECT_EQ(petty["note"], "Light bulbs");
    EXPECT_EQ(petty["userId"], user_id_of(app, admin));
    EXPECT_EQ(petty["userName"], "Club Manager");
    EXPECT_EQ(petty["createdAt"], 1000);
    EXPECT_EQ(petty["id"].get<std::string>().size(), 36u);
}

TEST_F(ExpensesTest, WhoSeesWhoseExpenses) {
    struct Case {
        std::vector<std::string> keys;
        const char* error;  // nullptr: listed
        bool everyone;
    };
    // Either view key opens the list, limited to the caller's own rows. Adding expenses:delete,
    // reports:view or cashbox:view_all widens it to everyone's, but the last case shows that wider
    // keys without a view key are refused.
    const Case cases[] = {
        {{"expenses:view"}, nullptr, false},
        {{"cashbox:view"}, nullptr, false},
        {{"expenses:view", "expenses:delete"}, nullptr, true},
        {{"expenses:view", "reports:view"}, nullptr, true},
        {{"cashbox:view", "cashbox:view_all"}, nullptr, true},
        {{"expenses:create", "expenses:delete", "reports:view"}, "PERMISSION_DENIED:expenses:view", false},
    };
    const std::string other = user_id_of(app, admin);
    for (const Case& c : cases) {
        std::string keys;
        for (const std::string& key : c.keys) keys += key + " ";
        SCOPED_TRACE(keys);
        // The same three ids are inserted again for each case.
        exec("DELETE FROM expenses");
        const std::string token = sign_in_with_keys(app, admin, c.keys);
        insert_expense("e-mine", 100, user_id_of(app, token));
        insert_expense("e-other", 200, other);
        insert_expense("e-nobody", 300, std::nullopt);  // written before expenses carried their recorder
        if (c.error) {
            EXPECT_EQ(app.error("get_expenses", {{"token", token}, {"from", 0}, {"to", 1000}}), c.error);
            continue;
        }
        // The narrow listing leaves out the row with no recorder as well as the other user's.
        EXPECT_EQ(ids(list(token, 0, 1000)), c.everyone ? "e-nobody,e-other,e-mine" : "e-mine");
    }
    // The refused last case inserted its rows before its check, so all three are still there for
    // the admin.
    EXPECT_EQ(ids(list(admin, 0, 1000)), "e-nobody,e-other,e-mine");
}

TEST_F(ExpensesTest, APeriodIncludesItsStartAndNotItsEnd) {
    const std::int64_t day = 86'400'000;
    const std::int64_t midnight = 1'735'682'400'000;  // 2025-01-01 00:00 at UTC+2
    // The four rows sit on the day's edges, one millisecond apart at each boundary. Adjacent
    // periods share a boundary value, and e-next at that instant is listed only in the later one.
    insert_expense("e-before", midnight - 1, std::nullopt);
    insert_expense("e-start", midnight, std::nullopt);
    insert_expense("e-late", midnight + day - 1, std::nullopt);
    insert_expense("e-next", midnight + day, std::nullopt);

    EXPECT_EQ(ids(list(admin, midnight, midnight + day)), "e-late,e-start");
    EXPECT_EQ(ids(list(admin, midnight + day, midnight + 2 * day)), "e-next");
    // A reversed or zero-length period is an empty list, not an error.
    EXPECT_EQ(ids(list(admin, midnight + day, midnight)), "");
    EXPECT_EQ(ids(list(admin, midnight, midnight)), "");
}

TEST_F(ExpensesTest, DeletingRemovesOnceAndAnUnknownIdIsNotFound) {
    // The clerk records the expense but lacks expenses:delete, so having recorded it is not enough
    // to delete it.
    const std::string clerk = sign_in_with_keys(app, admin, {"expenses:view", "expenses:create"});
    const std::string manager = sign_in_with_keys(app, admin, {"expenses:view", "expenses:delete"});
    app.ok("add_expense", {{"token", clerk}, {"category", "Cleaning"}, {"amount", 80}});
    // Read from the table because add_expense replies with null, not the new id.
    const std::string id = text("SELECT id FROM expenses WHERE category = ?1", "Cleaning");

    EXPECT_EQ(app.error("delete_expense", {{"token", clerk}, {"id", id}}), "PERMISSION_DENIED:expenses:delete");
    // Anyone who may delete expenses deletes any clerk's.
    EXPECT_TRUE(app.ok("delete_expense", {{"token", manager}, {"id", id}}).is_null());
    EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'delete_expense' AND resource_id = ?1", id), 1);

    // The first id was deleted just above, so a repeated delete gets the same answer as an id that
    // never existed.
    for (const std::string& missing : {id, std::string("no-such-expense"), std::string("")}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(app.error("delete_expense", {{"token", manager}, {"id", missing}}), "Expense not found");
    }
    // Still one: the denied attempt and the three misses left no audit row.
    EXPECT_EQ(audits("delete_expense"), 1);
}

TEST_F(ExpensesTest, RefusalsWriteNothing) {
    const std::string viewer = sign_in_with_keys(app, admin, {"expenses:view"});
    EXPECT_EQ(app.error("add_expense", {{"token", viewer}, {"category", "Rent"}, {"amount", 0}}),
              "PERMISSION_DENIED:expenses:create");
    EXPECT_EQ(app.error("add_expense", {{"token", "expired"}, {"category", "Rent"}, {"amount", 10}}),
              "SESSION_INVALID");
    // Matches only part of the message, so the surrounding wording may change.
    EXPECT_NE(app.error("add_expense", {{"token", admin}, {"amount", 10}}).find("missing required key category"),
              std::string::npos);
    EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), 0);
    EXPECT_EQ(audits("add_expense"), 0);
}

TEST_F(ExpensesTest, ADamagedRowOrAWrongStatementGivesTheDatabaseTextAndNoRows) {
    // The text sits in amount, the third column, hence index 2 counting from zero. Its created_at
    // of 5 falls inside the requested period, and this single unreadable row fails the whole
    // listing.
    exec("INSERT INTO expenses (id, category, amount, method, created_at) VALUES ('e-bad', 'Rent', 'a lot', 'cash', 5)");
    EXPECT_EQ(app.error("get_expenses", {{"token", admin}, {"from", 0}, {"to", 10}}),
              "Invalid column type Text at index: 2");

    // Taken only after the command above has returned: std::mutex is not recursive, so a command
    // locking it again on this thread would deadlock.
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    // The statement has one placeholder but is given two bounds, 0 and 1. The mismatch must come
    // back as an error result carrying the database's text.
    auto rows = query_expense_rows(app.db(), std::string(expense_row_select) + " WHERE e.created_at >= ?1", 0, 1);
    ASSERT_FALSE(rows.ok());
    EXPECT_NE(rows.error().find("Wrong number of parameters"), std::string::npos);
}

}  // namespace
}  // namespace zarvo::testing
