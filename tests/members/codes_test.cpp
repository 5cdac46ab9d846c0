// Printed card batches and handing the lowest free card to a member.
#include <gtest/gtest.h>

#include "members/member_fixture.hpp"

namespace zarvo::testing {
namespace {

// These tests create batches of card codes, list and delete them, and hand free ones to members. A
// batch is either numbered by the back end, going on from the highest number stored for its
// prefix, or registered from a given list of codes. Both ways write the same qr_codes table, from
// which stock checks and hand-outs then draw. Rows inserted with SQL stand for older codes whose
// shape the numbering has to cope with. Failed calls are followed by counts that show nothing was
// stored or used up.
class CodesTest : public MemberFixture {
protected:
    // Without a batch name the argument is left out altogether, so the back end has to make up its
    // own.
    Json generate(std::int64_t n, const std::string& format, std::optional<std::string> batch = std::nullopt) {
        Json args = {{"token", admin}, {"count", n}, {"format", format}};
        if (batch) args["batchId"] = *batch;
        return app.ok("generate_qr_codes", args);
    }
    // The order of the rows is kept, so comparing the result checks the sequence as well as the
    // codes.
    std::vector<std::string> codes_of(const Json& rows) {
        std::vector<std::string> codes;
        for (const Json& row : rows) codes.push_back(row["code"]);
        return codes;
    }
};

TEST_F(CodesTest, BatchesNumberOnAcrossFormatsWithSixDigitPadding) {
    const Json first = generate(3, "qr", "front-desk");
    EXPECT_EQ(codes_of(first), (std::vector<std::string>{"MEM-000001", "MEM-000002", "MEM-000003"}));
    // The whole batch carries one timestamp, so its rows can't differ in age.
    EXPECT_EQ(first[0]["createdAt"], first[2]["createdAt"]);
    EXPECT_TRUE(first[0]["assignedMemberId"].is_null());
    EXPECT_EQ(first[0]["codeFormat"], "qr");
    EXPECT_EQ(first[0]["batchId"], "front-desk");

    // The format "both" shares the "MEM-" sequence, which runs across batches: after 1 to 3 in
    // front-desk, the next is 4.
    const Json both = generate(1, "both");
    EXPECT_EQ(both[0]["code"], "MEM-000004");
    EXPECT_EQ(both[0]["codeFormat"], "both");
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // prefix of the made-up name.
    EXPECT_EQ(both[0]["batchId"].get<std::string>().rfind("batch-", 0), 0u);

    // Barcodes have their own prefix and their own sequence, which starts at 1 although four
    // "MEM-" codes exist.
    EXPECT_EQ(generate(1, "barcode")[0]["code"], "BAR-000001");
    // Any other format text numbers with "MEM-" and is stored as given.
    EXPECT_EQ(generate(1, "Barcode")[0]["code"], "MEM-000005");
}

TEST_F(CodesTest, StartNumberReadsOddCodesAndGrowsPastSixDigits) {
    // A lower-case prefix still counts when the highest number is looked for: 100 is found, so the
    // next code is 101.
    exec("INSERT INTO qr_codes(code, batch_id, created_at) VALUES ('mem-000100', 'legacy', 0)");
    EXPECT_EQ(generate(1, "qr")[0]["code"], "MEM-000101");
    // The digits are read up to the first other character, so this counts as 999999. The next
    // number has seven digits, because six is only the smallest width and longer numbers aren't
    // cut.
    exec("INSERT INTO qr_codes(code, batch_id, created_at) VALUES ('MEM-999999x', 'legacy', 0)");
    EXPECT_EQ(codes_of(generate(2, "qr")), (std::vector<std::string>{"MEM-1000000", "MEM-1000001"}));
}

TEST_F(CodesTest, NumberingThatWouldPassTheLargestIntegerFailsAndKeepsNothing) {
    // This is one below the largest signed 64-bit integer, so exactly one more code can be
    // numbered. The call after that has to be refused, since adding 1 would overflow.
    exec("INSERT INTO qr_codes(code, batch_id, created_at) VALUES ('MEM-9223372036854775806', 'legacy', 0)");
    EXPECT_EQ(generate(1, "qr")[0]["code"], "MEM-9223372036854775807");
    const std::string refusal =
        app.error("generate_qr_codes", {{"token", admin}, {"count", 1}, {"format", "qr"}, {"batchId", "late"}});
    EXPECT_NE(refusal.find("largest possible number"), std::string::npos) << refusal;
    // The refusal must come without a row, or a batch called "late" would exist with nothing valid
    // in it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM qr_codes WHERE batch_id = 'late'"), 0);
}

TEST_F(CodesTest, CountIsClampedAndAnEmptyCallIsStillAudited) {
    EXPECT_EQ(generate(0, "qr", "none"), Json::array());
    // A negative count is treated as 0: the call succeeds, returns an empty list and is audited
    // with the count 0, like the one before.
    EXPECT_EQ(generate(-5, "qr", "none"), Json::array());
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'generate_qr' AND details = '0'"), 2);
    // 9,000 is cut down to the limit of 5,000 instead of being refused. A given list of codes that
    // is too long is refused, as a later test shows.
    EXPECT_EQ(generate(9000, "qr", "big").size(), 5000u);
    // MAX compares text here. It finds the highest number only because the padding gives all these
    // codes the same length.
    EXPECT_EQ(text("SELECT MAX(code) FROM qr_codes WHERE batch_id = ?1", "big"), "MEM-005000");
}

TEST_F(CodesTest, BatchesListNewestFirstWithTheirCountsAndSmallestFormat) {
    generate(2, "qr", "mixed");
    generate(1, "barcode", "mixed");
    generate(4, "qr", "second");
    // Times set by hand make the order certain, since batches made in quick succession could share
    // a timestamp. "mixed" was made first but gets the later time, so the list must follow
    // created_at and not the order of insertion.
    exec("UPDATE qr_codes SET created_at = 100 WHERE batch_id = 'mixed'");
    exec("UPDATE qr_codes SET created_at = 50 WHERE batch_id = 'second'");
    const Json batches = app.ok("get_qr_batches", {{"token", admin}});
    ASSERT_EQ(batches.size(), 2u);
    // Two "qr" and one "barcode" code make 3, and the batch shows "barcode" because it sorts
    // before "qr" as text.
    EXPECT_EQ(batches[0], (Json{{"batchId", "mixed"}, {"createdAt", 100}, {"count", 3}, {"codeFormat", "barcode"}}));
    EXPECT_EQ(batches[1]["count"], 4);
    const Json listed = app.ok("get_qr_codes_by_batch", {{"token", admin}, {"batchId", "mixed"}});
    // The codes of a batch come sorted by code: the barcode was made last and is listed first.
    EXPECT_EQ(codes_of(listed), (std::vector<std::string>{"BAR-000001", "MEM-000001", "MEM-000002"}));
    EXPECT_EQ(app.ok("get_qr_codes_by_batch", {{"token", admin}, {"batchId", "nope"}}), Json::array());
}

TEST_F(CodesTest, AMemberGetsTheLowestFreeCodeAndTheCurrentFee) {
    // The higher code is inserted first, so handing out MEM-000009 shows that the code decides and
    // not the order of insertion.
    exec("INSERT INTO qr_codes(code, batch_id, created_at) VALUES ('MEM-000010', 'b', 0), ('MEM-000009', 'b', 0),"
         " ('BAR-000001', 'b', 0)");
    exec("INSERT OR REPLACE INTO settings (key, value) VALUES ('qr_card_fee', '25')");
    add_simple_member("1700000000001");
    // Three codes are free, but barcodes don't count as stock for members, which leaves 2.
    EXPECT_EQ(app.ok("check_qr_stock", {{"token", admin}}), 2);

    EXPECT_EQ(app.ok("generate_unique_qr_for_member", {{"token", admin}, {"memberId", "1700000000001"}}),
              "MEM-000009");
    const Json member = app.ok("get_members", {{"token", admin}})[0];
    EXPECT_EQ(member["qrCode"], "MEM-000009");
    // The fee is copied from the setting to the member together with the code.
    EXPECT_EQ(member["qrCardFee"], 25);
    EXPECT_EQ(text("SELECT assigned_member_id FROM qr_codes WHERE code = ?1", "MEM-000009"), "1700000000001");
    EXPECT_EQ(app.ok("check_qr_stock", {{"token", admin}}), 1);
    // A member who already holds a code keeps it and nothing is used up.
    EXPECT_EQ(app.ok("generate_unique_qr_for_member", {{"token", admin}, {"memberId", "1700000000001"}}),
              "MEM-000009");
    EXPECT_EQ(app.ok("check_qr_stock", {{"token", admin}}), 1);
}

TEST_F(CodesTest, NoFreeMemberCodeAndUnknownMembersUseNothingUp) {
    add_simple_member("1700000000001");
    exec("INSERT INTO qr_codes(code, batch_id, created_at) VALUES ('BAR-000001', 'b', 0)");
    EXPECT_EQ(app.ok("check_qr_stock", {{"token", admin}}), 0);
    EXPECT_EQ(app.error("generate_unique_qr_for_member", {{"token", admin}, {"memberId", "1700000000001"}}),
              "ERR_NO_AVAILABLE_QR");

    // With a free code in stock, the next refusal can only be about the unknown member. The stock
    // of 1 afterwards shows that the code wasn't taken on the way.
    generate(1, "qr");
    EXPECT_EQ(app.error("generate_unique_qr_for_member", {{"token", admin}, {"memberId", "ghost"}}),
              "Member not found");
    EXPECT_EQ(app.ok("check_qr_stock", {{"token", admin}}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM qr_codes WHERE assigned_member_id IS NOT NULL"), 0);
}

TEST_F(CodesTest, DeletingABatchKeepsTheCodesMembersHold) {
    generate(10, "qr", "ten");
    add_simple_member("1700000000001");
    add_simple_member("1700000000002");
    add_simple_member("1700000000003");
    for (const char* id : {"1700000000001", "1700000000002", "1700000000003"}) {
        app.ok("generate_unique_qr_for_member", {{"token", admin}, {"memberId", id}});
    }
    app.ok("delete_qr_batch", {{"token", admin}, {"batchId", "ten"}});
    // Three of the ten codes are held by members, so seven go and the batch stays listed with 3.
    EXPECT_EQ(app.ok("get_qr_batches", {{"token", admin}})[0]["count"], 3);
    EXPECT_EQ(app.error("delete_qr_batch", {{"token", admin}, {"batchId", "never-made"}}), "Batch not found");
    // Only the deletion that found a batch is audited, not the refused one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'delete_qr_batch'"), 1);
}

TEST_F(CodesTest, PermissionsAndGenderScope) {
    add_simple_member("1700000000001", "female");
    generate(2, "qr");
    const std::string viewer = sign_in_with_keys(app, admin, {"qr:view"});
    EXPECT_EQ(app.error("generate_qr_codes", {{"token", viewer}, {"count", 1}, {"format", "qr"}}),
              "PERMISSION_DENIED:qr:create");
    EXPECT_EQ(app.error("delete_qr_batch", {{"token", viewer}, {"batchId", "x"}}), "PERMISSION_DENIED:qr:delete");
    EXPECT_EQ(app.error("generate_unique_qr_for_member", {{"token", viewer}, {"memberId", "1700000000001"}}),
              "PERMISSION_DENIED:members:create");
    const std::string stock_only = sign_in_with_keys(app, admin, {});
    // The stock count needs no permission key at all, whereas listing the batches does.
    EXPECT_EQ(app.ok("check_qr_stock", {{"token", stock_only}}), 2);
    EXPECT_EQ(app.error("get_qr_batches", {{"token", stock_only}}), "PERMISSION_DENIED:qr:view");

    // The edit permission gets this account past the permission check, which names only
    // members:create when it refuses. What stops it is the member's gender.
    const std::string men_desk = sign_in_with_keys(app, admin, {"members:edit"}, "male");
    EXPECT_EQ(app.error("generate_unique_qr_for_member", {{"token", men_desk}, {"memberId", "1700000000001"}}),
              "You're not allowed to see this member's data");
    // Both codes made at the start are still free after the refused hand-outs.
    EXPECT_EQ(app.ok("check_qr_stock", {{"token", admin}}), 2);
}

// A print shop's card run registered from its spreadsheet: the codes as read, cleaned.
TEST_F(CodesTest, GivenCodesAreCleanedAndCodesAlreadyKnownAreSkipped) {
    generate(1, "qr", "earlier");  // MEM-000001
    // The count of 99 has no effect once codes are given. Of the eight entries, two are blank, one
    // repeats PS-2 and MEM-000001 is already stored, which leaves four. PS-1 and ps-1 are
    // different codes, and the no-break space after PS-3 is trimmed like an ordinary blank.
    const Json made = app.ok("generate_qr_codes",
                             {{"token", admin},
                              {"count", 99},
                              {"batchId", "print-shop"},
                              {"format", "barcode"},
                              {"codes", {"  PS-2 ", "", "PS-1", "PS-2", " \t ", "MEM-000001", "ps-1", "PS-3\u00a0"}}});
    // The codes come back in the order of the sheet and not sorted, with a repeated code at its
    // first place.
    EXPECT_EQ(codes_of(made), (std::vector<std::string>{"PS-2", "PS-1", "ps-1", "PS-3"}));
    for (const Json& row : made) {
        EXPECT_EQ(row["batchId"], "print-shop");
        EXPECT_EQ(row["codeFormat"], "barcode");
        EXPECT_TRUE(row["assignedMemberId"].is_null());
        EXPECT_EQ(row["createdAt"], made[0]["createdAt"]);
    }
    // A skipped code stays in the batch it came from and isn't moved to the new one.
    EXPECT_EQ(text("SELECT batch_id FROM qr_codes WHERE code = ?1", "MEM-000001"), "earlier");
    EXPECT_EQ(count("SELECT COUNT(*) FROM qr_codes WHERE batch_id = ?1", "print-shop"), 4);
    // The audit row holds the number of codes inserted, 4, and neither the requested count nor the
    // length of the list.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'generate_qr' AND resource_id = 'print-shop'"
                    " AND details = '4'"),
              1);
    // Registering the same run again inserts nothing and says so.
    EXPECT_EQ(app.ok("generate_qr_codes",
                     {{"token", admin}, {"count", 1}, {"batchId", "print-shop"}, {"format", "qr"}, {"codes", {"PS-1"}}}),
              Json::array());
}

TEST_F(CodesTest, GivenCodesAreAllOrNothing) {
    std::vector<std::string> run;
    // Exactly 5,000 different codes, the most one batch may hold.
    for (int i = 1; i <= 5000; ++i) run.push_back("RUN-" + std::to_string(i));
    run.push_back("RUN-1");  // a repeat does not count towards the limit
    run.push_back("   ");
    Json args{{"token", admin}, {"count", 1}, {"batchId", "run"}, {"format", "qr"}, {"codes", run}};
    EXPECT_EQ(app.ok("generate_qr_codes", args).size(), 5000u);

    // The call above already registered 5,000 of these codes, so only RUN-5001 would be new. The
    // list is refused all the same: the limit applies to the different codes given, before known
    // ones are skipped.
    run.push_back("RUN-5001");
    args["codes"] = run;
    args["batchId"] = "too-big";
    EXPECT_EQ(app.error("generate_qr_codes", args), "Too many codes: at most 5,000 codes in one batch");
    EXPECT_EQ(count("SELECT COUNT(*) FROM qr_codes WHERE batch_id = ?1", "too-big"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE resource_id = ?1", "too-big"), 0);

    // A failure half-way through keeps none of the codes before it.
    exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON qr_codes WHEN NEW.code = 'BAD'"
         " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    // ABORT undoes only the statement that failed. OK-1 and OK-2 disappear because the whole list
    // is written in one transaction, and the audit row with it.
    const std::string failure = app.error(
        "generate_qr_codes",
        {{"token", admin}, {"count", 1}, {"batchId", "half"}, {"format", "qr"}, {"codes", {"OK-1", "OK-2", "BAD"}}});
    EXPECT_NE(failure.find("refused by the test"), std::string::npos) << failure;
    EXPECT_EQ(count("SELECT COUNT(*) FROM qr_codes WHERE batch_id = ?1", "half"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE resource_id = ?1", "half"), 0);

    EXPECT_EQ(app.error("generate_qr_codes",
                        {{"token", sign_in_with_keys(app, admin, {"qr:view"})}, {"count", 1}, {"format", "qr"},
                         {"codes", {"X-1"}}}),
              "PERMISSION_DENIED:qr:create");
    // Numbers in place of texts are refused, and the error must at least mention the argument's
    // name.
    EXPECT_NE(app.error("generate_qr_codes", {{"token", admin}, {"count", 1}, {"format", "qr"}, {"codes", {1, 2}}})
                  .find("codes"),
              std::string::npos);
}

}  // namespace
}  // namespace zarvo::testing
