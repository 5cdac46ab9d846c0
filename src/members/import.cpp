#include "members/import.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_set>

#include "auth/session.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "members/members.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

constexpr std::int64_t noon_ms = 43'200'000;
constexpr std::int64_t default_period_days = 30;
constexpr std::size_t min_phone_digits = 8;

struct ImportPackage {
    std::string id;
    std::string name;
    std::int64_t price = 0;
    std::int64_t duration_days = 0;
    std::int64_t sessions = 0;
};

std::vector<ImportPackage> read_packages(const Database& db) {
    Statement statement = db.prepare("SELECT id, name, price, duration_days, sessions FROM packages");
    std::vector<ImportPackage> packages;
    while (statement.step()) {
        packages.push_back({statement.text(0), statement.text(1), statement.int64(2), statement.int64(3),
                            statement.int64(4)});
    }
    return packages;
}

std::unordered_set<std::string> read_phone_keys(const Database& db) {
    Statement statement = db.prepare("SELECT phone_number FROM members");
    std::unordered_set<std::string> keys;
    while (statement.step()) keys.insert(phone_key(statement.text(0)));
    return keys;
}

// Sheets spell the package name by hand: it must match exactly, apart from blanks at the ends.
const ImportPackage* find_package(const std::vector<ImportPackage>& packages, const std::optional<std::string>& name) {
    if (!name) return nullptr;
    const std::string_view wanted = trim_unicode(*name);
    for (const ImportPackage& package : packages) {
        if (trim_unicode(package.name) == wanted) return &package;
    }
    return nullptr;
}

// A date cell the sheet reader left in year-month-day form; it is stored exactly as sent, so it
// must then be a real day. Any other form stands for no date at all.
bool readable_date(const std::optional<std::string>& text) {
    return text && text->size() >= 10 && parse_date_ms(*text, 0).has_value();
}

std::string import_gender(const std::optional<std::string>& text) {
    if (!text) return "male";
    static const std::array<std::string_view, 5> female_words{"f", "female", "woman", "أنثى", "انثى"};
    const std::string word = unicode_lower(trim_unicode(*text));
    return std::find(female_words.begin(), female_words.end(), word) != female_words.end() ? "female" : "male";
}

// The import's instant followed by the row's position, at least four digits.
std::string import_member_id(std::int64_t now, std::size_t position) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "%04zu", position);
    return std::to_string(now) + suffix;
}

std::optional<std::string> free_card_code(const Database& db, const std::optional<std::string>& code) {
    if (!code) return std::nullopt;
    std::string trimmed = fold_digits(trim_unicode(*code));
    if (trimmed.empty()) return std::nullopt;
    // A code already held by a member is dropped silently; the row still goes in.
    auto holders = query_i64_checked(db, "SELECT COUNT(*) FROM members WHERE qr_code = ?1", trimmed);
    if (!holders || *holders != 0) return std::nullopt;
    return trimmed;
}

std::string invalid_row_text() { return pick_text("اسم أو رقم غير صالح", "Invalid name or number"); }

std::optional<std::string> amount_refusal(const std::optional<std::int64_t>& amount, bool is_price) {
    if (!amount) return std::nullopt;
    if (*amount < 0) {
        return is_price ? pick_text("السعر ما ينفعش يكون بالسالب", "The price can't be negative")
                        : pick_text("المدفوع ما ينفعش يكون بالسالب", "The paid amount can't be negative");
    }
    if (*amount > max_money_amount) {
        return is_price ? pick_text("السعر أكبر من الحد المسموح", "The price is too large")
                        : pick_text("المدفوع أكبر من الحد المسموح", "The paid amount is too large");
    }
    return std::nullopt;
}

// Why a row that would be stored breaks the rules of a member added at the desk. The import
// dialog's preview gives the same reasons in the same order, so a sheet it passes goes in whole.
std::optional<std::string> row_refusal(const ImportRow& row, std::string_view today) {
    if (auto refused = amount_refusal(row.price, true)) return refused;
    if (auto refused = amount_refusal(row.paid, false)) return refused;
    const bool has_start = readable_date(row.start_date);
    const bool has_end = readable_date(row.end_date);
    if (has_start && !is_valid_date(*row.start_date)) {
        return pick_text("تاريخ البداية مش يوم حقيقي", "The start date isn't a real day");
    }
    if (has_end && !is_valid_date(*row.end_date)) {
        return pick_text("تاريخ الانتهاء مش يوم حقيقي", "The end date isn't a real day");
    }
    // Both are real "YYYY-MM-DD" days here, so text order is date order.
    if (has_end && has_start && *row.end_date < *row.start_date) {
        return pick_text("تاريخ الانتهاء قبل تاريخ البداية", "The end date is before the start date");
    }
    if (has_end && !has_start && *row.end_date < today) {
        return pick_text("تاريخ الانتهاء قبل النهارده والصف مفيهوش تاريخ بداية",
                         "The end date is before today and the row has no start date");
    }
    if (readable_date(row.birth_date) && !is_valid_date(*row.birth_date)) {
        return pick_text("تاريخ الميلاد مش يوم حقيقي", "The birth date isn't a real day");
    }
    return std::nullopt;
}

// The sheet is refused whole, so the desk is told which row to mend.
Error named_refusal(const std::string& name, const std::string& phone, std::string_view reason) {
    return fail(name + " (" + trim_copy(phone) + "): " + std::string(reason));
}

}  // namespace

std::string digits_only(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return digits;
}

std::string phone_key(std::string_view text) {
    std::string digits = digits_only(fold_digits(text));
    return digits.size() > 10 ? digits.substr(digits.size() - 10) : digits;
}

Result<ImportResult> import_members(AppState& state, const std::string& token, const std::vector<ImportRow>& rows,
                                    bool record_payments) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "create")) return *denied;
    Database& db = session->database();

    std::unordered_set<std::string> known_keys = read_phone_keys(db);
    const std::vector<ImportPackage> packages = read_packages(db);
    // One instant for the whole call: ids, creation times and payments all share it.
    const std::int64_t now = now_ms();
    const std::string today = date_from_ms(now, club_offset_minutes);
    ImportResult result;

    Transaction transaction(db);
    for (std::size_t position = 0; position < rows.size(); ++position) {
        const ImportRow& row = rows[position];
        const std::string name = trim_copy(row.full_name);
        const std::string key = phone_key(row.phone);
        const auto skip = [&](std::string label, std::string reason) {
            result.skipped.emplace_back(std::move(label), std::move(reason));
        };
        if (name.empty()) {
            skip(row.phone, invalid_row_text());
            continue;
        }
        if (key.size() < min_phone_digits) {
            skip(name, invalid_row_text());
            continue;
        }
        const std::string gender = import_gender(row.gender);
        if (session->gender_scope && gender != *session->gender_scope) {
            skip(name, pick_text("نوع العضو غير مسموح لحسابك", "This member's gender isn't allowed for your account"));
            continue;
        }
        // The first row of a phone number wins; later rows and existing members' numbers are skipped.
        if (!known_keys.insert(key).second) {
            skip(name, pick_text("الرقم مسجل بالفعل", "Number already registered"));
            continue;
        }

        // A row to be stored follows the rules of a member added at the desk. One that breaks them
        // fails the whole sheet: the transaction takes back the rows before it.
        if (auto refused = row_refusal(row, today)) return named_refusal(name, row.phone, *refused);
        const ImportPackage* package = find_package(packages, row.package_name);
        const std::string start_date = readable_date(row.start_date) ? *row.start_date : today;
        const std::string end_date = readable_date(row.end_date)
                                         ? *row.end_date
                                         : add_days(start_date, package ? package->duration_days : default_period_days);
        // Only a package stored with a length below zero can still get here.
        if (auto bad_dates = check_period_dates(start_date, end_date)) {
            return named_refusal(name, row.phone, bad_dates->text);
        }
        const std::optional<std::string> birth_date =
            readable_date(row.birth_date) ? row.birth_date : std::optional<std::string>();

        // The member's price stays within the member rules, whatever the package's is.
        const std::int64_t price =
            row.price ? *row.price : (package ? std::clamp<std::int64_t>(package->price, 0, max_money_amount) : 0);
        // Paid is not capped at the price: an overpayment is kept whole.
        const std::int64_t paid = row.paid.value_or(price);
        const std::int64_t remaining = std::max<std::int64_t>(price - paid, 0);
        const std::string member_id = import_member_id(now, position);
        const std::optional<std::string> card_code = free_card_code(db, row.qr_code);
        const std::optional<std::string> package_id =
            package ? std::optional<std::string>(package->id) : std::optional<std::string>();

        db.execute("INSERT INTO members (id, full_name, gender, phone_number, subscription_price,\n"
                   "       subscription_start_date, subscription_end_date, package_id, offer_id, qr_code, qr_card_fee,\n"
                   "       vip_status, total_loyalty_points, paid_amount, remaining_amount, payment_status, photo,\n"
                   "       birth_date, goal, notes, discount_amount, created_at, sessions_total, sessions_used)\n"
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, NULL, ?9, 0, 0, 0, ?10, ?11, ?12, NULL, ?13, NULL, ?14, 0,\n"
                   "        ?15, ?16, 0)",
                   member_id, name, gender, fold_digits(trim_unicode(row.phone)), price, start_date, end_date, package_id, card_code,
                   paid, remaining, payment_status_for(remaining, paid), birth_date, row.notes, now,
                   package ? package->sessions : 0);
        if (card_code) {
            // A pre-printed card keeps its batch, time and format and passes to the new member.
            db.execute("INSERT OR IGNORE INTO qr_codes(code, batch_id, created_at, assigned_member_id, code_format)\n"
                       "VALUES (?1, 'import', ?2, ?3, 'qr')",
                       *card_code, now, member_id);
            db.execute("UPDATE qr_codes SET assigned_member_id = ?1 WHERE code = ?2", member_id, *card_code);
        }
        // The period is dated at noon of its start day (UTC+2), so it sorts with the sheet's history.
        const auto start_instant = parse_date_ms(start_date, club_offset_minutes);
        db.execute("INSERT INTO subscriptions (id, member_id, package_id, offer_id, start_date, end_date, base_price,\n"
                   "                           discount, total, paid, kind, user_id, created_at)\n"
                   "     VALUES (?1, ?2, ?3, NULL, ?4, ?5, ?6, 0, ?6, ?7, 'new', ?8, ?9)",
                   new_id(), member_id, package_id, start_date, end_date, price, paid, session->user_id,
                   start_instant ? *start_instant + noon_ms : now);
        // Dated at the import, not the start date, so it counts in today's cashbox.
        if (record_payments && paid > 0) {
            record_payment(db, PaymentEntry{member_id, name, "subscription", paid, "cash",
                                            pick_text("استيراد من Excel", "Imported from Excel"), std::nullopt,
                                            session->user_id, now});
        }
        ++result.imported;
    }
    transaction.commit();

    write_audit(db, session->user_id, "import_members", "members", std::nullopt,
                std::to_string(result.imported) + pick_text(" عضو", " members"));
    return result;
}

}  // namespace zarvo
