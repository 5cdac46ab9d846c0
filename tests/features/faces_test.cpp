// Face prints: what counts as a print, storing and removing one, and which prints a desk gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "training/training_fixture.hpp"

namespace zarvo::testing {
namespace {

// One message serves for every kind of bad print, so a caller cannot tell a wrong count from
// broken JSON.
constexpr const char* invalid_print = "Invalid face print";

// A JSON array of `count` numbers in the form the enrolment dialog writes, with some variety.
std::string print_of(std::size_t count, const std::string& separator = ",") {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += separator;
        // Cycles through a negative decimal, a plain one and an exponent, so three numbers give
        // [-0.04321,0.1,2e-3]. None of them contains a comma, which the tests rely on when they
        // cut off the first number.
        text += i % 3 == 0 ? "-0.04321" : i % 3 == 1 ? "0.1" : "2e-3";
    }
    return text + "]";
}

class FacesTest : public TrainingFixture {
protected:
    void SetUp() override {
        add_simple_member("HE", "male");
        add_simple_member("SHE", "female");
    }
    // Without a descriptor the argument is left out altogether, which removes the stored print. An
    // empty text is sent as it is and is refused as a print.
    Reply set_print(const std::string& member_id, const std::optional<std::string>& descriptor,
                    const std::string& token = "") {
        Json arguments{{"token", token.empty() ? admin : token}, {"memberId", member_id}};
        if (descriptor) arguments["descriptor"] = *descriptor;
        return app.call("set_face_descriptor", arguments);
    }
    // NULL is shown as a marker, so that a removed print can be told from an empty text.
    std::string stored(const std::string& member_id) {
        return text("SELECT COALESCE(face_descriptor, '<null>') FROM members WHERE id = ?1", member_id);
    }
    // Covers both actions, so a refused call that logged either one would be noticed.
    std::int64_t face_audits() { return audit_rows("face_enrolled") + audit_rows("face_removed"); }
    // The member ids of get_face_descriptors, in id order.
    std::vector<std::string> enrolled(const std::string& token) {
        std::vector<std::string> ids;
        for (const Json& row : app.ok("get_face_descriptors", {{"token", token}})) ids.push_back(row["memberId"]);
        // Sorted here so that the checks do not depend on the order in which the command lists the
        // members.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

TEST_F(FacesTest, OnlyAnArrayOf128NumbersIsAPrint) {
    const std::string print = print_of(128);
    struct Case {
        const char* what;
        std::string descriptor;
    };
    // Most of the bad elements replace the first number and keep the other 127, so the count is
    // right and only that element can be the reason for refusal. 1e39 is valid JSON but above the
    // largest 32-bit float, about 3.4e38; a leading zero or plus sign is not valid JSON at all.
    const Case refused[] = {
        {"127 numbers", print_of(127)},
        {"129 numbers", print_of(129)},
        {"empty text", ""},
        {"empty array", "[]"},
        {"a null", "[null," + print.substr(1 + print.find(',') )},
        {"a text", "[\"0.1\"," + print.substr(1 + print.find(','))},
        {"trailing text", print + " x"},
        {"a second array", print + "[]"},
        {"nested", "[" + print + "]"},
        {"no closing bracket", print.substr(0, print.size() - 1)},
        {"a trailing comma", print.substr(0, print.size() - 1) + ",]"},
        {"beyond a 32-bit float", "[1e39," + print.substr(1 + print.find(','))},
        {"a leading zero", "[01," + print.substr(1 + print.find(','))},
        {"a plus sign", "[+1," + print.substr(1 + print.find(','))},
        {"an object", "{\"a\": 1}"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(set_print("HE", c.descriptor).error, invalid_print);
    }
    {
        ArabicInterface arabic;
        EXPECT_EQ(set_print("HE", "[]").error, "بصمة الوش غير صالحة");
    }
    // Checked once after all the refusals: not one of them may have stored a print or written an
    // audit row.
    EXPECT_EQ(stored("HE"), "<null>");
    EXPECT_EQ(face_audits(), 0);

    // Kept byte for byte: spacing, integers, exponents.
    for (const std::string& accepted : {print, " \n" + print_of(128, " ,\t") + " \r\n", "[" + std::string(127 * 2, ' ') +
                                                                                               print.substr(1)}) {
        ASSERT_TRUE(set_print("HE", accepted).ok);
        // Each round overwrites the print before it, so the comparison also shows that a new print
        // replaces the old one.
        EXPECT_EQ(stored("HE"), accepted);
    }
}

TEST_F(FacesTest, EnrolingAndRemovingAreAudited) {
    ASSERT_TRUE(set_print("SHE", print_of(128)).ok);
    // The details stay NULL: the log tells whose print was enrolled, without a copy of the print.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'face_enrolled' AND resource_type = 'members' "
                    "AND resource_id = ?1 AND details IS NULL",
                    "SHE"),
              1);
    // A list with a single entry: HE exists but has no print and is left out.
    EXPECT_EQ(app.ok("get_face_descriptors", {{"token", admin}}),
              (Json{{{"memberId", "SHE"}, {"name", "Member SHE"}, {"descriptor", print_of(128)}}}));

    const Reply removed = set_print("SHE", std::nullopt);
    ASSERT_TRUE(removed.ok) << removed.error;
    EXPECT_TRUE(removed.value.is_null());
    EXPECT_EQ(stored("SHE"), "<null>");
    EXPECT_EQ(audit_rows("face_removed"), 1);

    // The empty text is no print either.
    exec("UPDATE members SET face_descriptor = '' WHERE id = 'HE'");
    EXPECT_EQ(app.ok("get_face_descriptors", {{"token", admin}}), Json::array());
}

TEST_F(FacesTest, AFailedWriteLeavesThePrintAndNoAuditRow) {
    ASSERT_TRUE(set_print("HE", print_of(128)).ok);
    // Set up after the enrolment, which needs the same column to be writable. From here on each
    // change to a print fails inside the database.
    exec("CREATE TRIGGER refuse_prints BEFORE UPDATE OF face_descriptor ON members "
         "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    EXPECT_EQ(set_print("HE", std::nullopt).error, "database or disk is full");
    EXPECT_EQ(stored("HE"), print_of(128));
    // The audit row must stand or fall with the change, or the log would report a removal that did
    // not happen.
    EXPECT_EQ(audit_rows("face_removed"), 0);

    // With the trigger gone the same call works, and the total of one shows that the failed
    // attempt left nothing behind.
    exec("DROP TRIGGER refuse_prints");
    EXPECT_TRUE(set_print("HE", std::nullopt).ok);
    EXPECT_EQ(audit_rows("face_removed"), 1);
}

TEST_F(FacesTest, AnUnknownMemberIsNotFound) {
    EXPECT_EQ(set_print("NOBODY", print_of(128)).error, "Member not found");
    // Removing looks the member up just as storing does, so an update that touches no row is not
    // passed off as success.
    EXPECT_EQ(set_print("NOBODY", std::nullopt).error, "Member not found");
    EXPECT_EQ(face_audits(), 0);
}

TEST_F(FacesTest, KeysAndGenderScope) {
    ASSERT_TRUE(set_print("HE", print_of(128)).ok);
    ASSERT_TRUE(set_print("SHE", print_of(128)).ok);
    // The two enrolments above are already logged; the refused calls that follow must leave this
    // total as it is.
    const std::int64_t audits = face_audits();

    // The recognizer runs at the check-in desk: viewing members alone does not hand out faces.
    const std::string viewer = sign_in_with_keys(app, admin, {"members:view", "members:edit"});
    EXPECT_EQ(app.error("get_face_descriptors", {{"token", viewer}}), "PERMISSION_DENIED:checkin:create");
    const std::string door = sign_in_with_keys(app, admin, {"checkin:create"});
    EXPECT_EQ(enrolled(door), (std::vector<std::string>{"HE", "SHE"}));
    // Reading prints and changing them need different keys, so the door that recognizes faces
    // cannot remove one.
    EXPECT_EQ(set_print("SHE", std::nullopt, door).error, "PERMISSION_DENIED:members:edit");

    const std::string ladies = sign_in_with_keys(app, admin, {"checkin:create", "members:edit"}, "female");
    // The list leaves out members of the other gender without an error, while a change aimed at
    // one of them by id is refused outright.
    EXPECT_EQ(enrolled(ladies), (std::vector<std::string>{"SHE"}));
    EXPECT_EQ(set_print("HE", std::nullopt, ladies).error, "You're not allowed to see this member's data");
    EXPECT_EQ(stored("HE"), print_of(128));
    EXPECT_EQ(face_audits(), audits);
    // The same desk and the same keys work for a member within its scope, so the refusal above
    // came from the gender alone.
    EXPECT_TRUE(set_print("SHE", std::nullopt, ladies).ok);
    EXPECT_EQ(enrolled(admin), (std::vector<std::string>{"HE"}));
}

}  // namespace
}  // namespace zarvo::testing
