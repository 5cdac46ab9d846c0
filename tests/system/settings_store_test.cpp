// Reading and writing single settings, and the language flag that follows one of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "db/database.hpp"
#include "support/scoped_state.hpp"
#include "support/test_app.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// The tests call the store functions directly with app.db(), each on a TestApp of its own, without
// going through a command. The first two write a row with set_setting and read it back by key, as
// a number or as text. The last lets load_language_flag turn the stored row into the global
// ui_english, which pick_text then reads, so the load has to come before the pick.
TEST(SettingsStore, IntegerSettingsReadOnlyPlainDecimalsElseTheFallback) {
    testing::TestApp app;
    constexpr std::int64_t fallback = 7;
    const struct {
        const char* stored;
        std::int64_t expected;
    } cases[] = {
        {" 42 ", 42},
        {"+5", 5},
        {"-12", -12},
        {"007", 7},
        {"0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"\u00A042\u00A0", 42},
        {"\u300042\u3000", 42},
        {"\t\n15\r ", 15},
        {"", fallback},
        {"   ", fallback},
        {"+", fallback},
        {"-", fallback},
        {"1.5", fallback},
        {"1e3", fallback},
        {"4 2", fallback},
        {"1,000", fallback},
        {"--5", fallback},
        {"+-5", fallback},
        {"9223372036854775808", fallback},
        {"-9223372036854775809", fallback},
        {"\u0664\u0662", fallback},  // Arabic-Indic digits
        {"twelve", fallback},
    };
    // Every case writes the same key, so each pass also replaces the row left by the one before.
    for (const auto& c : cases) {
        set_setting(app.db(), "test_number", c.stored);
        EXPECT_EQ(get_setting_i64(app.db(), "test_number", fallback), c.expected) << "\"" << c.stored << "\"";
    }
    EXPECT_EQ(get_setting_i64(app.db(), "no_such_key", fallback), fallback);
    // Only get_setting tells a missing row from stored text; the integer reader gives the fallback
    // for both.
    EXPECT_FALSE(get_setting(app.db(), "no_such_key").has_value());
}

TEST(SettingsStore, SetInsertsOnceThenReplacesAndKeepsEmptyText) {
    testing::TestApp app;
    Database& db = app.db();
    set_setting(db, "club_motto", "Stronger");
    EXPECT_EQ(get_setting(db, "club_motto"), "Stronger");
    set_setting(db, "club_motto", "");
    EXPECT_EQ(get_setting(db, "club_motto"), "");
    // COUNT(*) returns a row even when nothing matches, so a lost setting would show as 0. typeof
    // separates empty text from NULL.
    auto rows = db.prepare("SELECT COUNT(*), typeof(value) FROM settings WHERE key = 'club_motto'");
    rows.expect_row();
    EXPECT_EQ(rows.int64(0), 1);
    EXPECT_EQ(rows.text(1), "text");
}

TEST(SettingsStore, LanguageFlagIsArabicOnlyForExactlyAr) {
    const testing::LanguageKept language;
    testing::TestApp app;
    Database& db = app.db();
    const struct {
        std::optional<const char*> stored;
        bool english;
    } cases[] = {
        {"ar", false}, {"AR", true}, {" ar", true}, {"ar ", true}, {"ar-EG", true},
        {"", true},    {"en", true}, {std::nullopt, true},
    };
    for (const auto& c : cases) {
        if (c.stored) {
            set_setting(db, "language", *c.stored);
        } else {
            db.execute("DELETE FROM settings WHERE key = 'language'");
        }
        // Starts from the opposite of the expected value, so a load that leaves the flag alone
        // fails: for "ar" it goes in true and must come out false.
        ui_english = !c.english;
        load_language_flag(db);
        EXPECT_EQ(ui_english, c.english) << (c.stored ? *c.stored : "(no row)");
        EXPECT_EQ(pick_text("عربي", "English"), c.english ? "English" : "عربي");
    }
}

}  // namespace
}  // namespace zarvo
