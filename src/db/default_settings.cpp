/*
 * Holds a compile-time table of starting settings and writes its rows into the settings table. The
 * table is split by position at `fixed_count`: rows before it have one value for both languages,
 * rows after it have an Arabic and an English text. The two insert functions each take one side of
 * that split, so a new database needs both calls to receive every row.
 */
#include "db/default_settings.hpp"

#include <array>

#include "db/database.hpp"

namespace zarvo {

namespace {

// Puts the same value in both language fields, so either one may be read for a fixed row.
constexpr DefaultSetting fixed(std::string_view key, std::string_view value) { return {key, value, value, false}; }

constexpr std::array<DefaultSetting, 32> defaults{{
    fixed("qr_card_fee", "0"),
    fixed("tax_percent", "0"),
    fixed("loyalty_points_per_100_currency", "10"),
    fixed("loyalty_points_per_currency_unit", "10"),
    fixed("zarvo_name", "Kestrum"),
    fixed("zarvo_phone", ""),
    fixed("zarvo_address", ""),
    fixed("country_code", "20"),
    fixed("whatsapp_mode", "app"),
    fixed("monthly_target", "0"),
    fixed("checkin_cooldown_min", "60"),
    fixed("at_risk_days", "10"),
    fixed("auto_backup", "1"),
    fixed("day_pass_price", "50"),
    fixed("max_freeze_days", "30"),
    fixed("low_sessions_alert", "2"),
    fixed("morning_brief", "1"),
    fixed("referral_reward_days", "7"),
    fixed("owner_phone", ""),
    fixed("owner_report_time", "22:00"),
    fixed("streak_min_visits", "2"),
    fixed("zarvo_capacity", "60"),
    fixed("avg_stay_min", "90"),
    fixed("season_mode", "auto"),
    fixed("season_hours", ""),
    fixed("wa_api_mode", "manual"),
    fixed("auto_whatsapp_daily", "0"),
    // The well-known starting password of staff accounts: a sign-in with it forces a
    // change, and the first manager may not choose it.
    fixed("default_password", "keplo947"),

    {"currency", "ج.م", "EGP", true},
    {"kiosk_message", "يلا نكسّر الدنيا النهارده 💪", "Let's crush it today 💪", true},
    {"opening_hours", "من 7 الصبح لـ 12 بالليل", "7 AM to 12 midnight", true},
    {"contract_terms",
     "1. الاشتراك شخصي ولا يجوز التنازل عنه لشخص آخر.\n"
     "2. المبالغ المدفوعة غير قابلة للاسترداد بعد بدء الاشتراك.\n"
     "3. يلتزم العضو بتعليمات المدربين وقواعد استخدام الأجهزة.\n"
     "4. إدارة الصالة غير مسؤولة عن المتعلقات الشخصية خارج الخزائن.\n"
     "5. يحق للإدارة إيقاف الاشتراك في حالة الإساءة أو مخالفة القواعد.\n"
     "6. يقر العضو بأن حالته الصحية تسمح بممارسة التمارين الرياضية.",
     "1. The membership is personal and cannot be transferred to anyone else.\n"
     "2. Payments are non-refundable once the membership has started.\n"
     "3. The member follows the trainers' instructions and the rules for using the equipment.\n"
     "4. The zarvo is not responsible for personal belongings left outside the lockers.\n"
     "5. The zarvo may suspend the membership for misconduct or for breaking the rules.\n"
     "6. The member confirms that their health allows them to exercise.",
     true},
}};

// Must equal the number of `fixed` rows above: 28, plus 4 language-dependent rows, makes the 32 of
// the array. If a fixed row is added and this stays at 28, the last fixed row slips into
// `language_dependent_defaults` and `insert_default_settings` skips it.
constexpr std::size_t fixed_count = 28;

}  // namespace

std::span<const DefaultSetting> default_settings() { return defaults; }

std::span<const DefaultSetting> language_dependent_defaults() {
    return std::span<const DefaultSetting>(defaults).subspan(fixed_count);
}

// Matches the key exactly, case included. The pointer leads into the constant table, so it stays
// valid for the whole run and is not to be freed.
const DefaultSetting* find_default_setting(std::string_view key) {
    for (const DefaultSetting& setting : defaults) {
        if (setting.key == key) return &setting;
    }
    return nullptr;
}

void insert_default_settings(Database& db) {
    for (const DefaultSetting& setting : default_settings().first(fixed_count)) {
        // OR IGNORE passes over a key already stored, which makes repeated calls harmless. No
        // transaction is opened here, so after a DbError the rows already inserted remain unless
        // the caller rolls back.
        db.execute("INSERT OR IGNORE INTO settings(key, value) VALUES(?1, ?2)", setting.key, setting.english);
    }
}

void insert_language_defaults(Database& db, bool in_english) {
    for (const DefaultSetting& setting : language_dependent_defaults()) {
        // A key already stored in the other language is kept: with "ج.م" under `currency`, a call
        // for English does not replace it with "EGP".
        db.execute("INSERT OR IGNORE INTO settings(key, value) VALUES(?1, ?2)", setting.key,
                   setting.value(in_english));
    }
}

}  // namespace zarvo
