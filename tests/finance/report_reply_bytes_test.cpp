// The cash report and the subscriptions report reach the page as the very bytes they always
// did, however their text is built: a small club's month (Arabic names, a refund, expenses,
// several methods, missing members and staff, texts that need escaping and a stored byte that
// is not UTF-8) is answered through the page's envelope and compared with the replies kept
// under tests/finance/golden/, and busy months (replies of megabytes) with their SHA-256.
//
// ZARVO_WRITE_GOLDEN=1 writes the files from the program as it is instead of comparing; do
// that only when a reply is meant to change.
#include <gtest/gtest.h>

#include <openssl/sha.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

#include "shell/invoke_reply.hpp"

#include "finance/cash_report_fixture.hpp"

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

// Compares whole report replies, byte for byte, with files kept in the source tree. SetUp fills a
// small club's March 2025 through the insert helpers, and the big test adds its own months on top.
// Each reply goes from envelope() to expect_golden(), or first through expect_golden_digest(),
// which turns it into one line of text and hands that on. Both ways therefore share the same write
// mode. Any change to the rows in SetUp can change several kept files at once, and so can a change
// in the order of equal timestamps.
const fs::path golden_folder = fs::path(ZARVO_SOURCE_DIR) / "tests" / "finance" / "golden";

std::string read_file(const fs::path& path) {
    // Binary mode keeps line ends as they are on platforms that would translate them. A file that
    // can't be opened reads as an empty string, which is why expect_golden checks for the file
    // first.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Where two texts part, with some bytes of each around it, for a failure message.
std::string first_difference(const std::string& expected, const std::string& actual) {
    // Ends as the length of the common start. When one text is the beginning of the other, that is
    // the shorter length, so the message still points at the place where they part.
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    // The guard keeps the unsigned subtraction from wrapping below zero. A difference at byte 100
    // shows bytes 40 to 199. from is never beyond either text's end, so substr doesn't throw; a
    // cut may still fall inside a multi-byte letter.
    const std::size_t from = at < 60 ? 0 : at - 60;
    std::ostringstream out;
    out << "first difference at byte " << at << " of " << expected.size() << " expected, " << actual.size()
        << " received\n  expected: …" << expected.substr(from, 160) << "\n  received: …" << actual.substr(from, 160);
    return out.str();
}

// The fixture for all report tests here. Periods are given as UTC milliseconds, while days are
// meant as the club's own, so local times have club_offset minutes taken off before they are
// stored or asked for.
class ReportReplyBytesTest : public CashFixture {
protected:
    // March 2025 at the club, UTC+2.
    static constexpr std::int64_t club_offset = 120;
    // Midnight at the club is two hours earlier in UTC: march is 28 February 22:00 UTC. april
    // serves both as the end of March's period and as the start of the next.
    const std::int64_t march = utc("2025-03-01") - club_offset * ms_per_minute;
    const std::int64_t april = utc("2025-04-01") - club_offset * ms_per_minute;

    void SetUp() override {
        // The kept replies belong to this language, so it is set before anything else.
        app.ok("set_language", {{"lang", "ar"}});
        // Only these two staff exist. The id "staff-gone" used further down is deliberately never
        // added, which gives rows whose user has no name to show.
        staff("staff-nour", "nour@club.test", "نور الهدى عبد الرحمن");
        staff("staff-omar", "omar@club.test", "Omar \"The Rock\" Saeed");

        // Subscriptions that end long before or after any day the test runs on: the standing
        // as of today is the same every day.
        club_member("m-hiba", "هبة الله سامح عبد العزيز محمد الدسوقي", "female", "2199-12-31", 250);
        // The tab and the backslash have to be escaped in JSON, next to Arabic letters that are
        // plain UTF-8. With the end dates used here, the two women are current and the two men
        // have lapsed.
        club_member("m-karim", "Karim\tEl-Sayed \\ كريم", "male", "2001-01-01", 0);
        club_member("m-sara", "سارة O'Neil", "female", "2199-01-01", 75);
        club_member("m-youssef", "يوسف", "male", "2001-06-30", 120);

        // "pkg-deleted" is left out on purpose: sub-4 refers to it and so has a package id without
        // a package.
        exec("INSERT INTO packages (id, name, price, duration_days, created_at) VALUES"
             " ('pkg-month', 'شهر كامل', 500, 30, 0), ('pkg-quarter', 'Quarter \"Gold\"', 1300, 90, 0)");

        // Turns a club date and time into the stored UTC value: at("2025-03-01", 0, 0) equals
        // march, and at("2025-03-31", 23, 59) is one minute before april.
        const auto at = [&](const char* date, std::int64_t hour, std::int64_t minute) {
            return utc(date, hour, minute) - club_offset * ms_per_minute;
        };
        // The ledger: kinds and methods of every sort, nulls in every optional column.
        ledger("p01", "m-hiba", "هبة", "subscription", 500, "cash", "أول اشتراك", std::nullopt, "staff-nour",
               at("2025-03-01", 0, 0));
        // p01 and p02 are the first and last minute of 1 March at the club, but in UTC they fall
        // on 28 February at 22:00 and 1 March at 21:59. Grouping by UTC day would split them and
        // change the reply.
        ledger("p02", "m-karim", "Karim", "renewal", 1300, "card", std::nullopt, "sub-2", "staff-omar",
               at("2025-03-01", 23, 59));
        ledger("p03", std::nullopt, "زائر", "day_pass", 80, "vodafone_cash", "line one\nline two", std::nullopt,
               "staff-nour", at("2025-03-02", 9, 30));
        ledger("p04", "m-sara", "Sara (old name)", "pos", 215, "instapay", std::nullopt, "order-7", "staff-omar",
               at("2025-03-02", 18, 5));
        // Takes back part of p04 under the same order: 215 and -95 leave 120. The name stored on
        // both differs from the member's current one.
        ledger("p05", "m-sara", "Sara (old name)", "refund", -95, "cash", "مرتجع \"جزئي\"", "order-7", "staff-nour",
               at("2025-03-03", 10, 0));
        // The space after \xff matters: it ends the hex escape, which would otherwise take in the
        // b of "byte" as another digit.
        ledger("p06", "m-gone", "عضو محذوف", "installment", 250, "cash", std::string("broken \xff byte"),
               std::nullopt, std::nullopt, at("2025-03-05", 12, 0));
        ledger("p07", "m-youssef", std::nullopt, "pt", 400, "card", std::nullopt, "pt-3", "staff-gone",
               at("2025-03-15", 8, 45));
        // An amount of zero and an empty note, as opposed to the null notes elsewhere, in the last
        // minute of the month.
        ledger("p08", std::nullopt, std::nullopt, "other", 0, "cash", "", std::nullopt, "staff-omar",
               at("2025-03-31", 23, 59));
        // Has the same timestamp as p07, so the kept files also fix the order of two payments that
        // tie.
        ledger("p09", "m-hiba", "هبة", "qr_card", 50, "wallet", std::nullopt, std::nullopt, "staff-nour",
               at("2025-03-15", 8, 45));
        // This row and "after" mark the edges of March: one lies a minute before the start, the
        // other exactly on the end. Their 999 is easy to spot if a bound shifts.
        ledger("before", "m-hiba", "هبة", "subscription", 999, "cash", std::nullopt, std::nullopt, "staff-nour",
               at("2025-02-28", 23, 59));
        ledger("after", "m-hiba", "هبة", "subscription", 999, "cash", std::nullopt, std::nullopt, "staff-nour",
               april);

        // Two expenses share the category "petty cash" with 45 and 30, so a total by category has
        // something to add up: 75.
        expense("e01", "إيجار", 3000, "bank_transfer", "إيجار مارس", "staff-omar", at("2025-03-01", 11, 0));
        expense("e02", "petty cash", 45, "cash", std::nullopt, "staff-nour", at("2025-03-02", 18, 5));
        expense("e03", "تنظيف", 120, "cash", "Tab\there", std::nullopt, at("2025-03-20", 7, 0));
        expense("e04", "petty cash", 30, "cash", std::nullopt, "staff-gone", at("2025-03-31", 23, 0));

        // Hiba comes twice on 1 March, which keeps the number of visits apart from the number of
        // visitors.
        visit("m-hiba", at("2025-03-01", 7, 0), std::string("staff-nour"));
        visit("m-hiba", at("2025-03-01", 19, 0), std::string("staff-nour"));
        visit("m-karim", at("2025-03-02", 9, 0), std::string("staff-omar"));
        visit("m-sara", at("2025-03-15", 8, 0), std::nullopt);
        visit("m-hiba", at("2025-03-31", 23, 30), std::string("staff-omar"));

        // In these rows total is base price less discount, and what is unpaid matches the member's
        // debt where one is left: sub-3 has 300 - 225 = 75 for Sara, sub-4 has 650 - 530 = 120 for
        // Youssef. sub-5 is discounted down to zero, and sub-early lies a minute before the month.
        subscription("sub-1", "m-hiba", "pkg-month", std::nullopt, 500, 0, 500, 500, "new", "staff-nour",
                     at("2025-03-01", 0, 0));
        subscription("sub-2", "m-karim", "pkg-quarter", "offer-ramadan", 1500, 200, 1300, 1300, "renewal",
                     "staff-omar", at("2025-03-01", 23, 59));
        subscription("sub-3", "m-sara", std::nullopt, std::nullopt, 300, 0, 300, 225, "new", std::nullopt,
                     at("2025-03-10", 12, 0));
        subscription("sub-4", "m-youssef", "pkg-deleted", std::nullopt, 700, 50, 650, 530, "renewal", "staff-gone",
                     at("2025-03-20", 16, 30));
        subscription("sub-5", "m-sara", "pkg-month", std::nullopt, 500, 500, 0, 0, "renewal", "staff-nour",
                     at("2025-03-31", 23, 59));
        subscription("sub-early", "m-hiba", "pkg-month", std::nullopt, 500, 0, 500, 500, "new", "staff-nour",
                     at("2025-02-28", 23, 59));
    }

    void staff(const std::string& id, const std::string& email, const std::string& name) {
        exec("INSERT INTO users (id, email, full_name, password_hash, active, created_at, is_super_admin)"
             " VALUES (?1, ?2, ?3, '!', 1, 0, 0)",
             id, email, name);
    }

    // Every member starts on 2000-01-01, which is before the earliest end date used above, so no
    // subscription ends before it begins.
    void club_member(const std::string& id, const std::string& name, const std::string& gender,
                     const std::string& ends, std::int64_t owes) {
        exec("INSERT INTO members (id, full_name, gender, phone_number, subscription_price, subscription_start_date,"
             " subscription_end_date) VALUES (?1, ?2, ?3, '01012345678', 500, '2000-01-01', ?4)",
             id, name, gender, ends);
        exec("UPDATE members SET remaining_amount = ?2 WHERE id = ?1", id, owes);
    }

    // Values are bound by position, so the arguments must stay in the order of the column list. An
    // empty optional becomes NULL, and ids are stored without checking that the member or user
    // exists.
    void ledger(const std::string& id, const std::optional<std::string>& member_id,
                const std::optional<std::string>& member_name, const std::string& kind, std::int64_t amount,
                const std::string& method, const std::optional<std::string>& note,
                const std::optional<std::string>& ref_id, const std::optional<std::string>& user_id,
                std::int64_t at) {
        exec("INSERT INTO payments (id, member_id, member_name, kind, amount, method, note, ref_id, user_id,"
             " created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
             id, member_id, member_name, kind, amount, method, note, ref_id, user_id, at);
    }

    void expense(const std::string& id, const std::string& category, std::int64_t amount, const std::string& method,
                 const std::optional<std::string>& note, const std::optional<std::string>& user_id,
                 std::int64_t at) {
        exec("INSERT INTO expenses (id, category, amount, method, note, user_id, created_at)"
             " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             id, category, amount, method, note, user_id, at);
    }

    // The start and end dates are the same for each row, even for sub-early, so it is the at
    // argument that sets the sales apart in time.
    void subscription(const std::string& id, const std::string& member_id,
                      const std::optional<std::string>& package_id, const std::optional<std::string>& offer_id,
                      std::int64_t base_price, std::int64_t discount, std::int64_t total, std::int64_t paid,
                      const std::string& kind, const std::optional<std::string>& user_id, std::int64_t at) {
        exec("INSERT INTO subscriptions (id, member_id, package_id, offer_id, start_date, end_date, base_price,"
             " discount, total, paid, kind, user_id, created_at)"
             " VALUES (?1, ?2, ?3, ?4, '2025-03-01', '2025-03-31', ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
             id, member_id, package_id, offer_id, base_price, discount, total, paid, kind, user_id, at);
    }

    // The text the page receives for the call.
    std::string envelope(std::string_view command, const Json& arguments) {
        // The reply is copied by pointer and length into a string of its own, so the text outlives
        // the reply object and isn't cut at a zero byte.
        const auto reply = invoke_command_json(app.state(), command, arguments);
        return std::string(reply.data(), reply.size());
    }

    // A big reply is kept as "sha256 <hex> bytes <length>".
    void expect_golden_digest(const std::string& file, const std::string& actual) {
        // The 32 raw bytes become 64 hex digits in the line below. After a mismatch the message
        // shows two digests, not the place in the reply where they differ.
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(actual.data()), actual.size(), digest);
        std::ostringstream line;
        line << "sha256 ";
        // The width holds for one output only and is set again for each byte, so 10 is written as
        // "0a". Without int{byte} the stream would print a character instead of a number.
        for (const unsigned char byte : digest) line << std::hex << std::setw(2) << std::setfill('0') << int{byte};
        // Back to decimal, or the length would be written in hex as well.
        line << std::dec << " bytes " << actual.size() << "\n";
        expect_golden(file, line.str());
    }

    void expect_golden(const std::string& file, const std::string& actual) {
        const fs::path path = golden_folder / file;
        // Just the value "1" turns writing on; with "0" or an empty variable the replies are still
        // compared. The function returns after writing, so a run in this mode says nothing about
        // whether a reply changed.
        if (const char* write = std::getenv("ZARVO_WRITE_GOLDEN"); write && std::string(write) == "1") {
            fs::create_directories(golden_folder);
            std::ofstream(path, std::ios::binary) << actual;
            return;
        }
        // Inside a helper, ASSERT leaves only the helper: the test goes on to its next file and
        // can report several in one run.
        ASSERT_TRUE(fs::exists(path)) << path;
        const std::string expected = read_file(path);
        // Compared with == inside EXPECT_TRUE so that a failure prints the short window around the
        // difference and not both texts in full.
        EXPECT_TRUE(expected == actual) << file << ": " << first_difference(expected, actual);
    }
};

TEST_F(ReportReplyBytesTest, TheCashReportIsAnsweredInTheSameBytes) {
    // A month is read beside the reader connection, three days on the one connection alone, and
    // one user's figures through the filter; every list is in each of them.
    expect_golden("cash_report_month.json", envelope("get_cash_report", report_args(march, april, club_offset)));
    // Ends at midnight before 4 March, which takes in p01 to p05 and the first two expenses.
    expect_golden("cash_report_three_days.json",
                  envelope("get_cash_report", report_args(march, march + 3 * ms_per_day, club_offset)));
    // Same month with a user added. In March, staff-nour took p01, p03, p05 and p09: 500 + 80 - 95
    // + 50 = 535. The empty day after this one starts a day later than april because the "after"
    // payment sits exactly on april.
    Json one_user = report_args(march, april, club_offset);
    one_user["userId"] = "staff-nour";
    expect_golden("cash_report_one_user.json", envelope("get_cash_report", one_user));
    // An empty period still carries its seeded day and every key.
    expect_golden("cash_report_empty_day.json",
                  envelope("get_cash_report", report_args(april + ms_per_day, april + 2 * ms_per_day, club_offset)));
}

TEST_F(ReportReplyBytesTest, TheSubscriptionsReportIsAnsweredInTheSameBytes) {
    // The period holds sub-1 to sub-5; sub-early falls just outside it.
    expect_golden("subscriptions_report_month.json",
                  envelope("get_subscriptions_report", report_args(march, april, club_offset)));
    // A women-only reader sees the women's rows and standing only.
    const std::string women = sign_in_with_keys(app, admin, {"reports:view"}, "female");
    // Of the month's sales this leaves sub-1, sub-3 and sub-5, and of the debts 250 + 75 = 325
    // instead of 445.
    expect_golden("subscriptions_report_women.json",
                  envelope("get_subscriptions_report", report_args(march, april, club_offset, women)));
    // Can start at april itself, unlike the empty cash report: the row lying on that moment is a
    // payment, not a subscription.
    expect_golden("subscriptions_report_empty.json",
                  envelope("get_subscriptions_report", report_args(april, april + ms_per_day, club_offset)));
}

// Big replies are kept as their SHA-256 and length: a club's busy months, whose lists are
// written into mapped memory, and one whose figures are too long to be written in front of its
// payments (thousands of free-typed expense categories).
TEST_F(ReportReplyBytesTest, BigReportsAreAnsweredInTheSameBytes) {
    // January and February: 30,000 payments of every kind, method and filler, some refunds.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000)"
         " INSERT INTO payments (id, member_id, member_name, kind, amount, method, note, ref_id, user_id, created_at)"
         " SELECT printf('bp-%05d', i),"
         "        CASE i % 9 WHEN 0 THEN NULL WHEN 1 THEN 'm-gone-' || (i % 40) ELSE"
         "          CASE i % 4 WHEN 0 THEN 'm-hiba' WHEN 1 THEN 'm-karim' WHEN 2 THEN 'm-sara' ELSE 'm-youssef' END END,"
         "        CASE i % 5 WHEN 0 THEN NULL ELSE 'اسم محفوظ ' || (i % 13) END,"
         "        CASE i % 8 WHEN 0 THEN 'subscription' WHEN 1 THEN 'renewal' WHEN 2 THEN 'pos' WHEN 3 THEN 'refund'"
         "          WHEN 4 THEN 'day_pass' WHEN 5 THEN 'installment' WHEN 6 THEN 'pt' ELSE 'other' END,"
         "        CASE i % 8 WHEN 3 THEN -(i % 300) ELSE 25 + (i * 37) % 4000 END,"
         "        CASE i % 5 WHEN 0 THEN 'cash' WHEN 1 THEN 'card' WHEN 2 THEN 'vodafone_cash' WHEN 3 THEN 'instapay'"
         "          ELSE 'cash' END,"
         "        CASE i % 6 WHEN 0 THEN NULL WHEN 1 THEN 'ملاحظة \"' || i || '\"' WHEN 2 THEN 'line' || char(10) || i"
         "          ELSE '' END,"
         "        CASE i % 3 WHEN 0 THEN 'order-' || i ELSE NULL END,"
         "        CASE i % 4 WHEN 0 THEN 'staff-nour' WHEN 1 THEN 'staff-omar' WHEN 2 THEN 'staff-gone' ELSE NULL END,"
         "        ?1 + i * 169876"
         " FROM n",
         utc("2025-01-01") - club_offset * ms_per_minute);
    // Counted from UTC midnight, which is 02:00 at the club. 2,000 steps of 2,500,000 ms cover
    // just under 58 days, so the rows stay within January and February. Three categories repeat
    // throughout, which keeps the list of categories short in this report.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
         " INSERT INTO expenses (id, category, amount, method, note, user_id, created_at)"
         " SELECT printf('be-%04d', i), CASE i % 3 WHEN 0 THEN 'إيجار' WHEN 1 THEN 'petty cash' ELSE 'تنظيف' END,"
         "        10 + i % 500, CASE i % 2 WHEN 0 THEN 'cash' ELSE 'bank_transfer' END,"
         "        CASE i % 4 WHEN 0 THEN NULL ELSE 'مصروف ' || i END,"
         "        CASE i % 3 WHEN 0 THEN 'staff-nour' WHEN 1 THEN NULL ELSE 'staff-gone' END, ?1 + i * 2500000"
         " FROM n",
         utc("2025-01-01"));
    // Steps of 1,000,003 ms spread 5,000 visits over the same two months. Odd rows have no user.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)"
         " INSERT INTO attendance_logs (member_id, timestamp, method, user_id)"
         " SELECT CASE i % 4 WHEN 0 THEN 'm-hiba' WHEN 1 THEN 'm-karim' WHEN 2 THEN 'm-sara' ELSE 'm-youssef' END,"
         "        ?1 + i * 1000003, 'barcode', CASE i % 2 WHEN 0 THEN 'staff-omar' ELSE NULL END"
         " FROM n",
         utc("2025-01-01"));
    const std::int64_t january = utc("2025-01-01") - club_offset * ms_per_minute;
    // The 30,000 payments step by 169,876 ms and end 22 minutes before march, so all of them fall
    // in the period. So does the "before" payment from SetUp: changing that row changes this
    // digest too.
    expect_golden_digest("cash_report_busy_months.sha256",
                         envelope("get_cash_report", report_args(january, march, club_offset)));

    // May: 15,000 payments and 4,000 expense categories of 150 bytes each.
    const std::int64_t may = utc("2025-05-01") - club_offset * ms_per_minute;
    // 15,000 steps of 170,000 ms take about 29.5 days and stay inside May. The rows vary little,
    // as the weight of this case lies in the expenses.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 15000)"
         " INSERT INTO payments (id, member_id, member_name, kind, amount, method, note, ref_id, user_id, created_at)"
         " SELECT printf('mp-%05d', i), 'm-sara', NULL, 'pos', 100 + i % 77, 'card', NULL, NULL, 'staff-omar',"
         "        ?1 + i * 170000"
         " FROM n",
         may);
    // In SQLite's printf the precision of %c repeats the character, here 140 times, and the number
    // at the end makes each category a different one. Together the names alone come to roughly 600
    // kB.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)"
         " INSERT INTO expenses (id, category, amount, method, note, user_id, created_at)"
         " SELECT printf('me-%04d', i), printf('%.140c فئة %d', 'x', i), i, 'cash', NULL, 'staff-nour',"
         "        ?1 + i * 600000"
         " FROM n",
         may);
    expect_golden_digest("cash_report_many_categories.sha256",
                         envelope("get_cash_report", report_args(may, may + 31 * ms_per_day, club_offset)));

    // June: 12,000 subscriptions sold.
    const std::int64_t june = utc("2025-06-01") - club_offset * ms_per_minute;
    // All values are formulas of i, so each run creates the same rows. They needn't add up as real
    // sales: i = 1 gives a base price of 501, a discount of 1 and a total of 401. Ids such as
    // "pkg-3" match no package, which covers unnamed packages in bulk.
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000)"
         " INSERT INTO subscriptions (id, member_id, package_id, offer_id, start_date, end_date, base_price, discount,"
         "   total, paid, kind, user_id, created_at)"
         " SELECT printf('bs-%05d', i),"
         "        CASE i % 4 WHEN 0 THEN 'm-hiba' WHEN 1 THEN 'm-karim' WHEN 2 THEN 'm-sara' ELSE 'm-youssef' END,"
         "        CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN 'pkg-month' WHEN 2 THEN 'pkg-quarter' ELSE 'pkg-' || (i % 30)"
         "          END,"
         "        CASE i % 7 WHEN 0 THEN 'offer-' || (i % 3) ELSE NULL END, '2025-06-01', '2025-06-30',"
         "        500 + i % 900, i % 100, 400 + i % 900, i % 1300, CASE i % 3 WHEN 0 THEN 'renewal' ELSE 'new' END,"
         "        CASE i % 4 WHEN 0 THEN 'staff-nour' WHEN 1 THEN 'staff-omar' WHEN 2 THEN 'staff-gone' ELSE NULL END,"
         "        ?1 + i * 200000"
         " FROM n",
         june);
    // 12,000 steps of 200,000 ms end in the 28th day, within the 30 asked for, and SetUp adds no
    // sale in June.
    expect_golden_digest("subscriptions_report_busy_month.sha256",
                         envelope("get_subscriptions_report", report_args(june, june + 30 * ms_per_day, club_offset)));
}

TEST_F(ReportReplyBytesTest, ARefusalIsAnsweredInTheSameBytes) {
    // The period is a valid one, so the unknown session is what gets refused. Going through
    // envelope() fixes the wrapper of an error as well as its text.
    expect_golden("cash_report_refused.json",
                  envelope("get_cash_report", report_args(march, april, 120, "no-such-session")));
}

}  // namespace
}  // namespace zarvo::testing
