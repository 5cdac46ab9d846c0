// Signed member contracts: the signature drawn at the desk, stored with the exact terms the
// member read, and the member's current contract for showing and printing again.
#include <string_view>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "commands/json_codec.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "features/features.hpp"
#include "members/row_columns.hpp"
#include "members/visible_member.hpp"
#include "system/dates.hpp"
#include "system/ids.hpp"
#include "system/image_data.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

// The signature is stored in the contract row and sent back whole, so a higher limit allows bigger
// rows and replies.
constexpr std::size_t max_signature_bytes = 600'000;

// Filled by position from the query in `get_member_contract`, so the order of the fields must
// follow the order of its columns.
struct ContractRow {
    std::string id;
    std::string member_id;
    std::string signature;
    std::string terms;
    std::int64_t signed_at = 0;
    // Empty when the user who took the signature has been deleted or has no full name; the
    // contract itself is still returned.
    std::optional<std::string> user_name;

    static constexpr auto json_form() {
        return record_form("ContractRow", field("id", &ContractRow::id), field("memberId", &ContractRow::member_id),
                           field("signature", &ContractRow::signature), field("terms", &ContractRow::terms),
                           field("signedAt", &ContractRow::signed_at), field("userName", &ContractRow::user_name));
    }
};

// The session, the permission, the image and the member are all checked before the transaction
// opens, so a refused call writes nothing.
Result<void> sign_contract(AppState& state, const std::string& token, const std::string& member_id,
                           const std::string& signature, const std::string& terms) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_any_permission(*session, {{"members", "create"}, {"members", "edit"}})) return *denied;
    if (!is_raster_data_url(signature, max_signature_bytes)) {
        return fail(pick_text("التوقيع غير صالح", "Invalid signature"));
    }
    if (auto member = load_visible_member(*session, member_id); !member) return member.take_error();
    Database& db = session->database();

    // The contract and its audit line go together: a signature nobody can trace is not taken.
    Transaction transaction(db);
    // Signing again adds another row and leaves the earlier contracts as they were; the newest one
    // then becomes the current contract.
    db.execute("INSERT INTO member_contracts (id, member_id, signature, terms, signed_at, user_id)\n"
               "     VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               new_id(), member_id, signature, terms, now_ms(), session->user_id);
    write_audit(db, session->user_id, "sign_contract", "members", member_id, std::nullopt);
    // An exception from either write leaves the function before this line, so neither row is
    // committed without the other.
    transaction.commit();
    return done;
}

// A member who has not signed yet gives an empty value, not an error; errors are kept for a
// refused caller, a member the caller may not see and a failed query.
Result<std::optional<ContractRow>> get_member_contract(AppState& state, const std::string& token,
                                                       const std::string& member_id) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "view")) return *denied;
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();

    // The rowid breaks a tie of two signatures in one millisecond in favour of the later insert.
    auto contracts = query_rows(session->database(),
                                "SELECT k.id, k.member_id, k.signature, k.terms, k.signed_at, u.full_name\n"
                                "  FROM member_contracts k LEFT JOIN users u ON u.id = k.user_id\n"
                                " WHERE k.member_id = ?1\n"
                                " ORDER BY k.signed_at DESC, k.rowid DESC LIMIT 1",
                                [](const Statement& row) {
                                    // Five of the six columns are text, so swapping two of them
                                    // here or in the SELECT would still compile and put the wrong
                                    // text in a field.
                                    return ContractRow{column_text(row, 0), column_text(row, 1),
                                                       column_text(row, 2), column_text(row, 3),
                                                       column_int(row, 4),  column_optional_text(row, 5)};
                                },
                                member_id);
    if (!contracts) return contracts.take_error();
    if (contracts->empty()) return std::optional<ContractRow>{};
    // LIMIT 1 leaves a single row here, moved out so that the signature and terms are not copied.
    return std::optional<ContractRow>{std::move(contracts->front())};
}

}  // namespace

void register_contract_commands(CommandTable& t) {
    // The names follow the handler's parameters after `state`, in the same order; all four are
    // strings, so a swapped pair would not show up as a type mismatch.
    t.add("sign_contract", sign_contract, {"token", "memberId", "signature", "terms"});
    t.add("get_member_contract", get_member_contract, {"token", "memberId"});
}

}  // namespace zarvo
