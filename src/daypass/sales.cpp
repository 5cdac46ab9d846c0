// Selling a day pass to a walk-in visitor, and selling a returning visitor another one.
#include <optional>
#include <string>

#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "daypass/daypass.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "features/features.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Only the digits (Arabic-Indic and Persian ones as ASCII) and plus signs of what was typed,
// wherever they stand; nothing left is no phone.
std::optional<std::string> phone_digits(const std::optional<std::string>& typed) {
    if (!typed) return std::nullopt;
    std::string digits;
    for (const char c : fold_digits(*typed)) {
        if (is_ascii_digit(c) || c == '+') digits += c;
    }
    if (digits.empty()) return std::nullopt;
    return digits;
}

// The trimmed notes cut after their first characters, counted as code points so that an
// Arabic letter is never cut in half; blank notes are none.
std::optional<std::string> kept_notes(const std::optional<std::string>& typed) {
    if (!typed) return std::nullopt;
    const std::string_view notes = first_code_points(trim_unicode(*typed), max_day_pass_note_characters);
    if (notes.empty()) return std::nullopt;
    return std::string(notes);
}

Result<std::string> add_day_pass(AppState& state, const std::string& token, const DayPassInput& pass) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "daypass", "create")) return *denied;
    return insert_day_pass(*session, pass);
}

// The visitor of an earlier pass buys a new one: name, phone and gender are copied, price and
// method too unless given. The new pass starts without notes and without a member link.
Result<std::string> repeat_day_pass(AppState& state, const std::string& token, const std::string& id,
                                    const std::string& visit_date, const std::optional<std::int64_t>& price,
                                    const std::optional<std::string>& method) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "daypass", "create")) return *denied;

    DayPassInput repeat;
    try {
        Statement earlier =
            session->database().prepare("SELECT full_name, phone, gender, price, method FROM day_passes WHERE id = ?1");
        earlier.bind_all(id);
        if (!earlier.step()) return fail(visitor_not_found_text());
        repeat.full_name = earlier.text(0);
        repeat.phone = earlier.optional_text(1);
        repeat.gender = earlier.text(2);
        repeat.price = price ? *price : earlier.int64(3);
        repeat.method = method ? *method : earlier.text(4);
    } catch (const DbError&) {
        return fail(visitor_not_found_text());
    }
    repeat.visit_date = visit_date;
    return insert_day_pass(*session, repeat);
}

}  // namespace

bool is_date_text(std::string_view text) {
    if (text.size() != 10) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash_place = i == 4 || i == 7;
        if (dash_place ? text[i] != '-' : !is_ascii_digit(text[i])) return false;
    }
    return true;
}

std::string invalid_date_text() { return pick_text("تاريخ غير صحيح", "Invalid date"); }
std::string visitor_not_found_text() { return pick_text("الزائر غير موجود", "Visitor not found"); }

Result<std::string> insert_day_pass(const SessionContext& session, const DayPassInput& pass) {
    // The checks run in the form's order, so the first mistake on it is the one reported.
    const std::string name = trim_copy(pass.full_name);
    if (name.empty()) return fail(pick_text("اكتب اسم الزائر", "Enter the visitor's name"));
    if (!is_date_text(pass.visit_date)) return fail(invalid_date_text());

    const std::string gender = pass.gender == "female" ? "female" : "male";
    if (outside_gender_scope(session, gender)) {
        return fail(pick_text("مش مسموح لك تسجل زائر من النوع ده",
                              "You're not allowed to register a visitor of this type"));
    }

    Database& db = session.database();
    const std::int64_t price = pass.price ? *pass.price : get_numeric_setting(db, "day_pass_price", default_day_pass_price);
    if (price < 0 || price > max_day_pass_price) return fail(pick_text("السعر غير صحيح", "Invalid price"));

    // The pass stores the method as the ledger does, so pass and payment always agree.
    const std::string method = normalize_payment_method(pass.method.value_or("cash"));
    const std::optional<std::string> phone = phone_digits(pass.phone);
    const std::optional<std::string> notes = kept_notes(pass.notes);
    const std::string id = new_id();
    const std::int64_t now = now_ms();

    // A pass without its money in the cashbox would be a free visit nobody sold.
    Transaction transaction(db);
    db.execute("INSERT INTO day_passes (id, full_name, phone, gender, price, method, visit_date, notes, user_id,\n"
               "                        created_at)\n"
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
               id, name, phone, gender, price, method, pass.visit_date, notes, session.user_id, now);
    record_payment(db, PaymentEntry{std::nullopt, name, "day_pass", price, method,
                                    pick_text("حصة يومية", "Day pass"), id, session.user_id, now});
    write_audit(db, session.user_id, "add_day_pass", "daypass", id, name + " " + std::to_string(price));
    transaction.commit();
    return id;
}

void register_day_pass_sale_commands(CommandTable& t) {
    t.add("add_day_pass", add_day_pass, {"token", "pass"});
    t.add("repeat_day_pass", repeat_day_pass, {"token", "id", "visitDate", "price", "method"});
}

}  // namespace zarvo
