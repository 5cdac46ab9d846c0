#include "db/migrations.hpp"

#include <array>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "db/ledger.hpp"
#include "db/schema_tables.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

struct ColumnAddition {
    ColumnStage stage;
    std::string_view table;
    std::string_view column;
    std::string_view declaration;
};

using enum ColumnStage;

// Every column that a table gained after its first version, in the order start-up adds
// them. A new file receives most of them here; the rest are already in today's creating
// statements and only repair files of older versions (declared so that old rows read sensibly).
constexpr std::array column_additions{
    ColumnAddition{members_first, "members", "package_id", "TEXT"},
    ColumnAddition{members_first, "members", "offer_id", "TEXT"},
    ColumnAddition{members_first, "members", "qr_code", "TEXT"},
    ColumnAddition{members_first, "members", "qr_card_fee", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{members_first, "members", "vip_status", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{members_first, "members", "total_loyalty_points", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{members_first, "members", "paid_amount", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{members_first, "members", "remaining_amount", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{members_first, "members", "payment_status", "TEXT NOT NULL DEFAULT 'paid'"},
    ColumnAddition{members_first, "members", "photo", "TEXT"},
    ColumnAddition{members_first, "members", "birth_date", "TEXT"},
    ColumnAddition{members_first, "members", "goal", "TEXT"},
    ColumnAddition{members_first, "members", "notes", "TEXT"},
    ColumnAddition{members_first, "members", "discount_amount", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{members_first, "members", "created_at", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{members_first, "members", "sessions_total", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{members_first, "members", "sessions_used", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{members_first, "members", "blocked", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{members_first, "members", "block_reason", "TEXT"},

    ColumnAddition{after_members, "packages", "notes", "TEXT"},
    ColumnAddition{after_members, "packages", "created_at", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "packages", "active", "INTEGER NOT NULL DEFAULT 1"},
    ColumnAddition{after_members, "packages", "sessions", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "packages", "max_freeze_days", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "member_progress", "arms_cm", "REAL"},
    ColumnAddition{after_members, "member_progress", "thigh_cm", "REAL"},
    ColumnAddition{after_members, "member_progress", "height_cm", "REAL"},
    ColumnAddition{after_members, "member_progress", "muscle_kg", "REAL"},
    ColumnAddition{after_members, "member_progress", "note", "TEXT"},
    ColumnAddition{after_members, "member_progress", "user_id", "TEXT"},
    ColumnAddition{after_members, "subscription_freezes", "days", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "subscription_freezes", "user_id", "TEXT"},
    ColumnAddition{after_members, "subscription_freezes", "created_at", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "subscription_freezes", "ended_at", "INTEGER"},
    ColumnAddition{after_members, "offers", "offer_type", "TEXT NOT NULL DEFAULT 'percent'"},
    ColumnAddition{after_members, "offers", "value", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "offers", "active", "INTEGER NOT NULL DEFAULT 1"},
    ColumnAddition{after_members, "offers", "created_at", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "qr_codes", "batch_id", "TEXT NOT NULL DEFAULT 'legacy'"},
    ColumnAddition{after_members, "qr_codes", "created_at", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "qr_codes", "assigned_member_id", "TEXT"},
    ColumnAddition{after_members, "qr_codes", "code_format", "TEXT NOT NULL DEFAULT 'qr'"},
    ColumnAddition{after_members, "products", "cost_price", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "products", "barcode", "TEXT"},
    ColumnAddition{after_members, "products", "active", "INTEGER NOT NULL DEFAULT 1"},
    ColumnAddition{after_members, "orders", "subtotal", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "orders", "cost_total", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "orders", "payment_method", "TEXT NOT NULL DEFAULT 'cash'"},
    ColumnAddition{after_members, "orders", "user_id", "TEXT"},
    ColumnAddition{after_members, "orders", "customer_name", "TEXT"},
    ColumnAddition{after_members, "orders", "note", "TEXT"},
    ColumnAddition{after_members, "orders", "refunded_at", "INTEGER"},
    ColumnAddition{after_members, "order_items", "unit_cost", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "order_items", "product_name", "TEXT"},
    ColumnAddition{after_members, "attendance_logs", "user_id", "TEXT"},
    ColumnAddition{after_members, "members", "referred_by", "TEXT"},
    ColumnAddition{after_members, "members", "face_descriptor", "TEXT"},
    ColumnAddition{after_members, "members", "family_id", "TEXT"},
    ColumnAddition{after_members, "trainers", "commission_pct", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "trainers", "pt_rate", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "trainers", "monthly_salary", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{after_members, "users", "shift_start", "TEXT"},
    ColumnAddition{after_members, "users", "gender_scope", "TEXT NOT NULL DEFAULT 'all'"},

    ColumnAddition{users_last, "users", "email", "TEXT"},
    ColumnAddition{users_last, "users", "full_name", "TEXT"},
    ColumnAddition{users_last, "users", "password_hash", "TEXT"},
    ColumnAddition{users_last, "users", "active", "INTEGER NOT NULL DEFAULT 1"},
    ColumnAddition{users_last, "users", "last_login", "INTEGER"},
    ColumnAddition{users_last, "users", "created_at", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{users_last, "users", "is_super_admin", "INTEGER NOT NULL DEFAULT 0"},
    ColumnAddition{users_last, "users", "phone", "TEXT"},
};

static_assert(column_additions.size() == 71);

bool has_column(const Database& db, std::string_view table, std::string_view column) {
    Statement statement = db.prepare("SELECT name FROM pragma_table_info(?1)");
    statement.bind(1, table);
    while (statement.step()) {
        if (statement.text(0) == column) return true;
    }
    return false;
}

// The names are pasted into the ALTER text, which SQL cannot bind; they come only
// from `column_additions` above.
bool add_column_if_missing(Database& db, const ColumnAddition& addition) {
    if (has_column(db, addition.table, addition.column)) return false;
    std::string sql = "ALTER TABLE ";
    sql += addition.table;
    sql += " ADD COLUMN ";
    sql += addition.column;
    sql += ' ';
    sql += addition.declaration;
    db.exec(sql);
    return true;
}

// The creation time a member would receive from the back-fill, for members whose
// `created_at` is still 0; NULL when it cannot be told.
constexpr std::string_view derived_created_at =
    "CASE\n"
    "        WHEN id GLOB '[0-9]*' AND length(id) = 13 THEN CAST(id AS INTEGER)\n"
    "        ELSE CAST(strftime('%s', subscription_start_date) AS INTEGER) * 1000 END";

constexpr std::string_view ascii_digits_flag = "ascii_digits_v1";

// The typed phones and codes that nothing else keys on, so each can take its ASCII form freely.
// Card codes are keys of their own and are folded apart (see `fold_stored_card_codes`).
struct TypedColumn {
    std::string_view table;
    std::string_view column;
};

constexpr std::array typed_digit_columns{
    TypedColumn{"members", "phone_number"},
    TypedColumn{"leads", "phone"},
    TypedColumn{"trainers", "phone"},
    TypedColumn{"users", "phone"},
    TypedColumn{"gift_cards", "buyer_phone"},
    TypedColumn{"gift_cards", "recipient_phone"},
    TypedColumn{"products", "barcode"},
};

// The values holding an Arabic-Indic or Persian digit; every other row is left untouched.
constexpr std::string_view other_digits_glob = "*[٠-٩۰-۹]*";

struct TypedValue {
    std::int64_t rowid = 0;
    std::string text;
};

// The table and column names are pasted into the statements, which SQL cannot bind; they come
// only from `typed_digit_columns` above.
std::size_t fold_typed_column(Database& db, const TypedColumn& typed) {
    const std::string table(typed.table);
    const std::string column(typed.column);
    std::vector<TypedValue> values;
    {
        Statement rows = db.prepare("SELECT rowid, " + column + " FROM " + table + " WHERE " + column + " GLOB ?1");
        rows.bind(1, other_digits_glob);
        while (rows.step()) values.push_back({rows.int64(0), rows.text(1)});
    }
    for (const TypedValue& value : values) {
        db.execute("UPDATE " + table + " SET " + column + " = ?1 WHERE rowid = ?2", fold_digits(value.text),
                   value.rowid);
    }
    return values.size();
}

// A card code lives in `qr_codes` and on the member who holds it, and both must keep naming the
// same card. A code whose ASCII form some other card already has stays as it was typed: that
// card would otherwise be lost, or two members would share one.
std::size_t fold_stored_card_codes(Database& db) {
    std::vector<std::string> codes;
    {
        Statement rows = db.prepare(
            "SELECT code FROM qr_codes WHERE code GLOB ?1\n"
            "UNION SELECT qr_code FROM members WHERE qr_code GLOB ?1");
        rows.bind(1, other_digits_glob);
        while (rows.step()) codes.push_back(rows.text(0));
    }
    std::size_t folded_count = 0;
    for (const std::string& code : codes) {
        const std::string folded = fold_digits(code);
        Statement taken = db.prepare(
            "SELECT 1 FROM qr_codes WHERE code = ?1 UNION ALL SELECT 1 FROM members WHERE qr_code = ?1");
        taken.bind(1, folded);
        if (taken.step()) continue;
        db.execute("UPDATE qr_codes SET code = ?1 WHERE code = ?2", folded, code);
        db.execute("UPDATE members SET qr_code = ?1 WHERE qr_code = ?2", folded, code);
        ++folded_count;
    }
    return folded_count;
}

}  // namespace

std::size_t column_addition_count() { return column_additions.size(); }

std::size_t fold_stored_digits(Database& db) {
    if (get_setting(db, ascii_digits_flag)) return 0;
    std::size_t folded = fold_stored_card_codes(db);
    for (const TypedColumn& typed : typed_digit_columns) folded += fold_typed_column(db, typed);
    set_setting(db, ascii_digits_flag, "1");
    return folded;
}

std::size_t add_missing_columns(Database& db, ColumnStage stage) {
    std::size_t added = 0;
    for (const ColumnAddition& addition : column_additions) {
        if (addition.stage == stage && add_column_if_missing(db, addition)) ++added;
    }
    return added;
}

std::size_t clear_duplicate_member_codes(Database& db) {
    // Once the unique index stands no two members can share a code, and ranking every
    // member would read each row past its photo: about a second at every start of a big club.
    {
        Statement index = db.prepare(
            "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'idx_members_qr_code_unique'");
        if (index.step()) return 0;
    }
    struct Loser {
        std::string member_id;
        std::string code;
    };
    // Runs before the creation-time back-fill, so a member still at 0 is ranked by the
    // time the back-fill will give it; unknown times rank last, then the oldest row wins.
    const std::string sql =
        "SELECT id, qr_code FROM (\n"
        "    SELECT id, qr_code, ROW_NUMBER() OVER (\n"
        "        PARTITION BY qr_code\n"
        "        ORDER BY effective IS NULL, effective, rowid) AS place\n"
        "    FROM (SELECT id, qr_code, rowid,\n"
        "                 CASE WHEN created_at <> 0 THEN created_at ELSE " +
        std::string(derived_created_at) +
        " END AS effective\n"
        "          FROM members WHERE qr_code IS NOT NULL))\n"
        "WHERE place > 1";
    std::vector<Loser> losers;
    {
        Statement statement = db.prepare(sql);
        while (statement.step()) losers.push_back({statement.text(0), statement.text(1)});
    }
    for (const Loser& loser : losers) {
        db.execute("UPDATE members SET qr_code = NULL WHERE id = ?1", loser.member_id);
        write_audit(db, std::nullopt, "clear_duplicate_qr_code", "members", loser.member_id,
                    "qr_code: " + loser.code);
    }
    return losers.size();
}

bool create_member_visit_totals(Database& db) {
    bool existed = false;
    {
        Statement statement =
            db.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'member_visit_totals'");
        existed = statement.step();
    }
    db.exec(member_visit_totals_schema());
    if (existed) return false;
    db.exec("INSERT INTO member_visit_totals (member_id, total_visits, last_visit)\n"
            "SELECT member_id, COUNT(*), MAX(timestamp) FROM attendance_logs GROUP BY member_id");
    return true;
}

void backfill_member_created_at(Database& db) {
    // A start date that cannot be read leaves the row at 0 instead of failing the start.
    db.exec("UPDATE members SET created_at = COALESCE(" + std::string(derived_created_at) +
            ",\n"
            "        0)\n"
            "    WHERE created_at = 0");
}

}  // namespace zarvo
