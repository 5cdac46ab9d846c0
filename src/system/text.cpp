/*
 * Keeps the process-wide language choice and the UTF-8 helpers for texts that are stored, compared
 * or shown. The helpers that walk a text by characters rely on decode_utf8 to say where a valid
 * sequence ends, so they agree on what counts as one character. Counting, cutting, cleaning and
 * lower-casing step over an invalid byte singly, while trimming stops at it. Digit folding works
 * on the raw bytes instead.
 */
#include "system/text.hpp"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cwctype>
#include <locale.h>

#include "system/settings_store.hpp"

namespace zarvo {

// Starts as Arabic, so a message picked before load_language_flag has run is Arabic even when the
// setting is absent.
std::atomic<bool> ui_english = false;

// The flag is read at each call: a language switch affects the next message, not strings already
// built.
std::string pick_text(std::string_view arabic, std::string_view english) {
    return std::string(ui_english ? english : arabic);
}

void load_language_flag(const Database& db) {
    const auto language = get_setting(db, "language");
    ui_english = !(language && *language == "ar");
}

namespace {

// Decodes one UTF-8 sequence at `pos`; returns its length, or 0 when it is invalid.
std::size_t decode_utf8(std::string_view text, std::size_t pos, char32_t& code_point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length;
    char32_t value;
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // 0xC0 and 0xC1 are left out above because they could only begin overlong forms of ASCII,
        // which is why the overlong check below has no two-byte case.
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // A character cut off by the end of the text is invalid; without this test the loop would read
    // past the view.
    if (pos + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: D9 A0 gives 0x19, then (0x19 << 6) | 0x20 = 0x660.
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are invalid.
    if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
        (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    // Written only on success, so callers must look at the returned length before using the code
    // point.
    code_point = value;
    return length;
}

// Does not check the range: it expects a code point that came from decode_utf8 or from the case
// mapping of one.
void encode_utf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_white_space(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
    char32_t ignored;
    return decode_utf8(text, pos, ignored);
}

// The result points into the argument's bytes, so it must not outlive them.
std::string_view trim_unicode(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t cp;
        const std::size_t length = decode_utf8(text, begin, cp);
        if (length == 0 || !is_white_space(cp)) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        char32_t cp;
        const std::size_t length = decode_utf8(text, start, cp);
        // The sequence must reach exactly to `end`. For a tail of 20 80, `start` lands on the
        // space, whose length is 1 and not 2, so the stray byte stops the trimming.
        if (length != end - start || !is_white_space(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string trim_copy(std::string_view text) { return std::string(trim_unicode(text)); }

std::string sanitize_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp;
        const std::size_t length = decode_utf8(text, pos, cp);
        if (length == 0) {
            // Each bad byte gets its own three-byte mark: a text ending in the cut-off E2 82 gains
            // two marks, so the output can outgrow the reserved size.
            out += "\xEF\xBF\xBD";
            ++pos;
        } else {
            out.append(text.substr(pos, length));
            pos += length;
        }
    }
    return out;
}

std::string_view first_code_points(std::string_view text, std::size_t limit) {
    std::size_t end = 0;
    for (std::size_t taken = 0; taken < limit && end < text.size(); ++taken) {
        // An invalid byte has length 0; counting it as 1 keeps the loop moving.
        end += std::max<std::size_t>(utf8_sequence_length(text, end), 1);
    }
    return text.substr(0, end);
}

std::size_t utf8_length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp;
        const std::size_t length = decode_utf8(text, pos, cp);
        pos += length == 0 ? 1 : length;
        ++count;
    }
    return count;
}

std::string unicode_lower(std::string_view text) {
    // glibc's C.UTF-8 locale carries the full Unicode case tables.
    static locale_t utf8_locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // The locale is created once, on first use, and kept for the life of the process. If that
    // failed, only A–Z are lowered.
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t cp;
        const std::size_t length = decode_utf8(text, pos, cp);
        if (length == 0) {
            out += text[pos++];
            continue;
        }
        pos += length;
        char32_t lower = cp;
        if (cp < 0x80) {
            if (cp >= 'A' && cp <= 'Z') lower = cp + 32;
        } else if (utf8_locale) {
            lower = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8_locale));
        }
        encode_utf8(lower, out);
    }
    return out;
}

// Compacts the copy in place: `kept` never passes `pos`, since a digit's two bytes become one. D9
// A0 D9 A1 becomes "01", with `kept` at 2.
std::string fold_digits(std::string_view text) {
    std::string out(text);
    // In UTF-8 the two runs of digits are D9 A0–A9 and DB B0–B9; neither lead byte can be the
    // second byte of another character, so a byte-wise scan never splits one.
    std::size_t kept = 0;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        const auto next = pos + 1 < text.size() ? static_cast<unsigned char>(text[pos + 1]) : 0;
        if (lead == 0xD9 && next >= 0xA0 && next <= 0xA9) {
            out[kept++] = static_cast<char>('0' + (next - 0xA0));
            ++pos;
        } else if (lead == 0xDB && next >= 0xB0 && next <= 0xB9) {
            out[kept++] = static_cast<char>('0' + (next - 0xB0));
            ++pos;
        } else {
            out[kept++] = text[pos];
        }
    }
    // Cuts off the bytes left over behind the shortened text.
    out.resize(kept);
    return out;
}

// An absent text stays absent and does not become an empty one.
std::optional<std::string> fold_optional_digits(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return fold_digits(*text);
}

}  // namespace zarvo
