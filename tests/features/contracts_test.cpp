// Signed member contracts: which signatures are taken, the member's current contract, what names
// nothing, and a desk that serves one gender.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "training/training_fixture.hpp"

namespace zarvo::testing {
namespace {

// These 22 characters count towards the size limit, so a URL of 600'000 bytes holds 599'978
// characters of image data. Sizes passed to the helper below must be at least 22, since the
// subtraction is unsigned.
const std::string png_prefix = "data:image/png;base64,";

// A PNG data URL of exactly `bytes` bytes.
std::string png_of_size(std::size_t bytes) { return png_prefix + std::string(bytes - png_prefix.size(), 'A'); }

class ContractsTest : public TrainingFixture {
protected:
    // One member of each gender, so that a desk serving women has one member it may handle and one
    // it may not.
    void SetUp() override {
        add_member(member_record("M1", "Ali Hassan"));
        add_member(member_record("F1", "Mona Adel", "female"));
    }

    // Returns the whole reply instead of insisting on success, so a test can check a refusal and
    // its message. An empty token means the admin.
    Reply try_sign(const std::string& member, const std::string& signature, const std::string& terms = "Terms",
                   const std::string& token = "") {
        return app.call("sign_contract", Json{{"token", token.empty() ? admin : token},
                                              {"memberId", member},
                                              {"signature", signature},
                                              {"terms", terms}});
    }
    // Insists on success; a member who has not signed gives JSON null, not an error.
    Json contract(const std::string& member, const std::string& token = "") {
        return app.ok("get_member_contract", {{"token", token.empty() ? admin : token}, {"memberId", member}});
    }
    // Counts the contracts of all members, so a row written for the wrong member is noticed too.
    std::int64_t contracts() { return count("SELECT COUNT(*) FROM member_contracts"); }
    std::int64_t signing_audits() { return audit_rows("sign_contract"); }
};

TEST_F(ContractsTest, OnlyABase64RasterImageUpToTheSizeLimitIsTakenAsASignature) {
    struct Case {
        std::string signature;
        bool taken;
    };
    // Type and prefix are matched in exact lower case, and SVG is left out because it can carry
    // script. The data needs at least one character besides the padding, with at most two "=" and
    // only at the end. Its length need not be a multiple of four: 599'978 characters without
    // padding are taken, and so are 599'976 plus "==".
    const Case cases[] = {
        {png_of_size(600'000), true},
        {png_of_size(600'001), false},
        {png_prefix + std::string(599'976, 'A') + "==", true},
        {"data:image/jpeg;base64,/9j/4AAQSkZJRg==", true},
        {"data:image/webp;base64,UklGRg+/", true},
        {"data:image/png;base64,iVBORw0KGgo=", true},
        {"signed by hand", false},
        {"Data:image/png;base64,iVBORw0KGgo=", false},
        {"data:IMAGE/png;base64,iVBORw0KGgo=", false},
        {"data:image/svg+xml;base64,PHN2ZyBvbmxvYWQ9YWxlcnQoMSk+", false},
        {"data:image/svg+xml,<svg onload=alert(1)>", false},
        {"data:text/plain;base64,aGVsbG8=", false},
        {"data:image/", false},
        {"data:image/png;base64,", false},
        {"data:image/png;base64,===", false},
        {"data:image/png;base64,iVBO===", false},
        {"data:image/png;base64,iVBO Rw0K", false},
        {"data:image/png;base64,iVBO\"><script>", false},
        {"data:image/png,iVBORw0KGgo=", false},
        {"", false},
    };
    // Keeps the expected total from case to case. Each accepted signature must add exactly one
    // contract and one audit row and each refused one neither, so a wrong write shows up at the
    // case that caused it.
    std::int64_t taken = 0;
    for (const Case& c : cases) {
        // Cut to 48 characters because some signatures are 600'000 bytes long; the size tells
        // those apart.
        SCOPED_TRACE(c.signature.substr(0, 48) + " (" + std::to_string(c.signature.size()) + " bytes)");
        const Reply reply = try_sign("M1", c.signature);
        if (c.taken) {
            ASSERT_TRUE(reply.ok) << reply.error;
            EXPECT_EQ(reply.value, nullptr);
            ++taken;
        } else {
            EXPECT_EQ(reply.error, "Invalid signature");
        }
        EXPECT_EQ(contracts(), taken);
        EXPECT_EQ(signing_audits(), taken);
    }
    // Declared after the loop because the cases above expect the English message.
    const ArabicInterface arabic;
    EXPECT_EQ(try_sign("M1", "data:image/").error, "التوقيع غير صالح");
}

TEST_F(ContractsTest, TheLatestSignatureIsTheMembersContractWithItsTermsAsShown) {
    EXPECT_EQ(contract("M1"), nullptr);
    const std::string terms = "1. الاشتراك شخصي\n2. Ali Hassan and Ali Hassan agree.\n";
    ASSERT_TRUE(try_sign("M1", "data:image/png;base64,Rmlyc3Q=", "old terms").ok);
    // Signed again at once, quite possibly within the same millisecond.
    ASSERT_TRUE(try_sign("M1", "data:image/png;base64,U2Vjb25k", terms).ok);

    const Json current = contract("M1");
    ASSERT_TRUE(current.is_object());
    // The id is generated at signing, so the row is found by its terms, which differ between the
    // two contracts.
    EXPECT_EQ(current["id"], text("SELECT id FROM member_contracts WHERE terms = ?1", terms));
    EXPECT_EQ(current["memberId"], "M1");
    EXPECT_EQ(current["signature"], "data:image/png;base64,U2Vjb25k");
    // Line breaks, Arabic text and the repeated name come back exactly as they were sent.
    EXPECT_EQ(current["terms"], terms);
    EXPECT_EQ(current["userName"], text("SELECT full_name FROM users WHERE id = ?1", user_id_of(app, admin)));
    EXPECT_GT(current["signedAt"].get<std::int64_t>(), 0);
    // Checks the order of the keys as well as their names. It is not alphabetical, since terms
    // comes before signedAt, so the JSON type has to keep insertion order.
    std::vector<std::string> keys;
    for (const auto& [key, value] : current.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "memberId", "signature", "terms", "signedAt", "userName"}));

    EXPECT_EQ(contracts(), 2);  // the older contract is kept
    EXPECT_EQ(contract("F1"), nullptr);
    EXPECT_TRUE(try_sign("F1", png_prefix + "QQ==", "").ok);  // empty terms are taken
    EXPECT_EQ(contract("F1")["terms"], "");

    // Joining a NULL with || makes the whole text NULL in SQL, hence the COALESCE around details.
    // Ordering by rowid picks the first signing, the one for M1.
    const std::string audit = text(
        "SELECT user_id || '|' || resource_type || '|' || resource_id || '|' || COALESCE(details, '<null>') "
        "FROM audit_logs WHERE action = ?1 ORDER BY rowid LIMIT 1",
        "sign_contract");
    // The audit row points at the member, not at the contract, and its details stay empty, so
    // neither signature nor terms are copied there.
    EXPECT_EQ(audit, user_id_of(app, admin) + "|members|M1|<null>");
}

TEST_F(ContractsTest, AContractTakenByAUserWhoIsGoneShowsNoTaker) {
    // Inserted directly, because signing through the command would record the signed-in user. The
    // taker's id matches no user, so the name is null while the contract is still returned.
    exec("INSERT INTO member_contracts (id, member_id, signature, terms, signed_at, user_id) "
         "VALUES ('K1', 'M1', 'data:image/png;base64,QQ==', 'Terms', 1000, 'gone-user')");
    EXPECT_EQ(contract("M1")["userName"], nullptr);
    // The contract of a member deleted since stays readable.
    exec("INSERT INTO member_contracts (id, member_id, signature, terms, signed_at) "
         "VALUES ('K2', 'gone-member', 'data:image/png;base64,QQ==', 'Terms', 1000)");
    EXPECT_EQ(contract("gone-member")["id"], "K2");
}

TEST_F(ContractsTest, ASignatureForNoMemberOrOneThatCannotBeStoredWritesNothing) {
    // The signature itself is valid, so the refusal can come only from the member lookup.
    EXPECT_EQ(try_sign("M9", png_prefix + "QQ==").error, "Member not found");
    EXPECT_EQ(try_sign("M1' OR '1'='1", png_prefix + "QQ==").error, "Member not found");
    {
        const ArabicInterface arabic;
        EXPECT_EQ(try_sign("M9", png_prefix + "QQ==").error, "العضو غير موجود");
    }
    // Makes the database refuse the insert after all the checks have passed. The trigger's own
    // message reaches the caller, and no audit row may claim a signing that was not stored.
    exec("CREATE TRIGGER contracts_closed BEFORE INSERT ON member_contracts "
         "BEGIN SELECT RAISE(ABORT, 'contracts closed'); END");
    EXPECT_EQ(try_sign("M1", png_prefix + "QQ==").error, "contracts closed");
    EXPECT_EQ(contracts(), 0);
    EXPECT_EQ(signing_audits(), 0);
}

TEST_F(ContractsTest, PermissionsAndADeskServingWomen) {
    const std::string viewer = sign_in_with_keys(app, admin, {"members:view"});
    const std::string editor = sign_in_with_keys(app, admin, {"members:edit"});
    const std::string nobody = sign_in_with_keys(app, admin, {});
    const std::string desk = sign_in_with_keys(app, admin, {"members:view", "members:create"}, "female");

    // Either members:create or members:edit is enough to take a signature, as the editor shows
    // below. A user with neither gets the error that names members:create.
    EXPECT_EQ(try_sign("M1", png_prefix + "QQ==", "Terms", viewer).error, "PERMISSION_DENIED:members:create");
    EXPECT_EQ(app.error("get_member_contract", {{"token", nobody}, {"memberId", "M1"}}),
              "PERMISSION_DENIED:members:view");
    EXPECT_TRUE(try_sign("M1", png_prefix + "QQ==", "Terms", editor).ok);

    const std::string refused = "You're not allowed to see this member's data";
    // This desk holds the create and view keys, so what stops it is the member's gender, for
    // signing and for reading alike.
    EXPECT_EQ(try_sign("M1", png_prefix + "QQ==", "Terms", desk).error, refused);
    EXPECT_EQ(app.error("get_member_contract", {{"token", desk}, {"memberId", "M1"}}), refused);
    // Only the editor's signature was stored; the two refused attempts left nothing behind.
    EXPECT_EQ(contracts(), 1);
    EXPECT_TRUE(try_sign("F1", png_prefix + "QQ==", "Terms", desk).ok);
    EXPECT_EQ(contract("F1", desk)["memberId"], "F1");
}

}  // namespace
}  // namespace zarvo::testing
