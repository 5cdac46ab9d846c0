#include "members/codes.hpp"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "db/ledger.hpp"
#include "db/query.hpp"
#include "members/members.hpp"
#include "members/row_columns.hpp"
#include "system/dates.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

QrCodeRow map_code_row(const Statement& row) {
    QrCodeRow code;
    code.code = column_text(row, 0);
    code.batch_id = column_text(row, 1);
    code.created_at = column_int(row, 2);
    code.assigned_member_id = column_optional_text(row, 3);
    code.code_format = column_text(row, 4);
    return code;
}

// Six digits keep the codes in number order when sorted as text; larger numbers are written in full.
std::string card_code(std::string_view prefix, std::int64_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    return std::string(prefix) + digits;
}

const char* const insert_code_sql =
    "INSERT INTO qr_codes(code, batch_id, created_at, assigned_member_id, code_format) VALUES (?1, ?2, ?3, NULL, ?4)";

// `count` new codes numbered on from the highest of their prefix. Throws DbError.
Result<std::vector<QrCodeRow>> insert_numbered_codes(Database& db, std::int64_t count, const std::string& batch,
                                                     std::int64_t created_at, const std::string& format) {
    // The screen asks for up to 2,000; other callers may send any count.
    const std::int64_t n = std::clamp<std::int64_t>(count, 0, max_codes_per_batch);
    const std::string prefix = format == "barcode" ? "BAR-" : "MEM-";
    // Numbering runs on across every batch of the prefix (LIKE ignores ASCII case, so codes
    // saved in lower case count too); new codes therefore never collide with older ones.
    Statement highest = db.prepare(
        "SELECT COALESCE(MAX(CAST(SUBSTR(code, 5) AS INTEGER)), 0) FROM qr_codes WHERE code LIKE ?1");
    highest.bind_all(prefix + "%");
    highest.expect_row();
    const std::int64_t start = std::max<std::int64_t>(highest.int64(0), 0);
    if (start > std::numeric_limits<std::int64_t>::max() - n) {
        return fail(pick_text("أرقام الأكواد وصلت لأكبر رقم ممكن، مينفعش نعمل أكواد جديدة بالبادئة دي",
                              "Code numbers have reached the largest possible number; no new codes can be made "
                              "with this prefix"));
    }
    std::vector<QrCodeRow> made;
    made.reserve(static_cast<std::size_t>(n));
    Statement insert = db.prepare(insert_code_sql);
    for (std::int64_t i = 1; i <= n; ++i) {
        QrCodeRow code{card_code(prefix, start + i), batch, created_at, std::nullopt, format};
        insert.reset();
        insert.bind_all(code.code, code.batch_id, code.created_at, code.code_format);
        insert.run();
        made.push_back(std::move(code));
    }
    return made;
}

// The codes of a printed card run, as read from its spreadsheet: each trimmed with its digits
// in ASCII, blanks dropped, a repeat kept once, in the order read.
std::vector<std::string> clean_code_list(const std::vector<std::string>& codes) {
    std::vector<std::string> cleaned;
    std::unordered_set<std::string> seen;
    for (const std::string& code : codes) {
        std::string folded = fold_digits(trim_unicode(code));
        if (folded.empty() || !seen.insert(folded).second) continue;
        cleaned.push_back(std::move(folded));
    }
    return cleaned;
}

std::string too_many_codes_text() {
    return pick_text("عدد الأكواد كبير: الحد الأقصى 5000 كود في الدفعة الواحدة",
                     "Too many codes: at most 5,000 codes in one batch");
}

// Inserts the codes the club already printed; a code the store knows already (a card of
// an earlier run, a member's own code) is left as it is and not returned. Throws DbError.
Result<std::vector<QrCodeRow>> insert_given_codes(Database& db, const std::vector<std::string>& codes,
                                                  const std::string& batch, std::int64_t created_at,
                                                  const std::string& format) {
    std::vector<QrCodeRow> made;
    std::string sql(insert_code_sql);
    sql += " ON CONFLICT(code) DO NOTHING";
    Statement insert = db.prepare(sql);
    for (const std::string& code : codes) {
        insert.reset();
        insert.bind_all(code, batch, created_at, format);
        insert.run();
        if (db.changes() == 1) made.push_back(QrCodeRow{code, batch, created_at, std::nullopt, format});
    }
    return made;
}

}  // namespace

Result<std::vector<QrCodeRow>> generate_qr_codes(AppState& state, const std::string& token, std::int64_t count,
                                                 const std::optional<std::string>& batch_id,
                                                 const std::string& format,
                                                 const std::optional<std::vector<std::string>>& codes) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "qr", "create")) return *denied;
    std::vector<std::string> given;
    if (codes) {
        given = clean_code_list(*codes);
        if (given.size() > static_cast<std::size_t>(max_codes_per_batch)) return fail(too_many_codes_text());
    }
    Database& db = session->database();

    const std::string batch = batch_id ? *batch_id : "batch-" + std::to_string(now_ms());
    const std::int64_t created_at = now_ms();
    Transaction transaction(db);
    auto made = codes ? insert_given_codes(db, given, batch, created_at, format)
                      : insert_numbered_codes(db, count, batch, created_at, format);
    if (!made) return made.take_error();
    transaction.commit();
    write_audit(db, session->user_id, "generate_qr", "qr", batch, std::to_string(made->size()));
    return made;
}

Result<std::string> generate_unique_qr_for_member(AppState& state, const std::string& token,
                                                  const std::string& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"members", "create"}, {"members", "edit"}})) return *denied;
    if (auto hidden = ensure_member_visible(*session, member_id); !hidden) return hidden.take_error();
    Database& db = session->database();

    // Read inside the transaction that writes: two desks (or two programs on one file) giving
    // the same member a code at once must not both give one.
    Transaction transaction(db);
    {
        Statement existing = db.prepare("SELECT qr_code FROM members WHERE id = ?1");
        existing.bind_all(member_id);
        // Checked before a code is picked, so an unknown id never uses one up.
        if (!existing.step()) return fail(member_not_found_text());
        if (auto code = existing.optional_text(0); code && !code->empty()) return *code;
    }
    Statement lowest = db.prepare(
        "SELECT code FROM qr_codes WHERE assigned_member_id IS NULL AND code LIKE 'MEM-%' ORDER BY code ASC LIMIT 1");
    if (!lowest.step()) return fail("ERR_NO_AVAILABLE_QR");
    const std::string code = lowest.text(0);
    const std::int64_t fee = get_numeric_setting(db, "qr_card_fee", 0);
    db.execute("UPDATE members SET qr_code = ?1, qr_card_fee = ?2 WHERE id = ?3", code, fee, member_id);
    db.execute("UPDATE qr_codes SET assigned_member_id = ?1 WHERE code = ?2", member_id, code);
    transaction.commit();
    return code;
}

Result<std::int64_t> check_qr_stock(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    return query_i64(session->database(),
                     "SELECT COUNT(*) FROM qr_codes WHERE assigned_member_id IS NULL AND code LIKE 'MEM-%'");
}

Result<std::vector<QrBatchRow>> get_qr_batches(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "qr", "view")) return *denied;
    Statement statement = session->database().prepare(
        "SELECT batch_id, MAX(created_at), COUNT(*), MIN(code_format) FROM qr_codes\n"
        " GROUP BY batch_id ORDER BY MAX(created_at) DESC");
    std::vector<QrBatchRow> batches;
    while (statement.step()) {
        batches.push_back(QrBatchRow{column_text(statement, 0), column_int(statement, 1), column_int(statement, 2),
                                     column_text(statement, 3)});
    }
    return batches;
}

Result<std::vector<QrCodeRow>> get_qr_codes_by_batch(AppState& state, const std::string& token,
                                                     const std::string& batch_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "qr", "view")) return *denied;
    Statement statement = session->database().prepare(
        "SELECT code, batch_id, created_at, assigned_member_id, code_format FROM qr_codes\n"
        " WHERE batch_id = ?1 ORDER BY code ASC");
    statement.bind_all(batch_id);
    std::vector<QrCodeRow> codes;
    while (statement.step()) codes.push_back(map_code_row(statement));
    return codes;
}

Result<void> delete_qr_batch(AppState& state, const std::string& token, const std::string& batch_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "qr", "delete")) return *denied;
    Database& db = session->database();
    auto known = query_i64_checked(db, "SELECT COUNT(*) FROM qr_codes WHERE batch_id = ?1", batch_id);
    if (!known) return known.take_error();
    if (*known == 0) {
        return fail(pick_text("الدفعة غير موجودة", "Batch not found"));
    }
    // Codes held by members stay; the batch stays listed with them.
    db.execute("DELETE FROM qr_codes WHERE batch_id = ?1 AND assigned_member_id IS NULL", batch_id);
    write_audit(db, session->user_id, "delete_qr_batch", "qr", batch_id, std::nullopt);
    return done;
}

}  // namespace zarvo
