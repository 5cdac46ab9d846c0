// Message templates: the shipped catalogue, its seed at start-up, its translation with the
// language, and the commands of the messages page that list, save and delete templates.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.hpp"
#include "db/query.hpp"
#include "members/member_fixture.hpp"
#include "messaging/messaging.hpp"
#include "messaging/template_catalogue.hpp"
#include "support/auth_helpers.hpp"
#include "support/scoped_state.hpp"
#include "support/test_app.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// ---- The catalogue ----

// What each shipped template is, as the messages page and today's list rely on it: its seed
// version, category, titles and the placeholders its bodies fill.
struct ShippedEntry {
    // Counted from 1. The catalogue test compares it with the seed slice in which the entry is
    // found.
    int version;
    std::string category;
    std::string title_en;
    std::string title_ar;
    // Words without their braces, each once however often a body repeats it. An empty set means
    // that the bodies must hold no placeholder at all.
    std::set<std::string> placeholders;
};

// Built on the first call and shared afterwards. The order matters, because the tests match this
// list with the catalogue index by index: a new template belongs at the same position in both.
const std::vector<ShippedEntry>& shipped() {
    static const std::vector<ShippedEntry> entries{
        {1, "renewal", "Reminder before the subscription ends", "تذكير قبل انتهاء الاشتراك",
         {"first_name", "zarvo_name", "end_date", "days_left"}},
        {1, "renewal", "Your subscription ends today", "اشتراكك ينتهي اليوم", {"first_name", "zarvo_name"}},
        {1, "expired", "Subscription ended — come back to us", "الاشتراك انتهى — ارجع لنا",
         {"first_name", "end_date"}},
        {1, "expired", "Special comeback offer", "عرض عودة خاص", {"first_name", "zarvo_name"}},
        {1, "welcome", "Welcome a new member", "ترحيب بعضو جديد",
         {"zarvo_name", "first_name", "package", "start_date", "end_date"}},
        {1, "welcome", "First-week tips", "نصايح أول أسبوع", {"first_name"}},
        {1, "debt", "Balance due reminder", "تذكير بمبلغ متبقي", {"first_name", "remaining", "currency"}},
        {1, "absence", "We miss you — absence", "وحشتنا — غياب", {"first_name", "end_date"}},
        {1, "absence", "7-day comeback challenge", "تحدي العودة 7 أيام", {"first_name"}},
        {1, "birthday", "Birthday greeting", "تهنئة عيد ميلاد", {"first_name", "zarvo_name"}},
        {1, "milestone", "Congrats on your commitment", "تهنئة على الالتزام", {"first_name", "visits"}},
        {1, "milestone", "Loyalty points", "نقاط الولاء", {"first_name", "points"}},
        {1, "offers", "New offer", "عرض جديد", {"zarvo_name", "first_name"}},
        {1, "offers", "Bring a friend", "هات صاحبك", {"first_name"}},
        {1, "announcement", "Change of hours", "تغيير مواعيد", {"zarvo_name", "zarvo_phone"}},
        {1, "announcement", "Public holiday", "إجازة رسمية", {"first_name"}},
        {1, "workout", "Full-body workout (beginner)", "تمرين الجسم كامل (مبتدئ)", {"first_name"}},
        {1, "workout", "4-day split program (intermediate)", "برنامج تقسيم 4 أيام (متوسط)", {"first_name"}},
        {1, "workout", "Push / Pull / Legs program (advanced)", "برنامج Push / Pull / Legs (متقدم)", {"first_name"}},
        {1, "workout", "Fat-burning cardio", "كارديو حرق دهون", {}},
        {1, "workout", "Home workout, no equipment", "تمارين البيت بدون أدوات", {"first_name"}},
        {1, "workout", "Stretching & recovery", "إطالة وتعافي", {}},
        {1, "nutrition", "Nutrition tips for weight loss", "نصائح تغذية لخسارة الوزن", {"first_name"}},
        {1, "nutrition", "Nutrition tips for muscle gain", "نصائح تغذية لزيادة العضل", {"first_name"}},
        {1, "nutrition", "A sample day of eating", "يوم أكل نموذجي", {}},
        {1, "nutrition", "Eating before and after training", "الأكل قبل وبعد التمرين", {"first_name"}},
        {1, "nutrition", "Water & hydration", "الميه والترطيب", {"first_name"}},
        {1, "nutrition", "Ramadan & training", "رمضان والتمرين", {"first_name"}},
        {1, "motivation", "Motivation message", "رسالة تحفيز", {"first_name", "zarvo_name"}},
        {1, "motivation", "Quote of the week", "اقتباس الأسبوع", {"first_name"}},
        {1, "motivation", "Today's workout reminder", "تذكير بالتمرين اليوم", {"first_name"}},
        {2, "renewal", "Your sessions are almost used up", "حصصك قربت تخلص", {"first_name", "sessions_left"}},
        {2, "freeze", "Freeze confirmation", "تأكيد تجميد الاشتراك",
         {"first_name", "zarvo_name", "frozen_until", "end_date"}},
        {2, "freeze", "The freeze ends tomorrow", "التجميد هينتهي بكرة", {"first_name", "zarvo_name"}},
        {2, "milestone", "Top of the leaderboard", "متصدر لوحة الشرف", {"first_name", "zarvo_name"}},
        {3, "referral", "Bring a friend, earn free days", "هات صاحبك واكسب أيام ببلاش",
         {"first_name", "zarvo_name", "referral_days"}},
        {3, "referral", "Thanks for the referral", "شكرًا على الترشيح", {"first_name", "referral_days", "end_date"}},
        {3, "milestone", "New achievement 🏅", "إنجاز جديد 🏅", {"first_name", "visits", "zarvo_name"}},
        {3, "absence", "We miss you — come back with an offer", "وحشتنا — رجّعناك بعرض",
         {"first_name", "zarvo_name"}},
        {3, "lead", "Follow-up after a price inquiry", "متابعة بعد السؤال عن الأسعار", {"first_name", "zarvo_name"}},
        {3, "lead", "Free trial session invitation", "دعوة لحصة تجريبية مجانية", {"first_name", "zarvo_name"}},
        {3, "lead", "Limited-time offer", "عرض لفترة محدودة", {"first_name", "zarvo_name"}},
        {4, "season", "Ramadan Kareem and our hours", "رمضان كريم ومواعيدنا",
         {"first_name", "zarvo_name", "season_hours"}},
        {4, "season", "Eid Mubarak", "عيد مبارك", {"first_name", "zarvo_name"}},
        {4, "season", "Get ready for summer", "جهّز نفسك للصيف", {"first_name", "zarvo_name"}},
        {4, "season", "New year, new start", "سنة جديدة وبداية جديدة", {"first_name", "zarvo_name"}},
        {4, "announcement", "The best time to come in", "أنسب وقت تيجي فيه",
         {"first_name", "opening_hours", "zarvo_name"}},
    };
    return entries;
}

struct WrittenOutBody {
    // The key by which the exact-text test finds the entry in the catalogue, so it must equal the
    // shipped English title.
    std::string title_en;
    std::string body_ar;
    std::string body_en;
};

// The bodies whose exact words were settled with the club, not left to the catalogue's author.
const std::vector<WrittenOutBody>& written_out_bodies() {
    // Line breaks, asterisks and emoji are part of the comparison, so any change to one of these
    // bodies in the catalogue has to be repeated here.
    static const std::vector<WrittenOutBody> bodies{
        {"Balance due reminder",
         "أهلاً يا {first_name} 🌷\n"
         "حابين نفكّرك بلطف إن فيه مبلغ متبقي *{remaining} {currency}* على اشتراكك.\n"
         "تقدر تسدده في أي زيارة جاية. شكراً لتعاونك 🙏",
         "Hi {first_name} 🌷\n"
         "A gentle reminder that there's a remaining balance of *{remaining} {currency}* on your subscription.\n"
         "You can pay it on any upcoming visit. Thanks for your cooperation 🙏"},
        {"Your sessions are almost used up",
         "يا {first_name} 👋\n"
         "فاضل لك *{sessions_left} حصة* بس في باقتك.\n"
         "جدد من دلوقتي عشان تفضل مكمل على نفس الحماس 💪",
         "{first_name} 👋\n"
         "You only have *{sessions_left} sessions* left in your package.\n"
         "Renew now to keep the momentum going 💪"},
        {"The freeze ends tomorrow",
         "يا {first_name} 💪\n"
         "تجميد اشتراكك بينتهي بكرة، مستنيينك ترجع تكمل تمرينك في *{zarvo_name}*!",
         "{first_name} 💪\n"
         "Your subscription freeze ends tomorrow — we're waiting for you to get back to training at *{zarvo_name}*!"},
        {"We miss you — come back with an offer",
         "يا {first_name} وحشتنا 💛\n"
         "بقالنا فترة ما شوفناكش في *{zarvo_name}*. ارجع الأسبوع ده واحنا معاك خطوة بخطوة — لو محتاج تعديل في برنامجك كلّمنا 💪",
         "{first_name}, we miss you 💛\n"
         "We haven't seen you at *{zarvo_name}* for a while. Come back this week and we'll be with you every step — if your program needs adjusting just tell us 💪"},
    };
    return bodies;
}

// The placeholder words of a body; a brace that opens no well-formed placeholder is reported
// as "<stray brace>", so a misspelt "{first name}" cannot pass for no placeholder at all.
std::multiset<std::string> placeholders_in(std::string_view body) {
    std::multiset<std::string> found;
    for (std::size_t pos = 0; pos < body.size(); ++pos) {
        // A well-formed placeholder is skipped as far as its closing brace, so a closing brace met
        // here has no partner.
        if (body[pos] == '}') found.insert("<stray brace>");
        if (body[pos] != '{') continue;
        const std::size_t close = body.find('}', pos);
        // With no closing brace in the rest of the body the word is left empty, which the next
        // check rejects.
        const std::string_view word = body.substr(pos + 1, close == std::string_view::npos ? 0 : close - pos - 1);
        // Only lower-case letters and underscores make a placeholder. "{first_name}" passes;
        // "{first name}" fails on its space and "{}" on being empty.
        const bool well_formed = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") ==
                                                      std::string_view::npos;
        if (!well_formed) {
            found.insert("<stray brace>");
            // The position is not moved to the closing brace here, so the loop meets that brace
            // later and reports it as well: "{first name}" yields two stray braces.
            continue;
        }
        found.insert(std::string(word));
        // Leaves the position on the closing brace; the loop's own increment then steps past it.
        pos = close;
    }
    return found;
}

// Splits at each line feed and keeps empty lines: "a\n" gives "a" and "", and an empty body gives
// one empty line. The views point into the given text, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view body) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = body.find('\n', start);
        // When no line feed is left, the rest of the body is the last line and the next statement
        // returns.
        lines.push_back(body.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

TEST(TemplateCatalogue, HoldsTheShippedTemplatesInTheirVersionsAndOrder) {
    const auto catalogue = system_templates();
    // Both sizes are asserted first, since the loop below indexes the two lists in step.
    ASSERT_EQ(catalogue.size(), 47u);
    ASSERT_EQ(shipped().size(), 47u);
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        EXPECT_EQ(catalogue[i].category, shipped()[i].category) << i;
        EXPECT_EQ(catalogue[i].title_en, shipped()[i].title_en) << i;
        EXPECT_EQ(catalogue[i].title_ar, shipped()[i].title_ar) << i;
    }

    // The versions are consecutive slices of the catalogue, each with its flag and time offset.
    const auto versions = template_seed_versions();
    ASSERT_EQ(versions.size(), 4u);
    // Templates per version: 31 + 4 + 7 + 5 make the 47. Adding to a version means changing its
    // size here as well as the total.
    const std::size_t sizes[] = {31, 4, 7, 5};
    const char* flags[] = {"templates_seed_v1", "templates_seed_v2", "templates_seed_v3", "templates_seed_v4"};
    // Start of the current slice in the catalogue: 0, 31, 35 and 42 for the four versions.
    std::size_t next = 0;
    for (std::size_t v = 0; v < versions.size(); ++v) {
        EXPECT_EQ(versions[v].number, static_cast<int>(v + 1));
        EXPECT_EQ(versions[v].flag, flags[v]);
        // Versions are set one second apart, at 0, 1000, 2000 and 3000 ms. As the largest has 31
        // rows one millisecond apart, the times of two versions seeded together do not overlap.
        EXPECT_EQ(versions[v].created_at_offset_ms, static_cast<std::int64_t>(v) * 1000);
        ASSERT_EQ(versions[v].templates.size(), sizes[v]) << v;
        // Compares addresses, not contents: each version must be a view into the catalogue itself,
        // starting where the one before it ended.
        EXPECT_EQ(versions[v].templates.data(), catalogue.data() + next) << v;
        for (std::size_t i = 0; i < sizes[v]; ++i) EXPECT_EQ(shipped()[next + i].version, static_cast<int>(v + 1));
        next += sizes[v];
    }
}

TEST(TemplateCatalogue, EveryBodyHoldsExactlyItsPlaceholdersInBothLanguages) {
    const auto catalogue = system_templates();
    ASSERT_EQ(catalogue.size(), shipped().size());
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const SystemTemplate& entry = catalogue[i];
        for (const bool english : {false, true}) {
            const std::string_view body = entry.body(english);
            SCOPED_TRACE(std::string(entry.title_en) + (english ? " (English)" : " (Arabic)"));
            const auto found = placeholders_in(body);
            // Equality catches both directions, a placeholder missing from the body and one that
            // was not expected. A stray brace fails here too, because its marker is in no expected
            // set.
            EXPECT_EQ(std::set<std::string>(found.begin(), found.end()), shipped()[i].placeholders);
            const auto lines = lines_of(body);
            EXPECT_GE(lines.size(), 1u);
            EXPECT_LE(lines.size(), 9u);
            // No line may begin or end with white space, Unicode blanks included. An empty line
            // between paragraphs passes, as trimming leaves it unchanged.
            for (const std::string_view line : lines) EXPECT_EQ(trim_unicode(line), line) << "blank edge in a line";
            // The cleaning must find nothing to change in a shipped body.
            EXPECT_EQ(sanitize_utf8(body), body);
        }
        // A language change recognises a row by the other language's text: the two must differ.
        EXPECT_NE(entry.title_ar, entry.title_en);
        EXPECT_NE(entry.body_ar, entry.body_en);
    }
}

TEST(TemplateCatalogue, TheWrittenOutBodiesAreExact) {
    for (const WrittenOutBody& expected : written_out_bodies()) {
        // Stays null when no title matches, so a renamed template is reported by its title below
        // instead of being dereferenced.
        const SystemTemplate* entry = nullptr;
        for (const SystemTemplate& candidate : system_templates()) {
            if (candidate.title_en == expected.title_en) entry = &candidate;
        }
        ASSERT_NE(entry, nullptr) << expected.title_en;
        EXPECT_EQ(entry->body_ar, expected.body_ar) << expected.title_en;
        EXPECT_EQ(entry->body_en, expected.body_en) << expected.title_en;
    }
}

// ---- The seed and the language ----

class TemplatesTest : public testing::MemberFixture {
protected:
    // Commands and set_language move the process-wide flag.
    const testing::LanguageKept language_;

    // Takes the version number counted from 1, as the seed flags are, and turns it into an index.
    // Only 1 to 4 are valid.
    static const TemplateSeedVersion& version(int number) { return template_seed_versions()[number - 1]; }

    // What the seed tests compare: the id shows whether a row was kept or written anew, and
    // created_at shows its place in the order.
    struct SeededRow {
        std::string id;
        std::string title;
        std::int64_t created_at;
    };
    // The shipped rows that still hold exactly one of the given templates' texts in one language,
    // by created_at.
    std::vector<SeededRow> rows_holding(std::span<const SystemTemplate> templates, bool english = true) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        Statement statement = app.db().prepare(
            "SELECT id, title, body, created_at FROM message_templates WHERE is_system = 1 ORDER BY created_at");
        std::vector<SeededRow> rows;
        while (statement.step()) {
            for (const SystemTemplate& entry : templates) {
                // Title and body must both match in the same language. A row whose body the club
                // has rewritten drops out, while a changed category makes no difference.
                if (statement.text(1) == entry.title(english) && statement.text(2) == entry.body(english)) {
                    rows.push_back({statement.text(0), statement.text(1), statement.int64(3)});
                }
            }
        }
        return rows;
    }
    // Looks for the English texts, so after a switch to Arabic it finds nothing even though the
    // rows are there.
    std::vector<SeededRow> rows_of(int number) { return rows_holding(version(number).templates); }

    // Makes a version look as if it had never been seeded, by removing both its rows and its flag.
    // Rows are found by their English title alone, so this works only while the templates are in
    // English.
    void forget_version(int number) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        for (const SystemTemplate& entry : version(number).templates) {
            app.db().execute("DELETE FROM message_templates WHERE title = ?1", entry.title_en);
        }
        // Without this the flag would still mark the version as written, and the next seed would
        // pass over it.
        app.db().execute("DELETE FROM settings WHERE key = ?1", version(number).flag);
    }

    // Runs the seed on the open database without restarting the app. An error passes through to
    // the caller, and the guard still releases the lock.
    void seed() {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        seed_message_templates(app.db());
    }

    std::string flag(int number) {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        return get_setting(app.db(), version(number).flag).value_or("<none>");
    }

    std::int64_t template_count() { return count("SELECT COUNT(*) FROM message_templates"); }

    Json templates(const std::string& token = "") {
        return app.ok("get_templates", {{"token", token.empty() ? admin : token}});
    }

    // Answers with a null Json when the id is unknown and records no failure, so a test can use it
    // to show that a template is gone.
    Json find_template(const std::string& id) {
        for (const Json& row : templates()) {
            if (row["id"] == id) return row;
        }
        return Json();
    }

    // Returns the id under which the template was stored, whether the record brought it or the
    // command made it.
    std::string save(const Json& record, const std::string& token = "") {
        return app.ok("save_template", {{"token", token.empty() ? admin : token}, {"template", record}});
    }
    std::string save_error(const Json& record, const std::string& token = "") {
        return app.error("save_template", {{"token", token.empty() ? admin : token}, {"template", record}});
    }

    // A shipped template as get_templates lists it, found by its English title.
    Json shipped_row(const std::string& title_en) {
        // Matches on the title as it is shown now, so the title must be looked up while the
        // templates are in English.
        for (const Json& row : templates()) {
            if (row["title"] == title_en) return row;
        }
        ADD_FAILURE() << "no template titled " << title_en;
        return Json();
    }
};

TEST(TemplateSeed, AFreshClubGetsEveryShippedTemplateOnceWithItsVersionsInOrder) {
    // The two clock readings enclose the start, which gives a lower and an upper bound for the
    // times that the seed writes.
    const std::int64_t before = now_ms();
    testing::TestApp app;
    const std::int64_t after = now_ms();
    const std::string admin = testing::sign_in_admin(app);

    // The tests' database starts in English, and so do its templates.
    const Json rows = app.ok("get_templates", {{"token", admin}});
    ASSERT_EQ(rows.size(), 47u);
    for (const Json& row : rows) EXPECT_EQ(row["isSystem"], true) << row.dump();
    for (int number = 1; number <= 4; ++number) {
        EXPECT_EQ(get_setting(app.db(), template_seed_versions()[number - 1].flag), "1") << number;
    }

    // Within each version the rows follow the catalogue one millisecond apart, from the start's
    // clock plus the version's offset.
    Statement statement = app.db().prepare(
        "SELECT category, title, body, created_at FROM message_templates ORDER BY created_at");
    // Runs through all versions without being reset, so it counts every row read and must end at
    // 47.
    std::size_t index = 0;
    for (const TemplateSeedVersion& version : template_seed_versions()) {
        std::int64_t first = 0;
        for (std::size_t i = 0; i < version.templates.size(); ++i, ++index) {
            ASSERT_TRUE(statement.step());
            const SystemTemplate& entry = version.templates[i];
            EXPECT_EQ(statement.text(0), entry.category);
            EXPECT_EQ(statement.text(1), entry.title_en);
            EXPECT_EQ(statement.text(2), entry.body_en);
            // The time of a version's first row is the base for the rest: the fifth row of a
            // version must lie exactly 4 ms after it.
            if (i == 0) first = statement.int64(3);
            EXPECT_EQ(statement.int64(3), first + static_cast<std::int64_t>(i)) << entry.title_en;
        }
        // The first row of version 3, for example, must lie 2000 ms after some moment between the
        // two readings.
        EXPECT_GE(first, before + version.created_at_offset_ms) << version.number;
        EXPECT_LE(first, after + version.created_at_offset_ms) << version.number;
    }
    // No row may be left over once the catalogue has been walked through.
    EXPECT_FALSE(statement.step());
    EXPECT_EQ(index, 47u);
}

TEST(TemplateSeed, ADatabaseInArabicIsSeededInArabicAndLaterStartsAddNothing) {
    // Held for the whole test because the second start turns ui_english off for the entire
    // process, not just for that app.
    const testing::LanguageKept language;
    testing::TempDir folder;
    const auto file = folder.path() / "zarvo.db";
    {
        testing::TestApp first(file);
        // Rows and flags both have to go: with the flags left in place the next start would treat
        // the versions as written and add nothing.
        first.db().exec("DELETE FROM message_templates; DELETE FROM settings WHERE key LIKE 'templates_seed_v%'");
        // The language is stored in the file, so the second start must read it before it seeds, or
        // the rows would come out in English.
        set_setting(first.db(), "language", "ar");
    }
    {
        testing::TestApp second(file);
        EXPECT_FALSE(ui_english);
        Statement statement =
            second.db().prepare("SELECT title, body, is_system FROM message_templates ORDER BY created_at");
        // Rows ordered by created_at must follow the whole catalogue, across the borders between
        // versions too.
        for (const SystemTemplate& entry : system_templates()) {
            ASSERT_TRUE(statement.step());
            EXPECT_EQ(statement.text(0), entry.title_ar);
            EXPECT_EQ(statement.text(1), entry.body_ar);
            EXPECT_EQ(statement.int64(2), 1);
        }
        EXPECT_FALSE(statement.step());
    }
    // Each earlier app was closed at the end of its block. This start finds the flags set and must
    // leave 47 rows, not 94.
    testing::TestApp third(file);
    EXPECT_EQ(query_i64(third.db(), "SELECT COUNT(*) FROM message_templates"), 47);
}

TEST_F(TemplatesTest, OnlyAVersionWhoseFlagIsMissingIsWrittenAgain) {
    // A snapshot of ids and times, compared after the seed to show that version 1 was left
    // untouched and not rewritten with equal texts.
    const auto kept_v1 = rows_of(1);
    forget_version(4);
    // 47 less the five templates of version 4.
    ASSERT_EQ(template_count(), 42);

    const std::int64_t before = now_ms();
    seed();
    const std::int64_t after = now_ms();

    EXPECT_EQ(template_count(), 47);
    EXPECT_EQ(flag(4), "1");
    const auto v4 = rows_of(4);
    ASSERT_EQ(v4.size(), 5u);
    // Version 4 keeps its offset of 3000 ms even when it is written alone.
    EXPECT_GE(v4[0].created_at, before + 3000);
    EXPECT_LE(v4[0].created_at, after + 3000);
    for (std::size_t i = 0; i < v4.size(); ++i) {
        EXPECT_EQ(v4[i].title, version(4).templates[i].title_en);
        EXPECT_EQ(v4[i].created_at, v4[0].created_at + static_cast<std::int64_t>(i));
    }
    // The versions already written are left exactly as they were.
    const auto v1_now = rows_of(1);
    ASSERT_EQ(v1_now.size(), kept_v1.size());
    for (std::size_t i = 0; i < kept_v1.size(); ++i) {
        EXPECT_EQ(v1_now[i].id, kept_v1[i].id);
        EXPECT_EQ(v1_now[i].created_at, kept_v1[i].created_at);
    }

    // A flag with an empty value still counts as written, and a deleted shipped template
    // never comes back by itself.
    forget_version(2);
    // Puts the flag back with an empty value while the version's four rows stay deleted, so the
    // seed has to go by the flag's presence, not by its value or by the rows.
    exec("INSERT INTO settings (key, value) VALUES ('templates_seed_v2', '')");
    const std::string deleted = shipped_row("Birthday greeting")["id"];
    app.ok("delete_template", {{"token", admin}, {"id", deleted}});
    seed();
    // 47 less the four rows of version 2 and the one deleted greeting. Neither loss is made good
    // by the seed.
    EXPECT_EQ(template_count(), 42);
    // The seed does not even rewrite the flag.
    EXPECT_EQ(flag(2), "");
    EXPECT_TRUE(rows_of(2).empty());
}

TEST_F(TemplatesTest, AVersionThatFailsHalfWayLeavesNoneOfItsRowsAndIsWrittenWholeNextTime) {
    // Version 2 keeps its flag and its four rows, so three versions are left for the seed to
    // write.
    forget_version(4);
    forget_version(3);
    forget_version(1);
    exec("CREATE TRIGGER refuse_third BEFORE INSERT ON message_templates WHEN NEW.title = 'New achievement 🏅' "
         "BEGIN SELECT RAISE(ABORT, 'boom'); END");

    try {
        seed();
        ADD_FAILURE() << "the seed went through a refused row";
    } catch (const DbError& error) {
        // The trigger's own message reaches the caller unchanged.
        EXPECT_STREQ(error.what(), "boom");
    }
    // Version 4 comes first and is complete; version 3 left nothing; version 1 was not reached.
    EXPECT_EQ(rows_of(4).size(), 5u);
    EXPECT_EQ(flag(4), "1");
    // The refused title is the third of version 3, so two rows had gone in before it. Finding none
    // shows that a version is written as a unit.
    EXPECT_TRUE(rows_of(3).empty());
    // The flag is missing together with the rows. Had it been kept, the next seed would skip the
    // version for good.
    EXPECT_EQ(flag(3), "<none>");
    EXPECT_TRUE(rows_of(1).empty());
    EXPECT_EQ(flag(1), "<none>");

    exec("DROP TRIGGER refuse_third");
    seed();
    // With the trigger gone the seed completes what was missing: 5 + 7 + 31 rows, and the 4 of
    // version 2 that never left, make 47.
    EXPECT_EQ(rows_of(3).size(), 7u);
    EXPECT_EQ(rows_of(1).size(), 31u);
    EXPECT_EQ(template_count(), 47);
}

TEST_F(TemplatesTest, ALanguageChangeTranslatesTheUneditedShippedTemplatesOnly) {
    // A body the club rewrote, a category the club changed, and a template of the club's own
    // that starts as a copy of a shipped text.
    Json edited = shipped_row("Loyalty points");
    // The body no longer equals the shipped text in either language, so the row must keep even its
    // unedited English title.
    edited["body"] = "Your points: {points}";
    save(edited);
    Json moved = shipped_row("Public holiday");
    // Title and body stay as shipped, so this row still counts as unedited: it is translated and
    // keeps the category the club gave it.
    moved["category"] = "season";
    save(moved);
    const SystemTemplate& copied = system_templates()[0];
    // Holds the same words as a shipped template but is the club's own, which shows that equal
    // text alone does not make a row eligible for translation.
    const std::string own = save({{"id", ""},
                                  {"category", "custom"},
                                  {"title", std::string(copied.title_en)},
                                  {"body", std::string(copied.body_en)}});

    app.ok("set_language", {{"lang", "ar"}});
    std::int64_t arabic = 0;
    for (const Json& row : templates()) {
        if (row["id"] == edited["id"]) {
            EXPECT_EQ(row["title"], "Loyalty points");
            EXPECT_EQ(row["body"], "Your points: {points}");
        } else if (row["id"] == own) {
            EXPECT_EQ(row["title"], std::string(copied.title_en));
            EXPECT_EQ(row["isSystem"], false);
        } else {
            // Counts all rows but the edited one and the club's own: 48 - 2 = 46. Whether they
            // really are Arabic is checked by text after the loop.
            ++arabic;
        }
        if (row["id"] == moved["id"]) {
            EXPECT_EQ(row["title"], "إجازة رسمية");
            EXPECT_EQ(row["category"], "season");
        }
    }
    EXPECT_EQ(arabic, 46);
    EXPECT_EQ(rows_holding(system_templates(), false).size(), 46u);

    // Nothing is left to convert; the way back converts the same 46 and no more.
    {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        // The function returns the number of rows it converted; its second argument is true for
        // English. A repeated call finds no row in the other language and returns 0.
        EXPECT_EQ(relocalize_system_templates(app.db(), false), 0);
        EXPECT_EQ(relocalize_system_templates(app.db(), true), 46);
        EXPECT_EQ(relocalize_system_templates(app.db(), true), 0);
    }
    // Index 15 of version 1 is "Public holiday", so its body has come back to the exact English
    // text after the round trip.
    EXPECT_EQ(shipped_row("Public holiday")["body"], version(1).templates[15].body_en);
}

TEST_F(TemplatesTest, AFreshClubsTemplatesAllTurnArabicAndBackWithTheCountOfRows) {
    // The conversion is called directly on the database, so the test holds the lock itself and
    // sends no command meanwhile.
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    EXPECT_EQ(relocalize_system_templates(app.db(), false), 47);
    EXPECT_EQ(relocalize_system_templates(app.db(), false), 0);
    EXPECT_EQ(relocalize_system_templates(app.db(), true), 47);
}

TEST_F(TemplatesTest, AFailedTranslationKeepsTheOldLanguageWithAllItsTemplates) {
    // The last entry of the catalogue, so that as much work as possible is already done when the
    // conversion fails.
    const SystemTemplate& last = system_templates().back();
    // Refuses the very last conversion, after the other 46 and before the default settings.
    exec("CREATE TRIGGER refuse_last BEFORE UPDATE ON message_templates WHEN NEW.title = '" +
         std::string(last.title_ar) + "' BEGIN SELECT RAISE(ABORT, 'templates are read-only'); END");
    EXPECT_EQ(app.error("set_language", {{"lang", "ar"}}), "templates are read-only");
    // The flag in memory must stay in step with the rows: still English, and still not recorded as
    // a language that was chosen.
    EXPECT_TRUE(ui_english);
    EXPECT_EQ(app.ok("language_chosen"), false);
    // All 47 rows hold their English text again, so the conversions made before the refusal were
    // undone.
    EXPECT_EQ(rows_holding(system_templates()).size(), 47u);
    // The currency default belongs to the same change of language and must not have moved either.
    EXPECT_EQ(text("SELECT value FROM settings WHERE key = ?1", "currency"), "EGP");
}

// ---- The commands ----

TEST_F(TemplatesTest, TheListGoesByCategoryThenAgeWithShippedVersionsBeforeTheClubsOwn) {
    // The club adds its own templates a while after the shipped ones were written.
    exec("UPDATE message_templates SET created_at = created_at - 60000");
    // The rows were moved back a minute because the later versions are stamped up to three seconds
    // ahead of the start. Otherwise a template saved right away could sort before them.
    const std::string own_absence = save({{"id", ""}, {"category", "absence"}, {"title", "Ours"}, {"body", "Hi"}});
    save({{"id", ""}, {"category", "announcement"}, {"title", "Ours too"}, {"body", "Hello"}});

    const Json rows = templates();
    ASSERT_EQ(rows.size(), 49u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string previous = rows[i - 1]["category"], current = rows[i]["category"];
        EXPECT_LE(previous, current);
        if (previous == current) {
            // Strictly less: within one category no two rows may share a creation time, so the
            // order is fully determined.
            EXPECT_LT(rows[i - 1]["createdAt"], rows[i]["createdAt"]);
        }
    }
    std::vector<std::string> absence;
    for (const Json& row : rows) {
        if (row["category"] == "absence") absence.push_back(row["title"]);
    }
    // Two rows of version 1, one of version 3, then the club's own: age decides within the
    // category, which puts the versions in sequence.
    EXPECT_EQ(absence, (std::vector<std::string>{"We miss you — absence", "7-day comeback challenge",
                                                 "We miss you — come back with an offer", "Ours"}));
    EXPECT_EQ(rows[0]["category"], "absence");
    // The four absence rows fill indexes 0 to 3, so the next category starts at 4.
    EXPECT_EQ(rows[4]["category"], "announcement");

    // Every key of the record, in its order.
    const Json& own = rows[3];
    EXPECT_EQ(own["id"], own_absence);
    std::vector<std::string> keys;
    for (const auto& [key, value] : own.items()) keys.push_back(key);
    // The sequence is not alphabetical, so this holds only as long as Json keeps its keys in the
    // order in which they were written.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "category", "title", "body", "isSystem", "createdAt"}));
    EXPECT_EQ(own["isSystem"], false);
}

TEST_F(TemplatesTest, ABlankTitleOrTextIsRefusedBeforeAnyQuestionOfRights) {
    // Has no right to messages at all, so getting the text error instead of a refusal shows which
    // check runs first.
    const std::string nobody = testing::sign_in_with_keys(app, admin, {"members:view"});
    struct Case {
        const char* title;
        const char* body;
    };
    // Blank goes beyond ASCII: the second title consists of a no-break space and an ideographic
    // space. A body of line feeds and tabs counts as empty too.
    for (const Case& blank : {Case{"   ", "Hi"}, Case{"\u00A0\u3000", "Hi"}, Case{"Title", ""}, Case{"Title", "\n\t "},
                              Case{"", ""}}) {
        const Json record{{"id", ""}, {"category", "custom"}, {"title", blank.title}, {"body", blank.body}};
        EXPECT_EQ(save_error(record, nobody), "Title and text are required") << blank.title << "|" << blank.body;
        EXPECT_EQ(save_error(record), "Title and text are required");
    }
    EXPECT_EQ(testing::in_arabic([&] {
                  return save_error({{"id", ""}, {"category", "custom"}, {"title", " "}, {"body", "x"}}, nobody);
              }),
              "العنوان والنص مطلوبان");
    // The same user with a valid title and text now reaches the permission check.
    EXPECT_EQ(save_error({{"id", ""}, {"category", "custom"}, {"title", "T"}, {"body", "x"}}, nobody),
              "PERMISSION_DENIED:messages:edit");
    EXPECT_EQ(template_count(), 47);
}

TEST_F(TemplatesTest, ANewTemplateTakesAnyIdItIsGivenOrANewOneAndKeepsItsBodyAsTyped) {
    const std::int64_t before = now_ms();
    // The isSystem and createdAt given here must be ignored: the row turns out to be the club's
    // own, with the time of saving.
    const std::string id = save({{"id", ""},
                                 {"category", "custom"},
                                 {"title", "\u00A0 Gym news \u3000"},
                                 {"body", "  Hi {first_name}\n\n  see you  \n"},
                                 {"isSystem", true},
                                 {"createdAt", 5}});
    const std::int64_t after = now_ms();
    // An empty id is replaced by a random UUID: 36 characters, with the version digit 4 at index
    // 14.
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);

    const Json row = find_template(id);
    // The title loses its outer blanks, Unicode ones included, while the body keeps its leading
    // spaces and final line feed.
    EXPECT_EQ(row["title"], "Gym news");
    EXPECT_EQ(row["body"], "  Hi {first_name}\n\n  see you  \n");
    EXPECT_EQ(row["category"], "custom");
    EXPECT_EQ(row["isSystem"], false);
    EXPECT_GE(row["createdAt"].get<std::int64_t>(), before);
    EXPECT_LE(row["createdAt"].get<std::int64_t>(), after);

    // An id the page chose itself is kept as it is; without isSystem and createdAt the record still reads.
    EXPECT_EQ(save({{"id", "tpl-front-desk"}, {"category", "whatever"}, {"title", "Ours"}, {"body", "Hi"}}),
              "tpl-front-desk");
    // The category is stored as given, with no check against the shipped ones.
    EXPECT_EQ(find_template("tpl-front-desk")["category"], "whatever");
    EXPECT_EQ(template_count(), 49);
}

TEST_F(TemplatesTest, SavingAShippedTemplateKeepsItShippedAndInItsPlace) {
    const Json original = shipped_row("Eid Mubarak");
    Json edited = original;
    edited["title"] = "  Eid greetings  ";
    edited["body"] = "Eid Mubarak {first_name}!  ";
    edited["category"] = "custom";
    // Of the five changes only title, body and category may take effect. A page cannot turn a
    // shipped template into the club's own or move it in the list.
    edited["isSystem"] = false;
    edited["createdAt"] = 1;
    // Saving under an existing id updates that row and returns the same id; the unchanged count at
    // the end shows that nothing was added.
    EXPECT_EQ(save(edited), original["id"]);

    const Json row = find_template(original["id"]);
    EXPECT_EQ(row["title"], "Eid greetings");
    EXPECT_EQ(row["body"], "Eid Mubarak {first_name}!  ");
    EXPECT_EQ(row["category"], "custom");
    EXPECT_EQ(row["isSystem"], true);
    EXPECT_EQ(row["createdAt"], original["createdAt"]);
    EXPECT_EQ(template_count(), 47);
}

TEST_F(TemplatesTest, EachCommandAsksForItsOwnPermission) {
    const std::string creator = testing::sign_in_with_keys(app, admin, {"messages:create"});
    const std::string editor = testing::sign_in_with_keys(app, admin, {"messages:edit"});
    const std::string viewer = testing::sign_in_with_keys(app, admin, {"messages:view"});
    const Json existing = shipped_row("New offer");

    // A new template: either key will do; an existing one needs the right to edit.
    EXPECT_EQ(save({{"id", ""}, {"category", "custom"}, {"title", "By creator"}, {"body", "x"}}, creator).size(), 36u);
    EXPECT_EQ(save({{"id", "by-editor"}, {"category", "custom"}, {"title", "By editor"}, {"body", "x"}}, editor),
              "by-editor");
    // The refusal names the edit key, although the create key would have been enough for a new
    // template.
    EXPECT_EQ(save_error({{"id", ""}, {"category", "custom"}, {"title", "T"}, {"body", "x"}}, viewer),
              "PERMISSION_DENIED:messages:edit");
    // The id already exists, so this is an edit and the create key does not cover it.
    EXPECT_EQ(save_error(existing, creator), "PERMISSION_DENIED:messages:edit");
    EXPECT_EQ(save(existing, editor), existing["id"]);

    // 47 shipped templates and the two just added; the refused saves left nothing behind.
    EXPECT_EQ(templates(viewer).size(), 49u);
    EXPECT_EQ(app.error("get_templates", {{"token", creator}}), "PERMISSION_DENIED:messages:view");
    // The right to edit does not include deleting, not even the template this user has just made.
    EXPECT_EQ(app.error("delete_template", {{"token", editor}, {"id", "by-editor"}}),
              "PERMISSION_DENIED:messages:delete");
    // An unknown token is answered as an invalid session, not as a missing permission.
    EXPECT_EQ(app.error("get_templates", {{"token", "nope"}}), "SESSION_INVALID");
    EXPECT_EQ(template_count(), 49);
}

TEST_F(TemplatesTest, DeletingRemovesTheTemplateAndAnUnknownIdIsReported) {
    const Json shipped_one = shipped_row("Change of hours");
    EXPECT_TRUE(app.ok("delete_template", {{"token", admin}, {"id", shipped_one["id"]}}).is_null());
    EXPECT_TRUE(find_template(shipped_one["id"]).is_null());
    EXPECT_EQ(template_count(), 46);

    // Deleting the same id twice is an error the second time, and an empty id gets the same answer
    // as an unknown one.
    EXPECT_EQ(app.error("delete_template", {{"token", admin}, {"id", shipped_one["id"]}}), "Template not found");
    EXPECT_EQ(app.error("delete_template", {{"token", admin}, {"id", ""}}), "Template not found");
    EXPECT_EQ(testing::in_arabic([&] { return app.error("delete_template", {{"token", admin}, {"id", "missing"}}); }),
              "القالب ده مش موجود");
    // Neither the successful deletion nor the failed ones leave an entry in the audit log.
    EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action LIKE '%template%'"), 0);
}

}  // namespace
}  // namespace zarvo
