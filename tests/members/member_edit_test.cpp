// Editing a member from the form, blocking, the session pack, and deleting with everything that hangs on it.
#include <gtest/gtest.h>

#include <functional>

#include "members/visits_fixture.hpp"
#include "support/test_values.hpp"

namespace zarvo::testing {
namespace {

// Each test sends whole member records or commands through the app's named calls, then reads the
// tables directly to see what was stored. The helpers build a fresh record from the same defaults
// each time, so a test states only the fields that differ, and the add and every later edit share
// one member id. Refused calls are checked twice: for the exact message, and for rows, audit
// entries or payments that must not have moved. Within a test the steps build on each other, since
// later expectations count on rows left by earlier calls.
class MemberEditTest : public VisitsFixture {
protected:
    // The record starts from the form defaults and not from the stored row. A field set by an
    // earlier edit and left out of this one is therefore sent as missing: after a package was
    // chosen, an unchanged record drops it again.
    Json edited(const std::function<void(Json&)>& change) {
        Json record = member_record(member_id, "Hany");
        change(record);
        return record;
    }
    // An empty token stands for the manager. The Reply is handed back unchecked, so a test can
    // look at either success or the refusal message.
    Reply update(const Json& record, const std::string& token = "") {
        return app.call("update_member", Json{{"token", token.empty() ? admin : token}, {"member", record}});
    }
    // ?1 is bound once and used twice, so the package's name equals its id.
    void add_package(const std::string& id, std::int64_t sessions) {
        exec("INSERT INTO packages (id, name, price, duration_days, created_at, sessions) VALUES (?1, ?1, 500, 30, 0, ?2)",
             id, sessions);
    }
};

TEST_F(MemberEditTest, ChangedAmountPaidIsBookedAsInstalmentOrAdjustment) {
    struct Case {
        std::int64_t paid;
        const char* kind;  // nullptr: no payment row
        std::int64_t amount;
    };
    // The member starts with 300 paid. Raising it to 500 books 500 - 300 = 200 as an instalment,
    // lowering it to 250 books 250 - 300 = -50 as an adjustment, and leaving it at 300 books
    // nothing.
    const Case cases[] = {{500, "installment", 200}, {250, "adjustment", -50}, {300, nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paid);
        // Each round adds the same member id again and the reads below have no WHERE, so the
        // previous round's rows have to go first.
        exec("DELETE FROM members");
        exec("DELETE FROM payments");
        add_member(edited([](Json& m) { m["paidAmount"] = 300; m["remainingAmount"] = 200; }));
        // Adding a member with money paid books a payment of its own. It is cleared here so that a
        // row found afterwards can only come from the edit.
        exec("DELETE FROM payments");
        EXPECT_TRUE(update(edited([&](Json& m) { m["paidAmount"] = c.paid; m["remainingAmount"] = 0; })).ok);
        EXPECT_EQ(count("SELECT COUNT(*) FROM payments"), c.kind ? 1 : 0);
        if (c.kind) {
            EXPECT_EQ(text("SELECT kind FROM payments"), c.kind);
            EXPECT_EQ(count("SELECT amount FROM payments"), c.amount);
            EXPECT_EQ(text("SELECT note FROM payments"), "Member details edited");
        }
        // Total follows paid plus remaining and not the price: in the 250 round it is 250 + 0,
        // although the record still says a subscriptionPrice of 500. With nothing remaining the
        // member counts as paid.
        EXPECT_EQ(count("SELECT paid FROM subscriptions"), c.paid);
        EXPECT_EQ(count("SELECT total FROM subscriptions"), c.paid);
        EXPECT_EQ(text("SELECT payment_status FROM members"), "paid");
    }
}

TEST_F(MemberEditTest, PackageChangeStartsTheSessionCountOver) {
    add_package("PKG-12", 12);
    add_package("PKG-8", 8);
    add_member(edited([](Json& m) { m["packageId"] = "PKG-12"; }));
    // Seven used sessions are written straight to the row, so that a reset to 0 can be told from a
    // count that never moved.
    exec("UPDATE members SET sessions_used = 7");
    // Sending the same package again must keep the count at 7. The spaces around the name show
    // that it is trimmed before it is stored.
    update(edited([](Json& m) { m["packageId"] = "PKG-12"; m["fullName"] = "  Hany Adel "; }));
    EXPECT_EQ(count("SELECT sessions_used FROM members"), 7);
    EXPECT_EQ(text("SELECT full_name FROM members"), "Hany Adel");
    update(edited([](Json& m) { m["packageId"] = "PKG-8"; }));
    EXPECT_EQ(count("SELECT sessions_total FROM members"), 8);
    EXPECT_EQ(count("SELECT sessions_used FROM members"), 0);
    // No packageId in the record means the package is removed: the session total falls to 0 and
    // the subscription's package becomes NULL, which COALESCE turns into readable text.
    update(edited([](Json&) {}));
    EXPECT_EQ(count("SELECT sessions_total FROM members"), 0);
    EXPECT_EQ(text("SELECT COALESCE(package_id, 'none') FROM subscriptions"), "none");
}

TEST_F(MemberEditTest, CardCodeMovesAndKeepsItsFee) {
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('qr_card_fee', '50')");
    add_member(edited([](Json&) {}));
    Json other = member_record("1700000000002", "Other");
    other["qrCode"] = "MEM-000200";
    add_member(other);
    // The member had no card until now, so this edit charges the fee in force, 50, and assigns the
    // code.
    update(edited([](Json& m) { m["qrCode"] = "MEM-000100"; }));
    EXPECT_EQ(count("SELECT qr_card_fee FROM members WHERE id = ?1", member_id), 50);
    EXPECT_EQ(text("SELECT assigned_member_id FROM qr_codes WHERE code = ?1", "MEM-000100"), member_id);

    // Raising the fee before the swap separates the two outcomes: a replaced card keeps the 50
    // already charged, while a new charge would show 80. The old code's row stays, with nobody
    // assigned.
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('qr_card_fee', '80')");
    update(edited([](Json& m) { m["qrCode"] = "MEM-000101"; }));
    EXPECT_EQ(count("SELECT qr_card_fee FROM members WHERE id = ?1", member_id), 50);
    EXPECT_EQ(count("SELECT COUNT(*) FROM qr_codes WHERE code = 'MEM-000100' AND assigned_member_id IS NULL"), 1);

    // The name is changed in the same edit as the taken code, to show that a refusal also holds
    // back the fields that were fine by themselves.
    EXPECT_EQ(update(edited([](Json& m) { m["qrCode"] = "MEM-000200"; m["fullName"] = "Changed"; })).error,
              "This code is used by another member");
    EXPECT_EQ(text("SELECT full_name FROM members WHERE id = ?1", member_id), "Hany");

    // Leaving the code out gives the card up: the fee returns to 0 and the code is free again.
    update(edited([](Json&) {}));
    EXPECT_EQ(count("SELECT qr_card_fee FROM members WHERE id = ?1", member_id), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM qr_codes WHERE code = 'MEM-000101' AND assigned_member_id IS NULL"), 1);
}

TEST_F(MemberEditTest, EditsThatAreRefusedChangeNothing) {
    add_member(edited([](Json&) {}));
    // The stored member is male, so the women's desk is refused on the member as stored. The men's
    // desk may open him and is refused only for the gender it tries to give him.
    const std::string women_desk = sign_in_with_keys(app, admin, {"members:edit"}, "female");
    const std::string men_desk = sign_in_with_keys(app, admin, {"members:edit"}, "male");
    struct Case {
        const char* scenario;
        Json record;
        std::string token;
        const char* error;
    };
    // Each record breaks one rule and is otherwise the default. The absurd amount, 9 × 10^18,
    // still fits a signed 64-bit integer (largest about 9.22 × 10^18), so it has to be refused by
    // its size and not because it fails to parse.
    const Case cases[] = {
        {"unknown member", edited([](Json& m) { m["id"] = "ghost"; }), admin, "Member not found"},
        {"blank name", edited([](Json& m) { m["fullName"] = "   "; }), admin, "Name and phone number are required"},
        {"blank phone", edited([](Json& m) { m["phoneNumber"] = ""; }), admin, "Name and phone number are required"},
        {"end before start", edited([](Json& m) { m["subscriptionEndDate"] = "2024-12-31"; }), admin,
         "Start and end dates must be valid dates (YYYY-MM-DD), with the end not before the start"},
        {"not a date", edited([](Json& m) { m["subscriptionStartDate"] = "2025-02-30"; }), admin,
         "Start and end dates must be valid dates (YYYY-MM-DD), with the end not before the start"},
        {"absurd amount", edited([](Json& m) { m["paidAmount"] = 9'000'000'000'000'000'000; }), admin,
         "Invalid amount"},
        {"paid turned negative", edited([](Json& m) { m["paidAmount"] = -400; }), admin, "Invalid amount"},
        {"negative debt", edited([](Json& m) { m["remainingAmount"] = -5000; }), admin, "Invalid amount"},
        {"negative price", edited([](Json& m) { m["subscriptionPrice"] = -1; }), admin, "Invalid amount"},
        {"negative discount", edited([](Json& m) { m["discountAmount"] = -100; }), admin, "Invalid amount"},
        {"other gender's member", edited([](Json&) {}), women_desk, "You're not allowed to see this member's data"},
        {"to the other gender", edited([](Json& m) { m["gender"] = "female"; }), men_desk,
         "You can only add members of the gender set for your account"},
        {"a photo that is an address", edited([](Json& m) { m["photo"] = "https://tracker.example/p.png?who=hany"; }),
         admin, "Invalid photo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        EXPECT_EQ(update(c.record, c.token).error, c.error);
    }
    EXPECT_EQ(audits("update_member"), 0);
    // These two kinds are what an edit books, so the payment from adding the member does not
    // disturb the count.
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE kind IN ('installment', 'adjustment')"), 0);
    EXPECT_EQ(count("SELECT paid_amount + remaining_amount FROM members WHERE id = ?1", member_id), 500);
}

// The window shows a member's photo wherever the member appears: only a picture of its own is
// taken, never an address it would fetch each time.
TEST_F(MemberEditTest, APhotoIsAPictureInsideTheRecordOrNothing) {
    const std::string png = "data:image/png;base64,iVBORw0KGgo=";
    struct Case {
        const char* scenario;
        Json photo;
        bool accepted;
    };
    // The accepted kinds are JPEG, PNG and WebP with base64 content, or no photo at all. The last
    // case is made of valid base64 characters and has a length divisible by four, so its size is
    // the only thing against it.
    const Case cases[] = {
        {"none", nullptr, true},
        {"empty", "", true},
        {"a JPEG", "data:image/jpeg;base64,/9j/4AAQSkZJRg==", true},
        {"a PNG", png, true},
        {"a WebP", "data:image/webp;base64,UklGRg==", true},
        {"an address", "https://tracker.example/p.png?who=x", false},
        {"a relative address", "/p.png", false},
        {"an SVG", "data:image/svg+xml;base64,PHN2Zz4=", false},
        {"no data", "data:image/png;base64,", false},
        {"not base64", "data:image/png;base64,<script>", false},
        {"a megabyte and more", "data:image/png;base64," + std::string(1'000'000, 'A'), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // The id takes the old value of n and the name the new one: the first round gives an id
        // ending in 10 and "Photo 1". Separate ids let every round's member stay in the table.
        const std::string id = "17000000009" + std::to_string(10 + n++);
        Json record = member_record(id, "Photo " + std::to_string(n));
        record["photo"] = c.photo;
        // Called directly because add_member returns only the answer's Json, without the ok flag
        // and error needed here.
        const Reply added = app.call("add_member", Json{{"token", admin}, {"member", record}});
        EXPECT_EQ(added.ok, c.accepted) << added.error;
        if (!c.accepted) {
            EXPECT_EQ(added.error, "Invalid photo");
            EXPECT_EQ(count("SELECT COUNT(*) FROM members WHERE id = ?1", id), 0);
            // Nor may an edit put it in the place of a good one.
            record["photo"] = png;
            // Reusing the id works because the refused add left no row behind.
            add_member(record);
            record["photo"] = c.photo;
            EXPECT_EQ(update(record).error, "Invalid photo");
            EXPECT_EQ(text("SELECT photo FROM members WHERE id = ?1", id), png);
        }
    }
}

TEST_F(MemberEditTest, BlockingAndSessionAdjustments) {
    add_member(edited([](Json&) {}));
    const auto block = [&](const std::string& id, bool blocked, Json reason) {
        Json args{{"token", admin}, {"memberId", id}, {"blocked", blocked}};
        if (!reason.is_null()) args["reason"] = reason;
        return app.call("set_member_block", args);
    };
    EXPECT_TRUE(block(member_id, true, "Rude to staff").ok);
    EXPECT_EQ(count("SELECT blocked FROM members"), 1);
    EXPECT_EQ(text("SELECT block_reason FROM members"), "Rude to staff");
    // The reason for unblocking goes to the audit log only, while the block reason on the member
    // is cleared.
    EXPECT_TRUE(block(member_id, false, "Apologised").ok);
    EXPECT_EQ(count("SELECT blocked FROM members"), 0);
    EXPECT_EQ(text("SELECT COALESCE(block_reason, 'none') FROM members"), "none");
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'unblock_member'"), "Apologised");
    // A member that doesn't exist leaves no audit row, so the count below stays at the one real
    // block.
    EXPECT_EQ(block("ghost", true, "x").error, "Member not found");
    EXPECT_EQ(audits("block_member"), 1);

    const auto adjust = [&](const std::string& id, std::int64_t delta) {
        return app.call("adjust_sessions", Json{{"token", admin}, {"memberId", id}, {"delta", delta}});
    };
    exec("UPDATE members SET sessions_total = 3");
    // 3 - 5 would be -2, and the total stops at 0. The next +1 then gives 1, so no shortfall is
    // carried over. The audit log keeps the -5 that was asked for, not the 3 actually taken.
    EXPECT_TRUE(adjust(member_id, -5).ok);
    EXPECT_EQ(count("SELECT sessions_total FROM members"), 0);
    EXPECT_TRUE(adjust(member_id, 1).ok);
    EXPECT_EQ(count("SELECT sessions_total FROM members"), 1);
    EXPECT_EQ(text("SELECT group_concat(details, ' ') FROM audit_logs WHERE action = 'adjust_sessions'"), "-5 1");
    // One past the upper limit, then a value far below the lower one. Neither reaches the audit
    // log, which still holds two rows at the end.
    EXPECT_EQ(adjust(member_id, 1'000'001).error, "The change must be between -1,000,000 and 1,000,000 sessions");
    EXPECT_EQ(adjust(member_id, -9'000'000'000'000'000'000).error,
              "The change must be between -1,000,000 and 1,000,000 sessions");
    EXPECT_EQ(adjust("ghost", 1).error, "Member not found");
    EXPECT_EQ(audits("adjust_sessions"), 2);
}

TEST_F(MemberEditTest, DeletingAMemberTakesTheirRowsAndFreesTheirCodes) {
    add_member(edited([](Json& m) { m["qrCode"] = "MEM-000100"; }));
    // A second member with a visit shows that the deletion is limited to the one asked for.
    add_current_member("1700000000002");
    checkin(member_id);
    checkin("1700000000002");
    app.ok("add_progress", {{"token", admin}, {"entry", {{"memberId", member_id}, {"weightKg", 80.5}}}});
    exec("INSERT INTO subscription_freezes (id, member_id, start_date, end_date, status, days) "
         "VALUES ('fz', ?1, '2025-01-05', '2025-01-06', 'completed', 2)",
         std::string(member_id));

    app.ok("delete_member", {{"token", admin}, {"id", member_id}});
    // A table name can't be bound as a parameter, so it is joined into the SQL from this fixed
    // list.
    for (const char* table : {"attendance_logs", "subscriptions", "member_progress", "subscription_freezes"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE member_id = ?1", member_id), 0);
    }
    EXPECT_EQ(visits("1700000000002"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM qr_codes WHERE code = 'MEM-000100' AND assigned_member_id IS NULL"), 1);
    // The payment booked when the member was added outlives them and still carries their id, so
    // money received stays on record.
    EXPECT_EQ(count("SELECT COUNT(*) FROM payments WHERE member_id = ?1", member_id), 1);
    EXPECT_EQ(text("SELECT details FROM audit_logs WHERE action = 'delete_member'"), "Hany");

    EXPECT_EQ(app.error("delete_member", {{"token", admin}, {"id", member_id}}), "Member not found");
    EXPECT_EQ(audits("delete_member"), 1);
    // The id names nobody, yet the answer is about permission: the right to delete is checked
    // before the member is looked up.
    EXPECT_EQ(app.error("delete_member", {{"token", sign_in_with_keys(app, admin, {"members:edit"})}, {"id", "x"}}),
              "PERMISSION_DENIED:members:delete");
}

}  // namespace
}  // namespace zarvo::testing
