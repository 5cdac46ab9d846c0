/*
 * Narrows what a session with a gender scope can see of the members. Every check starts by
 * reducing the session's scope to male, female or none, and none means no narrowing at all.
 * Commands on one member ask for a yes or no, while lists either append a condition to their WHERE
 * or have the whole statement rewritten. The rewriting works on the SQL as text, with a small
 * UTF-8 decoder to tell where a table name or an alias ends.
 */
#include "auth/gender_scope.hpp"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>

#include "auth/session.hpp"
#include "db/database.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

// The scope as one of two fixed texts, so that no stored value ever reaches SQL text.
std::optional<std::string_view> fixed_scope(const SessionContext& session) {
    // An absent scope, "all" and any other text all come out as no scope, so callers leave the
    // query as it is.
    if (!session.gender_scope) return std::nullopt;
    if (*session.gender_scope == "male") return std::string_view("male");
    if (*session.gender_scope == "female") return std::string_view("female");
    return std::nullopt;
}

// Decodes the UTF-8 character at `pos`; returns its length (1 for a stray byte).
std::size_t decode_at(std::string_view text, std::size_t pos, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length = 1;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07;
    } else {
        cp = 0xFFFD;
        return 1;
    }
    // A character cut off by the end of the text counts as one stray byte, so the loop below never
    // reads past the end.
    if (pos + length > text.size()) {
        cp = 0xFFFD;
        return 1;
    }
    // Each following byte adds six bits. For D9 85 the lead leaves 0x19, and (0x19 << 6) | 0x05
    // gives 0x645, an Arabic letter.
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            cp = 0xFFFD;
            return 1;
        }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    return length;
}

// A letter or digit of any script, or "_": the characters a longer name or an alias is made of.
bool is_name_char(char32_t cp) {
    if (cp < 0x80) {
        return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') || cp == '_';
    }
    // Created once, on the first non-ASCII character, so the answer does not hang on the process's
    // own locale. If it cannot be created, such characters end a name.
    static locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return utf8_locale && iswalnum_l(static_cast<wint_t>(cp), utf8_locale);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Words that may follow the table name without being its alias.
constexpr std::array<std::string_view, 10> clause_words{"ON",    "LEFT",  "JOIN",  "WHERE", "ORDER",
                                                        "GROUP", "LIMIT", "INNER", "UNION", "HAVING"};

}  // namespace

std::string normalize_gender_scope(const std::optional<std::string>& requested) {
    if (requested && *requested == "female") return "female";
    if (requested && *requested == "male") return "male";
    return "all";
}

// A database error comes back as a failure, so a caller that stops on failure does not go on with
// an unchecked member.
Result<void> ensure_member_visible(const SessionContext& session, std::string_view member_id) {
    const auto scope = fixed_scope(session);
    if (!scope) return done;
    try {
        Statement statement = session.database().prepare("SELECT gender FROM members WHERE id = ?1");
        statement.bind_all(member_id);
        if (!statement.step()) return done;
        const auto gender = statement.optional_text(0);
        // A member without a gender passes here, yet drops out of the filtered lists: in SQL, NULL
        // = 'male' is not true.
        if (!gender || *gender == *scope) return done;
    } catch (const DbError& error) {
        return fail(error.what());
    }
    return fail(pick_text("مش مسموح لك تشوف بيانات العضو ده", "You're not allowed to see this member's data"));
}

// For a female scope and the column `m.gender` this gives " AND m.gender = 'female'". The leading
// AND is why a condition must already stand before it.
std::string gender_filter_clause(const SessionContext& session, std::string_view column) {
    const auto scope = fixed_scope(session);
    if (!scope) return {};
    std::string clause = " AND ";
    clause.append(column);
    clause.append(*scope == "male" ? " = 'male'" : " = 'female'");
    return clause;
}

// With a male scope, "FROM members m WHERE" becomes "FROM (SELECT * FROM members WHERE gender =
// 'male') m WHERE". Matching is exact: upper-case keyword, one space, lower-case table name. A
// statement written otherwise passes through unfiltered, so queries meant for this function must
// keep that form.
std::string scope_members_sql(const SessionContext& session, std::string_view sql) {
    const auto scope = fixed_scope(session);
    if (!scope) return std::string(sql);
    const std::string_view replacement = *scope == "male" ? "(SELECT * FROM members WHERE gender = 'male')"
                                                          : "(SELECT * FROM members WHERE gender = 'female')";
    constexpr std::string_view table = "members";
    constexpr std::size_t keyword_length = 5;  // "FROM " and "JOIN "

    std::string out;
    out.reserve(sql.size() + 64);
    std::size_t pos = 0;
    while (true) {
        const std::size_t from = sql.find("FROM members", pos);
        const std::size_t join = sql.find("JOIN members", pos);
        // npos is the largest value, so the smaller of the two is the nearest match, and npos only
        // when neither is found. "LEFT JOIN members" is caught by its last two words.
        const std::size_t match = std::min(from, join);
        if (match == std::string_view::npos) {
            out.append(sql.substr(pos));
            return out;
        }
        const std::size_t end = match + keyword_length + table.size();
        char32_t cp = 0;
        if (end < sql.size()) {
            decode_at(sql, end, cp);
            if (is_name_char(cp)) {
                // A longer name such as members_archive: not this table.
                out.append(sql.substr(pos, end - pos));
                pos = end;
                continue;
            }
        }
        // Copies up to and including the keyword and its space; the table name itself is left out
        // for the sub-select to take its place.
        out.append(sql.substr(pos, match + keyword_length - pos));

        std::size_t word_start = end;
        while (word_start < sql.size() && is_space(sql[word_start])) ++word_start;
        std::size_t word_end = word_start;
        while (word_end < sql.size()) {
            const std::size_t length = decode_at(sql, word_end, cp);
            if (!is_name_char(cp)) break;
            word_end += length;
        }
        std::string word(sql.substr(word_start, word_end - word_start));
        // Only this copy is upper-cased, for the comparison; the alias reaches the output as it
        // was written.
        std::transform(word.begin(), word.end(), word.begin(),
                       [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
        // A bracket, a comma or the end of the text gives an empty word. "AS" counts as an alias
        // and works, since "AS m" then follows the sub-select. A query that puts another keyword
        // right after the table needs that keyword in `clause_words`, or the sub-select gets no
        // name.
        const bool names_itself =
            word.empty() || std::find(clause_words.begin(), clause_words.end(), word) != clause_words.end();

        out.append(replacement);
        if (names_itself) out.append(" members");
        // Goes on in the source text right after the table name, so the alias is copied along and
        // the "FROM members" inside the sub-select is never matched again.
        pos = end;
    }
}

}  // namespace zarvo
