/*
 * Reads JSON nodes into plain C++ values and writes values back as JSON text, as the non-template
 * half of the codecs. The readers convert strictly: each returns nothing on success or a finished
 * reason built from the describing functions at the top. The writers append to an output that
 * already holds text, through templates shared by std::string and ReplyText. The record, list and
 * optional codecs in the header call both halves for their leaves.
 */
#include "commands/json_codec.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "system/text.hpp"

namespace zarvo {

// A repeated-key marker is a binary value, so it ends in the default branch; readers that want the
// duplicate reason must test for the marker first.
std::string describe_json(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
        case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float: {
            char buffer[64];
            const double number = value.get<double>();
            // Whole floats keep a ".0" so the page sees why they were refused.
            if (number == static_cast<double>(static_cast<long long>(number)) && number < 1e15 && number > -1e15) {
                std::snprintf(buffer, sizeof buffer, "%.1f", number);
            } else {
                // Seventeen significant digits tell any two doubles apart: 12.5 prints as 12.5,
                // while 0.1 prints as 0.10000000000000001.
                std::snprintf(buffer, sizeof buffer, "%.17g", number);
            }
            return std::string("floating point `") + buffer + "`";
        }
        // dump adds the quotes and escapes the content, so a quote inside the text can't end it
        // early in the message.
        case Json::value_t::string: return "string " + Json(value.get_ref<const std::string&>()).dump();
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "unexpected value";
    }
}

std::string invalid_type(const Json& found, std::string_view expected) {
    return "invalid type: " + describe_json(found) + ", expected " + std::string(expected);
}

Json repeated_key_marker() { return Json::binary({}); }

bool is_repeated_key(const Json& value) { return value.is_binary(); }

std::string duplicate_field(std::string_view key) { return "duplicate field `" + std::string(key) + "`"; }

// On a mismatch `out` keeps its old value.
ReadFailure JsonCodec<std::string>::read(const Json& json, std::string& out) {
    if (!json.is_string()) return invalid_type(json, expected);
    out = json.get_ref<const std::string&>();
    return std::nullopt;
}

ReadFailure JsonCodec<std::int64_t>::read(const Json& json, std::int64_t& out) {
    // is_number_integer is also true for unsigned values, so they are excluded here and get the
    // range check below. Parsed text gives -5 as signed and 5 as unsigned; 5.0 is a float and is
    // refused.
    if (json.is_number_integer() && !json.is_number_unsigned()) {
        out = json.get<std::int64_t>();
        return std::nullopt;
    }
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        // 9223372036854775807 still fits; 9223372036854775808 is the right type but out of range,
        // hence "invalid value" and not "invalid type".
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return "invalid value: " + describe_json(json) + ", expected " + expected;
        }
        out = static_cast<std::int64_t>(value);
        return std::nullopt;
    }
    return invalid_type(json, expected);
}

ReadFailure JsonCodec<bool>::read(const Json& json, bool& out) {
    if (!json.is_boolean()) return invalid_type(json, expected);
    out = json.get<bool>();
    return std::nullopt;
}

ReadFailure JsonCodec<double>::read(const Json& json, double& out) {
    // Integers pass too, so 5 is read as 5.0; beyond 2^53 they may be rounded.
    if (!json.is_number()) return invalid_type(json, expected);
    out = json.get<double>();
    return std::nullopt;
}

ReadFailure JsonCodec<std::map<std::string, std::string>>::read(const Json& json,
                                                                 std::map<std::string, std::string>& out) {
    if (!json.is_object()) return invalid_type(json, "a map");
    out.clear();
    for (const auto& [key, value] : json.items()) {
        // Tested before the string check, which would otherwise report the marker as a wrong type.
        // On either failure `out` keeps the entries read so far.
        if (is_repeated_key(value)) return duplicate_field(key);
        if (!value.is_string()) return invalid_type(value, "a string");
        out.emplace(key, value.get<std::string>());
    }
    return std::nullopt;
}

Json JsonCodec<std::map<std::string, std::string>>::write(const std::map<std::string, std::string>& values) {
    Json object = Json::object();
    for (const auto& [key, value] : values) object[key] = value;
    return object;
}

namespace {

// Bytes that go into a JSON string as they are: printable ASCII but the quote and backslash.
constexpr bool is_plain_byte(unsigned char byte) { return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\'; }

// How many bytes from the start are plain. Photos are long runs of plain bytes, so eight
// are tested at a time: a word passes when none of its bytes is below 0x20, at or above 0x80,
// a quote or a backslash.
std::size_t plain_run_length(const char* data, std::size_t size) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    // Nonzero exactly when some byte of the word is zero. A borrow can also flag a byte above a
    // real hit, so the result answers whether, not where.
    const auto has_zero_byte = [](std::uint64_t word) { return (word - ones) & ~word & high_bits; };
    std::size_t length = 0;
    for (; length + 8 <= size; length += 8) {
        std::uint64_t word;
        // memcpy because the text may start at any address; the loop condition keeps the eight
        // bytes inside it.
        std::memcpy(&word, data + length, 8);
        // Subtracting 0x20 sets the top bit of smaller bytes: 0x1F becomes 0xFF, while 0x20
        // becomes 0.
        const std::uint64_t below_space = (word - ones * 0x20) & ~word & high_bits;
        // The XOR turns each byte equal to the quote or backslash into zero, which the helper then
        // finds.
        const std::uint64_t special = below_space | has_zero_byte(word ^ (ones * '"')) |
                                      has_zero_byte(word ^ (ones * '\\')) | (word & high_bits);
        // The word holds a byte that isn't plain; the loop below finds its exact place.
        if (special) break;
    }
    while (length < size && is_plain_byte(static_cast<unsigned char>(data[length]))) ++length;
    return length;
}

// Alternates between copying the longest run that needs no change and handling one byte that does:
// a"b goes out as a, then the escaped quote, then b.
template <class Out>
void write_json_string(Out& out, std::string_view text) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    const char* const data = text.data();
    const std::size_t size = text.size();
    out += '"';
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t end = pos + plain_run_length(data + pos, size - pos);
        // Valid UTF-8 passes through as it is.
        while (end < size && static_cast<unsigned char>(data[end]) >= 0x80) {
            const std::size_t length = utf8_sequence_length(text, end);
            // Ends the run before this byte, which the switch below then replaces.
            if (length == 0) break;
            end += length;
            // Keeps ASCII and valid multibyte text in one run, so mixed text still goes out in a
            // single append.
            end += plain_run_length(data + end, size - end);
        }
        out.append(data + pos, end - pos);
        pos = end;
        if (pos == size) break;

        // Consumes one byte each turn, so the loop always advances, and the byte after an invalid
        // one is judged afresh.
        const unsigned char byte = static_cast<unsigned char>(data[pos++]);
        switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte >= 0x80) {
                    // A byte that starts no valid sequence: old data, replaced rather than refused.
                    out += "\xEF\xBF\xBD";
                } else {
                    out += "\\u00";
                    out += hex_digits[byte >> 4];
                    out += hex_digits[byte & 0x0F];
                }
        }
    }
    out += '"';
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) { write_json_string(out, text); }
void append_json_string(ReplyText& out, std::string_view text) { write_json_string(out, text); }

namespace {

template <class Out>
void write_json_integer(Out& out, std::int64_t value) {
    // The longest value, the minimum with its sign, takes 20 characters, so the conversion can't
    // run out of room.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero; the length comes from the returned end.
    out.append(buffer, static_cast<std::size_t>(result.ptr - buffer));
}

}  // namespace

void append_json_integer(std::string& out, std::int64_t value) { write_json_integer(out, value); }
void append_json_integer(ReplyText& out, std::int64_t value) { write_json_integer(out, value); }

// A whole number keeps its ".0", and NaN or infinity is written as null, since JSON has no form
// for them.
void append_json_number(std::string& out, double value) { out += Json(value).dump(); }
void append_json_number(ReplyText& out, double value) { out += Json(value).dump(); }

std::string json_field_opener(bool first, const char* key) {
    std::string opener = first ? "{\"" : ",\"";
    // The key is copied without escaping, so it must hold no quote, backslash or control
    // character.
    opener += key;
    opener += "\":";
    return opener;
}

std::string dump_json(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace zarvo
