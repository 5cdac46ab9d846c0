#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>

#include "auth/session.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "system/commands.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

constexpr std::array<std::string_view, 9> branding_keys = {
    "brand_logo",    "brand_font",     "brand_mode",       "brand_tagline",    "brand_primary",
    "brand_app_name", "brand_radius", "brand_text_color", "brand_font_scale",
};

// A 256 x 256 PNG as a data URL stays far below this; the cap keeps a stray upload
// from bloating every settings read.
constexpr std::size_t max_logo_bytes = 1'500'000;

bool is_branding_key(std::string_view key) {
    return std::find(branding_keys.begin(), branding_keys.end(), key) != branding_keys.end();
}

}  // namespace

Result<SettingsMap> get_branding(AppState& state) {
    std::lock_guard<std::mutex> lock(state.db_lock);
    SettingsMap branding;
    try {
        // The pattern is wider than the list ("_" matches any character); the exact test filters.
        Statement rows =
            state.db.prepare("SELECT key, value FROM settings WHERE key LIKE 'brand_%' OR key = 'zarvo_name'");
        while (rows.step()) {
            std::string key = rows.text(0);
            if (key == "zarvo_name" || is_branding_key(key)) branding.emplace(std::move(key), rows.text(1));
        }
    } catch (const DbError& error) {
        return fail(error.what());
    }
    return branding;
}

Result<void> save_branding(AppState& state, const std::string& token, const SettingsMap& values) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (!session->is_super_admin) return fail("PERMISSION_DENIED:settings");

    // Everything is checked before anything is written, so a refused save changes nothing.
    const auto logo = values.find("brand_logo");
    if (logo != values.end() && logo->second.size() > max_logo_bytes) {
        return fail(pick_text("حجم اللوجو كبير جدًا", "The logo file is too large"));
    }

    Database& db = session->database();
    std::string joined_keys;
    bool first = true;
    try {
        Transaction transaction(db);
        for (const auto& [key, value] : values) {
            if (!first) joined_keys += ',';
            joined_keys += key;
            first = false;
            if (key == "brand_logo") {
                set_setting(db, key, value);  // a data URL is stored exactly as received
            } else if (is_branding_key(key)) {
                set_setting(db, key, trim_unicode(value));
            }
        }
        transaction.commit();
    } catch (const DbError& error) {
        return fail(error.what());
    }
    write_audit(db, session->user_id, "update_branding", "settings", std::nullopt, joined_keys);
    return done;
}

}  // namespace zarvo
