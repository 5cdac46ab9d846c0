#include <algorithm>
#include <string_view>

#include "auth/session.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "system/commands.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

// The last four characters of a token, enough for staff to recognise which one is
// stored; nothing for a token so short that four characters would give most of it away.
std::string token_tail(std::string_view token) {
    if (utf8_length(token) <= 8) return "";
    std::size_t start = token.size();
    for (int characters = 0; characters < 4 && start > 0;) {
        --start;
        if ((static_cast<unsigned char>(token[start]) & 0xC0) != 0x80) ++characters;
    }
    return std::string(token.substr(start));
}

}  // namespace

Result<WaConfigView> get_wa_config(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "messages", "create")) return *denied;
    const Database& db = session->database();
    WaConfigView view;
    view.phone_number_id = get_setting(db, "wa_phone_id").value_or("");
    const std::string stored_token = get_setting(db, "wa_token").value_or("");
    view.template_name = get_setting(db, "wa_template_name").value_or("");
    view.template_lang = get_setting(db, "wa_template_lang").value_or("");
    view.token_set = !stored_token.empty();
    view.token_last4 = token_tail(stored_token);
    return view;
}

Result<void> save_wa_config(AppState& state, const std::string& token, const WaConfig& config) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "settings", "edit")) return *denied;
    Database& db = session->database();

    // The id becomes part of the Cloud API request's path: digits only, or nothing to clear it.
    const std::string_view phone_number_id = trim_unicode(config.phone_number_id);
    if (!std::all_of(phone_number_id.begin(), phone_number_id.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return fail(pick_text("الـ Phone number ID لازم يكون أرقام بس", "Phone number ID must be digits only"));
    }
    const std::string_view access_token = trim_unicode(config.token);
    const std::string_view template_lang = trim_unicode(config.template_lang);
    try {
        Transaction transaction(db);
        set_setting(db, "wa_phone_id", phone_number_id);
        // The page never receives the stored token, so it sends an empty one back when
        // the staff did not type a new one: that keeps the stored token.
        if (!access_token.empty()) set_setting(db, "wa_token", access_token);
        set_setting(db, "wa_template_name", trim_unicode(config.template_name));
        set_setting(db, "wa_template_lang", template_lang.empty() ? std::string_view("ar") : template_lang);
        transaction.commit();
    } catch (const DbError& error) {
        return fail(error.what());
    }
    write_audit(db, session->user_id, "update_wa_config", "settings", std::nullopt, std::nullopt);
    return done;
}

}  // namespace zarvo
