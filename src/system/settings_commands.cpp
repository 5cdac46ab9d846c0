#include <algorithm>
#include <array>
#include <string_view>

#include "auth/session.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "system/backup.hpp"
#include "system/commands.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

constexpr const char* app_version = "0.1.3";

// The only keys the general settings screen reads and writes. The language, branding,
// WhatsApp credentials, backup date and one-time flags live in the same table but are
// kept by their own commands or by the system itself.
constexpr std::array<std::string_view, 33> editable_setting_keys = {
    "zarvo_capacity",
    "avg_stay_min",
    "season_mode",
    "season_hours",
    "opening_hours",
    "contract_terms",
    "wa_api_mode",
    "auto_whatsapp_daily",
    "referral_reward_days",
    "owner_phone",
    "owner_report_time",
    "streak_min_visits",
    "zarvo_name",
    "zarvo_phone",
    "zarvo_address",
    "currency",
    "country_code",
    "whatsapp_mode",
    "monthly_target",
    "checkin_cooldown_min",
    "at_risk_days",
    "tax_percent",
    "qr_card_fee",
    "loyalty_points_per_100_currency",
    "loyalty_points_per_currency_unit",
    "auto_backup",
    "day_pass_price",
    "expense_categories",
    "receipt_footer",
    "max_freeze_days",
    "low_sessions_alert",
    "morning_brief",
    "kiosk_message",
};

bool is_editable_setting(std::string_view key) {
    return std::find(editable_setting_keys.begin(), editable_setting_keys.end(), key) != editable_setting_keys.end();
}

// A numeric setting holds a whole number within its range, or nothing (its default applies).
std::optional<Error> check_numeric_setting(std::string_view key, std::string_view value) {
    const SettingRange* range = numeric_setting_range(key);
    if (!range || value.empty()) return std::nullopt;
    const auto number = parse_i64(value);
    if (number && *number >= range->lowest && *number <= range->highest) return std::nullopt;
    const std::string lowest = std::to_string(range->lowest);
    const std::string highest = std::to_string(range->highest);
    return fail(pick_text("قيمة الإعداد " + std::string(key) + " لازم تكون رقم صحيح من " + lowest + " لـ " + highest,
                          "The setting " + std::string(key) + " must be a whole number from " + lowest + " to " +
                              highest));
}

// A value as it is stored: trimmed, and a number typed in Arabic-Indic or Persian digits in ASCII
// ones, the only digits the numeric settings are read in.
std::string stored_setting_text(std::string_view key, std::string_view value) {
    const std::string_view trimmed = trim_unicode(value);
    return numeric_setting_range(key) ? fold_digits(trimmed) : std::string(trimmed);
}

std::string joined_keys(const SettingsMap& values) {
    std::string joined;
    bool first = true;
    for (const auto& [key, value] : values) {
        if (!first) joined += ',';
        joined += key;
        first = false;
    }
    return joined;
}

}  // namespace

Result<SettingsMap> get_settings(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    Database& db = session->database();
    SettingsMap settings;
    try {
        Statement rows = db.prepare("SELECT key, value FROM settings");
        while (rows.step()) {
            std::string key = rows.text(0);
            if (is_editable_setting(key)) settings.emplace(std::move(key), rows.text(1));
        }
    } catch (const DbError& error) {
        return fail(error.what());
    }
    return settings;
}

Result<void> save_settings(AppState& state, const std::string& token, const SettingsMap& values) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "settings", "edit")) return *denied;
    Database& db = session->database();
    // Checked before anything is written, so a refused value leaves every setting as it was.
    for (const auto& [key, value] : values) {
        if (auto refused = check_numeric_setting(key, stored_setting_text(key, value))) return *refused;
    }
    try {
        // One save is one change: either every submitted setting is stored or none is.
        Transaction transaction(db);
        for (const auto& [key, value] : values) {
            if (is_editable_setting(key)) set_setting(db, key, stored_setting_text(key, value));
        }
        transaction.commit();
    } catch (const DbError& error) {
        return fail(error.what());
    }
    // Every submitted key is named, the ignored ones too, so the log shows what was tried.
    write_audit(db, session->user_id, "update_settings", "settings", std::nullopt, joined_keys(values));
    return done;
}

Result<std::int64_t> get_qr_card_fee(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    return get_numeric_setting(session->database(), "qr_card_fee", 0);
}

Result<void> set_qr_card_fee(AppState& state, const std::string& token, std::int64_t fee) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"settings", "edit"}, {"qr", "create"}})) return *denied;
    const std::int64_t stored_fee = std::max<std::int64_t>(fee, 0);
    if (auto refused = check_numeric_setting("qr_card_fee", std::to_string(stored_fee))) return *refused;
    try {
        set_setting(session->database(), "qr_card_fee", std::to_string(stored_fee));
    } catch (const DbError& error) {
        return fail(error.what());
    }
    return done;
}

Result<SystemInfo> get_system_info(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    SystemInfo info;
    info.db_path = sanitize_utf8(state.db_path.string());
    info.backup_dir = sanitize_utf8(backup_folder(state.db_path).string());
    info.last_backup = get_setting(session->database(), "last_auto_backup").value_or("");
    info.version = app_version;
    return info;
}

}  // namespace zarvo
