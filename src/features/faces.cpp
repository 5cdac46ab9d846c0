// Face prints for face check-in. The face work happens in the page; the back end keeps each
// member's print as the JSON text the page sent and hands the prints back to the recognizer.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string_view>

#include "auth/gender_scope.hpp"
#include "auth/session.hpp"
#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "db/ledger.hpp"
#include "features/features.hpp"
#include "members/members.hpp"
#include "members/row_columns.hpp"
#include "system/text.hpp"

namespace zarvo {
namespace {

constexpr std::size_t face_print_numbers = 128;
// A print with five decimals per number is under 1.5 KB; far more is not a print, and every
// recognizer would read it.
constexpr std::size_t longest_face_print = 16 * 1024;

struct FaceDescriptorRow {
    std::string member_id;
    std::string name;
    std::string descriptor;

    static constexpr auto json_form() {
        return record_form("FaceDescriptorRow", field("memberId", &FaceDescriptorRow::member_id),
                           field("name", &FaceDescriptorRow::name),
                           field("descriptor", &FaceDescriptorRow::descriptor));
    }
};

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One JSON number at `pos`, moving past it; false when the text there is not a number or the
// number does not fit a 32-bit float, the precision the recognizer compares in.
bool read_json_number(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    const auto digits = [&] {
        const std::size_t first = pos;
        while (pos < text.size() && is_digit(text[pos])) ++pos;
        return pos > first;
    };
    if (pos < text.size() && text[pos] == '-') ++pos;
    if (pos < text.size() && text[pos] == '0') {
        ++pos;
    } else if (!digits()) {
        return false;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        if (!digits()) return false;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
        if (!digits()) return false;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + pos, value);
    return error == std::errc() && end == text.data() + pos && std::fabs(value) <= FLT_MAX;
}

// The whole text must be one JSON array of exactly 128 numbers, with nothing but white space
// around it.
bool is_face_print(std::string_view text) {
    if (text.size() > longest_face_print) return false;
    std::size_t pos = 0;
    const auto skip_space = [&] {
        while (pos < text.size() && is_json_space(text[pos])) ++pos;
    };
    skip_space();
    if (pos >= text.size() || text[pos] != '[') return false;
    ++pos;
    std::size_t numbers = 0;
    skip_space();
    if (pos < text.size() && text[pos] == ']') return false;  // empty
    while (true) {
        skip_space();
        if (!read_json_number(text, pos)) return false;
        if (++numbers > face_print_numbers) return false;
        skip_space();
        if (pos >= text.size()) return false;
        if (text[pos] == ']') break;
        if (text[pos] != ',') return false;
        ++pos;
    }
    ++pos;
    skip_space();
    return pos == text.size() && numbers == face_print_numbers;
}

// No descriptor removes the member's print.
Result<void> set_face_descriptor(AppState& state, const std::string& token, const std::string& member_id,
                                 const std::optional<std::string>& descriptor) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "members", "edit")) return *denied;
    if (descriptor && !is_face_print(*descriptor)) return fail(pick_text("بصمة الوش غير صالحة", "Invalid face print"));
    Database& db = session->database();

    Transaction transaction(db);
    {
        Statement member = db.prepare("SELECT 1 FROM members WHERE id = ?1");
        member.bind_all(member_id);
        if (!member.step()) return fail(member_not_found_text());
    }
    if (auto visible = ensure_member_visible(*session, member_id); !visible) return visible.take_error();
    db.execute("UPDATE members SET face_descriptor = ?1 WHERE id = ?2", descriptor, member_id);
    write_audit(db, session->user_id, descriptor ? "face_enrolled" : "face_removed", "members", member_id,
                std::nullopt);
    transaction.commit();
    return done;
}

// Every enrolled face the caller's desk may check in, whatever the member's standing: the
// check-in itself refuses a blocked or used-up member.
Result<std::vector<FaceDescriptorRow>> get_face_descriptors(AppState& state, const std::string& token) {
    auto session = require_session(state, token);
    if (!session) return session.take_error();
    if (auto denied = require_permission(*session, "checkin", "create")) return *denied;

    return query_rows(session->database(),
                      "SELECT id, full_name, face_descriptor FROM members\n"
                      " WHERE face_descriptor IS NOT NULL AND face_descriptor != ''" +
                          gender_filter_clause(*session, "gender"),
                      [](const Statement& row) {
                          return FaceDescriptorRow{column_text(row, 0), column_text(row, 1), column_text(row, 2)};
                      });
}

}  // namespace

void register_face_commands(CommandTable& t) {
    t.add("set_face_descriptor", set_face_descriptor, {"token", "memberId", "descriptor"});
    t.add("get_face_descriptors", get_face_descriptors, {"token"});
}

}  // namespace zarvo
