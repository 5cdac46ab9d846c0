#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>
#include <string_view>

#include "auth/session.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "system/commands.hpp"
#include "system/image_data.hpp"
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

// The editor's font table, size steps and corner styles: nothing else is ever offered.
constexpr std::array<std::string_view, 7> font_keys = {"plex", "cairo", "tajawal", "almarai",
                                                       "kufi", "readex", "alexandria"};
constexpr std::array<double, 4> font_scales = {0.9, 1, 1.1, 1.2};
constexpr std::array<double, 4> radii = {0.375, 0.625, 0.875, 1.25};

constexpr std::string_view png_data_prefix = "data:image/png;base64,";

// The tagline the editor shows while the club has written none, in each language. Stored, it
// would follow the language it was saved in: an Arabic screen under an English tagline. Saving
// it keeps no row, and an old row holding it is read as none, so each language shows its own.
constexpr std::array<std::string_view, 2> default_taglines = {"نظام إدارة الصالة", "Zarvo management system"};

bool is_default_tagline(std::string_view key, std::string_view value) {
    return key == "brand_tagline" &&
           std::find(default_taglines.begin(), default_taglines.end(), value) != default_taglines.end();
}

bool is_branding_key(std::string_view key) {
    return std::find(branding_keys.begin(), branding_keys.end(), key) != branding_keys.end();
}

bool is_hex_color(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return false;
    return std::all_of(text.begin() + 1, text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// Empty (the built-in logo) or a PNG data URL whose payload is plain base64, padding only at the end.
bool is_png_logo(std::string_view logo) {
    if (logo.empty()) return true;
    if (!logo.starts_with(png_data_prefix)) return false;
    std::string_view payload = logo.substr(png_data_prefix.size());
    const std::size_t padding_start = payload.find_first_of('=');
    std::string_view body = payload.substr(0, padding_start);
    if (!std::all_of(body.begin(), body.end(), is_base64_char)) return false;
    if (padding_start == std::string_view::npos) return true;
    std::string_view padding = payload.substr(padding_start);
    return padding.size() <= 2 && padding.find_first_not_of('=') == std::string_view::npos;
}

// The whole text must read as a number equal to one of the choices.
template <std::size_t N>
bool is_one_of(std::string_view text, const std::array<double, N>& choices) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return false;
    return std::find(choices.begin(), choices.end(), value) != choices.end();
}

bool is_valid_branding_value(std::string_view key, std::string_view value) {
    if (key == "brand_logo") return is_png_logo(value);
    if (key == "brand_primary") return is_hex_color(value);
    if (key == "brand_text_color") return value.empty() || is_hex_color(value);
    if (key == "brand_font") return std::find(font_keys.begin(), font_keys.end(), value) != font_keys.end();
    if (key == "brand_font_scale") return is_one_of(value, font_scales);
    if (key == "brand_radius") return is_one_of(value, radii);
    if (key == "brand_mode") return value == "dark" || value == "light";
    return true;  // the name and the tagline are free text
}

// A scale or radius that no editor offers (an old or hand-made row) is left out of a read,
// so the screen falls back to its default rather than drawing an absurd size; so is a default
// tagline saved before it was kept out, so the screen shows its own language's.
bool is_readable_branding_row(std::string_view key, std::string_view value) {
    if (key == "brand_font_scale") return is_one_of(value, font_scales);
    if (key == "brand_radius") return is_one_of(value, radii);
    return !is_default_tagline(key, value);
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
            std::string value = rows.text(1);
            if (key == "zarvo_name" || (is_branding_key(key) && is_readable_branding_row(key, value))) {
                branding.emplace(std::move(key), std::move(value));
            }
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
    for (const auto& [key, value] : values) {
        if (!is_branding_key(key)) continue;
        const std::string_view stored = key == "brand_logo" ? std::string_view(value) : trim_unicode(value);
        if (!is_valid_branding_value(key, stored)) {
            return fail(pick_text("قيمة غير صحيحة في المظهر", "Invalid appearance value"));
        }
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
            } else if (is_default_tagline(key, trim_unicode(value))) {
                remove_setting(db, key);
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
