// The application core's commands: settings, card fee, system information, branding,
// language, backups, the WhatsApp Cloud API configuration and external links.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

class CommandTable;

void register_system_commands(CommandTable& t);

using SettingsMap = std::map<std::string, std::string>;

struct SystemInfo {
    std::string db_path;
    std::string backup_dir;
    std::string last_backup;
    std::string version;

    static constexpr auto json_form() {
        return record_form("SystemInfo", field("dbPath", &SystemInfo::db_path),
                           field("backupDir", &SystemInfo::backup_dir), field("lastBackup", &SystemInfo::last_backup),
                           field("version", &SystemInfo::version));
    }
};

// What the settings screen sends.
struct WaConfig {
    std::string phone_number_id;
    std::string token;
    std::string template_name;
    std::string template_lang;

    static constexpr auto json_form() {
        return record_form("WaConfig", field("phoneNumberId", &WaConfig::phone_number_id),
                           field("token", &WaConfig::token), field("templateName", &WaConfig::template_name),
                           field("templateLang", &WaConfig::template_lang));
    }
};

// What the page reads back: the stored access token never leaves the back end; the page
// learns only whether one is set and how it ends, so staff can tell which one it is.
struct WaConfigView {
    std::string phone_number_id;
    std::string token;  // always empty
    std::string template_name;
    std::string template_lang;
    bool token_set = false;
    std::string token_last4;

    static constexpr auto json_form() {
        return record_form("WaConfig", field("phoneNumberId", &WaConfigView::phone_number_id),
                           field("token", &WaConfigView::token), field("templateName", &WaConfigView::template_name),
                           field("templateLang", &WaConfigView::template_lang),
                           field("tokenSet", &WaConfigView::token_set),
                           field("tokenLast4", &WaConfigView::token_last4));
    }
};

// settings_commands.cpp
Result<SettingsMap> get_settings(AppState& state, const std::string& token);
Result<void> save_settings(AppState& state, const std::string& token, const SettingsMap& values);
Result<std::int64_t> get_qr_card_fee(AppState& state, const std::string& token);
Result<void> set_qr_card_fee(AppState& state, const std::string& token, std::int64_t fee);
Result<SystemInfo> get_system_info(AppState& state, const std::string& token);

// branding.cpp
Result<SettingsMap> get_branding(AppState& state);
Result<void> save_branding(AppState& state, const std::string& token, const SettingsMap& values);

// language.cpp
Result<std::string> get_language(AppState& state);
Result<bool> language_chosen(AppState& state);
Result<void> set_language(AppState& state, const std::string& lang);

// backup.cpp
Result<std::string> backup_now(AppState& state, const std::string& token);

// wa_config.cpp
Result<WaConfigView> get_wa_config(AppState& state, const std::string& token);
Result<void> save_wa_config(AppState& state, const std::string& token, const WaConfig& config);

// external_links.cpp
Result<void> open_external(AppState& state, const std::string& token, const std::string& url);

}  // namespace zarvo
