#include <cstdint>
#include <mutex>
#include <string_view>

#include "auth/roles.hpp"
#include "db/database.hpp"
#include "db/default_settings.hpp"
#include "messaging/messaging.hpp"
#include "system/commands.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

// Rewrites the shipped default texts that nobody edited into the target language: a value
// is converted only while it still equals the other language's text exactly, so anything
// the club typed itself stays. Returns the number of rows changed. Throws DbError.
std::int64_t relocalize_defaults(Database& db, bool english) {
    std::int64_t changed = 0;
    for (const DefaultSetting& setting : language_dependent_defaults()) {
        changed += db.execute("UPDATE settings SET value = ?1 WHERE key = ?2 AND value = ?3",
                              setting.value(english), setting.key, setting.value(!english));
    }
    for (const BuiltinRole& role : builtin_roles) {
        const std::string_view target = english ? role.description_en : role.description_ar;
        const std::string_view other = english ? role.description_ar : role.description_en;
        changed += db.execute("UPDATE roles SET description = ?1 WHERE name = ?2 AND description = ?3", target,
                              role.name, other);
    }
    return changed;
}

}  // namespace

Result<std::string> get_language(AppState& state) {
    std::lock_guard<std::mutex> lock(state.db_lock);
    load_language_flag(state.db);
    return std::string(ui_english ? "en" : "ar");
}

Result<bool> language_chosen(AppState& state) {
    std::lock_guard<std::mutex> lock(state.db_lock);
    return get_setting(state.db, "language").has_value();
}

Result<void> set_language(AppState& state, const std::string& lang) {
    const std::string_view language = trim_unicode(lang);
    if (language != "ar" && language != "en") return fail("INVALID_LANGUAGE");
    const bool english = language == "en";

    std::lock_guard<std::mutex> lock(state.db_lock);
    Database& db = state.db;
    try {
        // The choice and the conversions land together: a failure leaves the old
        // language with all its texts, and the flag untouched.
        Transaction transaction(db);
        set_setting(db, "language", language);
        // The flag is set only after the commit, so the target language is passed as it is.
        relocalize_system_templates(db, english);
        relocalize_defaults(db, english);
        transaction.commit();
    } catch (const DbError& error) {
        return fail(error.what());
    }
    ui_english = english;
    return done;
}

}  // namespace zarvo
