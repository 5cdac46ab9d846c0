// Slowing down password guessing: the limit itself, then at sign-in and at a password change.
#include "auth/attempt_limit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>
#include <vector>

#include "auth/password_test_support.hpp"
#include "support/scoped_state.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

using testing::TestApp;

// Checks the limit on its own, also from several threads, and then through login,
// change_my_password and verify_password. The tests move the limit's clock forward instead of
// waiting. The fixture supplies a signed-in admin who creates an account for the tests that need
// one, and the sign-in and password-change counts are advanced separately. Refusals are compared
// with this full text, so a change of wording has to be made here too.
constexpr const char* too_many = "Too many attempts — wait a minute and try again";

TEST(AttemptLimit, FiveFailuresHoldTheKeyOffForAMinute) {
    AttemptLimit limit;
    // The 59,999 ms step below is exact to the millisecond, so real time passing during the test
    // must not add to it.
    limit.hold_clock_for_tests();
    // try_begin both asks and counts: no call reports a failure, and an attempt stands as one
    // until succeeded clears it. The sixth try is refused, while another address has its own
    // count.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(limit.try_begin("mona@club.test")) << i;
    EXPECT_FALSE(limit.try_begin("mona@club.test"));
    EXPECT_TRUE(limit.try_begin("omar@club.test"));

    limit.advance_clock_for_tests(59'999);
    EXPECT_FALSE(limit.try_begin("mona@club.test"));
    // 59,999 + 1 makes the full 60,000 ms, the first moment a new guess is let through.
    limit.advance_clock_for_tests(1);
    // While the failures stay within the quarter hour, one more guess a minute.
    EXPECT_TRUE(limit.try_begin("mona@club.test"));
    EXPECT_FALSE(limit.try_begin("mona@club.test"));

    // A success wipes the count rather than taking one off, so five tries are open again at once.
    limit.succeeded("mona@club.test");
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(limit.try_begin("mona@club.test")) << i;
    EXPECT_FALSE(limit.try_begin("mona@club.test"));
}

TEST(AttemptLimit, FailuresOlderThanAQuarterHourNoLongerCount) {
    AttemptLimit limit;
    // Four is one short of the limit. If they still counted after 900,000 ms, the first new try
    // would make five and the second would be refused.
    for (int i = 0; i < 4; ++i) limit.try_begin("mona@club.test");
    limit.advance_clock_for_tests(15 * 60'000);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(limit.try_begin("mona@club.test")) << i;
    EXPECT_FALSE(limit.try_begin("mona@club.test"));
}

TEST(AttemptLimit, GuessesSentSideBySideGetFiveChecksBetweenThem) {
    AttemptLimit limit;
    // Eight threads add to this, so it has to be atomic; it is read only after all of them are
    // joined.
    std::atomic<int> allowed{0};
    std::vector<std::thread> desks;
    for (int desk = 0; desk < 8; ++desk) {
        desks.emplace_back([&] {
            // 8 desks with 10 tries each make 80 guesses, of which 5 may pass. This holds only if
            // checking and counting are one step: with a gap between them, two threads could both
            // take the last place.
            for (int i = 0; i < 10; ++i) {
                if (limit.try_begin("mona@club.test")) ++allowed;
            }
        });
    }
    for (std::thread& desk : desks) desk.join();
    EXPECT_EQ(allowed, 5);
}

// The order of the members matters: admin is initialised from app, so app must be declared first.
class SignInAttempts : public ::testing::Test {
protected:
    TestApp app;
    std::string admin = testing::sign_in_admin(app);

    testing::Reply login(const std::string& email, const std::string& password) {
        return app.call("login", Json{{"req", {{"email", email}, {"password", password}}}});
    }
    std::int64_t failed_sign_ins(const std::string& user_id) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement statement =
            app.db().prepare("SELECT COUNT(*) FROM audit_logs WHERE action = 'login_failed' AND user_id = ?1");
        statement.bind_all(user_id);
        // COUNT(*) gives one row even when nothing matches, so the step needs no check and no
        // failures read as 0.
        statement.step();
        return statement.int64(0);
    }
};

TEST_F(SignInAttempts, FiveWrongPasswordsHoldTheAccountOffForAMinute) {
    const auto account = testing::quick_account(app, admin, "right-pass");
    std::string shouted = account.email;
    // toupper is undefined for negative values, so the lambda takes each character as unsigned
    // char.
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), [](unsigned char c) { return std::toupper(c); });
    // The e-mail counts however it is typed.
    for (const std::string& typed : {account.email, shouted, " " + account.email, shouted, account.email}) {
        EXPECT_EQ(login(typed, "wrong-pass").error, "Incorrect email or password");
    }
    // While the hold lasts, even the right password is turned away with the waiting text.
    EXPECT_EQ(login(account.email, "right-pass").error, too_many);
    EXPECT_EQ(testing::in_arabic([&] { return login(account.email, "right-pass").error; }),
              "محاولات كتير — استنى دقيقة وجرّب تاني");
    // Seven sign-ins were sent, but the two that were held off leave no login_failed row.
    EXPECT_EQ(failed_sign_ins(account.user_id), 5);

    sign_in_attempts().advance_clock_for_tests(AttemptLimit::lockout_ms);
    EXPECT_TRUE(login(account.email, "right-pass").ok);
    // The sign-in forgot the failures: a slip of the finger is answered as one again.
    EXPECT_EQ(login(account.email, "wrong-pass").error, "Incorrect email or password");
    EXPECT_TRUE(login(account.email, "right-pass").ok);
}

TEST_F(SignInAttempts, AnUnknownEmailIsCheckedAndHeldOffLikeAnAccount) {
    testing::WhileBcryptRuns watch(app);
    // The random part gives an address with no account and no earlier failures, so the count
    // starts from zero.
    const std::string nobody = "nobody-" + new_id().substr(0, 8) + "@club.test";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(login(nobody, "guess-" + std::to_string(i)).error, "Incorrect email or password");
    }
    // Each refusal cost a full check against a stand-in hash, as a wrong password does.
    EXPECT_EQ(watch.runs, 5);
    EXPECT_EQ(login(nobody, "guess-5").error, too_many);
    // Still 5: the sixth guess is refused before any hash is worked out, so held-off guesses cost
    // almost nothing.
    EXPECT_EQ(watch.runs, 5);
    EXPECT_EQ(watch.blocked_desks, 0);
}

TEST_F(SignInAttempts, FiveWrongCurrentPasswordsHoldThePasswordChangeOff) {
    const auto account = testing::quick_account(app, admin, "right-pass");
    const auto change = [&](const std::string& old_password) {
        return app.call("change_my_password",
                        Json{{"token", account.token}, {"oldPassword", old_password}, {"newPassword", "fresh-pass"}});
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(change("wrong-" + std::to_string(i)).error, "The current password is incorrect");
    }
    EXPECT_EQ(change("right-pass").error, too_many);
    // Signing in is a separate count.
    EXPECT_TRUE(login(account.email, "right-pass").ok);

    password_change_attempts().advance_clock_for_tests(AttemptLimit::lockout_ms);
    EXPECT_TRUE(change("right-pass").ok);
    // Verifying with the new password proves that the change was stored, not merely answered with
    // success.
    EXPECT_EQ(app.ok("verify_password", {{"token", account.token}, {"password", "fresh-pass"}}), Json(true));
}

// Anyone at the kiosk's exit may try the manager's password: five wrong ones hold further
// checks off, as for a password change, and the two count together.
TEST_F(SignInAttempts, FiveWrongPasswordsAtTheKiosksExitHoldTheCheckOff) {
    const auto account = testing::quick_account(app, admin, "right-pass");
    // A wrong password is an ordinary answer of false; an error comes back only once the checks
    // are held off.
    const auto verify = [&](const std::string& password) {
        return app.call("verify_password", Json{{"token", account.token}, {"password", password}});
    };
    EXPECT_EQ(verify("right-pass").value, Json(true));
    // Four wrong guesses stay one under the limit. Without the clearing that follows, the next
    // five could not all be answered.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(verify("guess-" + std::to_string(i)).value, Json(false));
    // A right answer forgets the slips.
    EXPECT_EQ(verify("right-pass").value, Json(true));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(verify("guess-" + std::to_string(i)).value, Json(false));
    EXPECT_EQ(verify("right-pass").error, too_many);
    // No password change was tried in this test, so this refusal can come only from the count
    // shared with verify_password.
    EXPECT_EQ(app.call("change_my_password", Json{{"token", account.token}, {"oldPassword", "right-pass"},
                                                  {"newPassword", "fresh-pass"}})
                  .error,
              too_many);

    password_change_attempts().advance_clock_for_tests(AttemptLimit::lockout_ms);
    EXPECT_EQ(verify("right-pass").value, Json(true));
}

}  // namespace
}  // namespace zarvo
