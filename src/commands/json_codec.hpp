// Reading command arguments from JSON and writing results back.
//
// A record declares its JSON form once, next to it:
//
//     struct LoginRequest {
//         std::string email;
//         std::string password;
//         static constexpr auto json_form() {
//             return record_form("LoginRequest", field("email", &LoginRequest::email),
//                                field("password", &LoginRequest::password));
//         }
//     };
//
// Keys are written in declaration order. A std::optional field may be absent or null;
// a field made with `field_or_default` keeps the struct's default when absent (and may
// be left off the end of the array form); every other field is required.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "commands/reply_text.hpp"

namespace zarvo {

using Json = nlohmann::ordered_json;

// The reason a value could not be read, or nothing when it was read.
using ReadFailure = std::optional<std::string>;

// How a JSON value is described in a mismatch reason: null, boolean `true`, integer `5`,
// floating point `12.5`, string "x", sequence, map.
std::string describe_json(const Json& value);
std::string invalid_type(const Json& found, std::string_view expected);

// What the call reader (commands/json_parse.hpp) leaves in place of a key met more than once
// in one object. Reading that key fails with "duplicate field `{key}`"; a key that nothing
// reads stays ignored however often it comes. JSON text has no binary values, so no call
// can send the marker as data.
Json repeated_key_marker();
bool is_repeated_key(const Json& value);
std::string duplicate_field(std::string_view key);

// Writing JSON text straight into the reply, without building a tree first: lists of a
// few thousand members with photos are the common case, and copying them twice shows.
// Invalid UTF-8 in stored data is replaced with U+FFFD, so writing never fails.
void append_json_string(std::string& out, std::string_view text);
void append_json_string(ReplyText& out, std::string_view text);
void append_json_integer(std::string& out, std::int64_t value);
void append_json_integer(ReplyText& out, std::int64_t value);
void append_json_number(std::string& out, double value);
void append_json_number(ReplyText& out, double value);

// `{"key":` for a record's first field, `,"key":` for the others.
std::string json_field_opener(bool first, const char* key);

// Compact JSON text of a tree; invalid UTF-8 is replaced, so writing never fails.
std::string dump_json(const Json& json);

// ---- Records ----

template <class R, class M>
struct Field {
    const char* key;
    M R::*member;
    bool defaulted;
};

template <class R, class M>
constexpr Field<R, M> field(const char* key, M R::*member) {
    return {key, member, false};
}

template <class R, class M>
constexpr Field<R, M> field_or_default(const char* key, M R::*member) {
    return {key, member, true};
}

template <class... Fields>
struct RecordForm {
    const char* name;
    std::tuple<Fields...> fields;
};

template <class... Fields>
constexpr RecordForm<Fields...> record_form(const char* name, Fields... fields) {
    return {name, std::tuple<Fields...>(fields...)};
}

template <class T>
concept JsonRecord = requires { T::json_form(); };

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

// ---- Codecs: one per kind ----

template <class T>
struct JsonCodec;

template <>
struct JsonCodec<std::string> {
    static constexpr const char* expected = "a string";
    static ReadFailure read(const Json& json, std::string& out);
    static Json write(const std::string& value) { return value; }
    template <class Out>
    static void append(Out& out, const std::string& value) { append_json_string(out, value); }
};

// Written only: a text that lives in a statement's row while the row is written out.
template <>
struct JsonCodec<std::string_view> {
    template <class Out>
    static void append(Out& out, std::string_view value) { append_json_string(out, value); }
};

template <>
struct JsonCodec<std::int64_t> {
    static constexpr const char* expected = "i64";
    static ReadFailure read(const Json& json, std::int64_t& out);
    static Json write(std::int64_t value) { return value; }
    template <class Out>
    static void append(Out& out, std::int64_t value) { append_json_integer(out, value); }
};

template <>
struct JsonCodec<bool> {
    static constexpr const char* expected = "a boolean";
    static ReadFailure read(const Json& json, bool& out);
    static Json write(bool value) { return value; }
    template <class Out>
    static void append(Out& out, bool value) { out += value ? "true" : "false"; }
};

template <>
struct JsonCodec<double> {
    static constexpr const char* expected = "f64";
    static ReadFailure read(const Json& json, double& out);
    static Json write(double value) { return value; }
    template <class Out>
    static void append(Out& out, double value) { append_json_number(out, value); }
};

template <class T>
struct JsonCodec<std::optional<T>> {
    static ReadFailure read(const Json& json, std::optional<T>& out) {
        if (json.is_null()) {
            out.reset();
            return std::nullopt;
        }
        T value{};
        if (auto failure = JsonCodec<T>::read(json, value)) return failure;
        out = std::move(value);
        return std::nullopt;
    }
    static Json write(const std::optional<T>& value) { return value ? JsonCodec<T>::write(*value) : Json(nullptr); }
    template <class Out>
    static void append(Out& out, const std::optional<T>& value) {
        if (value) {
            JsonCodec<T>::append(out, *value);
        } else {
            out += "null";
        }
    }
};

template <class T>
struct JsonCodec<std::vector<T>> {
    static ReadFailure read(const Json& json, std::vector<T>& out) {
        if (!json.is_array()) return invalid_type(json, "a sequence");
        out.clear();
        out.reserve(json.size());
        for (const Json& element : json) {
            T value{};
            if (auto failure = JsonCodec<T>::read(element, value)) return failure;
            out.push_back(std::move(value));
        }
        return std::nullopt;
    }
    static Json write(const std::vector<T>& values) {
        Json array = Json::array();
        for (const T& value : values) array.push_back(JsonCodec<T>::write(value));
        return array;
    }
    template <class Out>
    static void append(Out& out, const std::vector<T>& values) {
        out += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i) out += ',';
            JsonCodec<T>::append(out, values[i]);
        }
        out += ']';
    }
};

// A map of texts: argument `values` of the settings commands; results such as the system information.
template <>
struct JsonCodec<std::map<std::string, std::string>> {
    static ReadFailure read(const Json& json, std::map<std::string, std::string>& out);
    static Json write(const std::map<std::string, std::string>& values);
    template <class Out>
    static void append(Out& out, const std::map<std::string, std::string>& values) {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : values) {
            if (!first) out += ',';
            first = false;
            append_json_string(out, key);
            out += ':';
            append_json_string(out, value);
        }
        out += '}';
    }
};

// Pairs travel as two-element arrays.
template <class A, class B>
struct JsonCodec<std::pair<A, B>> {
    static ReadFailure read(const Json& json, std::pair<A, B>& out) {
        if (!json.is_array() || json.size() != 2) return invalid_type(json, "a tuple of size 2");
        if (auto failure = JsonCodec<A>::read(json[0], out.first)) return failure;
        return JsonCodec<B>::read(json[1], out.second);
    }
    static Json write(const std::pair<A, B>& value) {
        return Json::array({JsonCodec<A>::write(value.first), JsonCodec<B>::write(value.second)});
    }
    template <class Out>
    static void append(Out& out, const std::pair<A, B>& value) {
        out += '[';
        JsonCodec<A>::append(out, value.first);
        out += ',';
        JsonCodec<B>::append(out, value.second);
        out += ']';
    }
};

// A result passed through as ready-made JSON.
template <>
struct JsonCodec<Json> {
    static ReadFailure read(const Json& json, Json& out) {
        out = json;
        return std::nullopt;
    }
    static Json write(const Json& value) { return value; }
    template <class Out>
    static void append(Out& out, const Json& value) { out += dump_json(value); }
};

struct JsonArrayText;

template <JsonRecord R>
struct JsonCodec<R> {
    static constexpr auto form = R::json_form();
    static constexpr std::size_t field_count = std::tuple_size_v<decltype(form.fields)>;

    static ReadFailure read(const Json& json, R& out) {
        if (json.is_object()) return read_object(json, out);
        if (json.is_array()) return read_array(json, out);
        return invalid_type(json, std::string("struct ") + form.name);
    }

    static Json write(const R& record) {
        Json object = Json::object();
        std::apply(
            [&](const auto&... fields) {
                ((object[fields.key] = JsonCodec<member_type<decltype(fields)>>::write(record.*(fields.member))), ...);
            },
            form.fields);
        return object;
    }

    template <class Out>
    static void append(Out& out, const R& record) {
        if constexpr (field_count == 0) {
            out += "{}";
        } else {
            const std::array<std::string, field_count>& openers = field_openers();
            std::size_t index = 0;
            std::apply(
                [&](const auto&... fields) {
                    ((out.append(openers[index].data(), openers[index].size()), ++index,
                      JsonCodec<member_type<decltype(fields)>>::append(out, record.*(fields.member))),
                     ...);
                },
                form.fields);
            out += '}';
        }
    }

    // The record's text written around the list held in its field `placed`, whose text it takes:
    // the fields before the list go into the room kept before the list's text, the fields after
    // it are appended to it. The list itself is never copied.
    static ReplyText text_around(R& record, JsonArrayText R::*placed) {
        static_assert(field_count > 0);
        const std::array<std::string, field_count>& openers = field_openers();
        ReplyText head;
        ReplyText text = std::move((record.*placed).text);
        bool after_list = false;
        std::size_t index = 0;
        std::apply(
            [&](const auto&... fields) {
                (write_around(record, placed, fields, openers[index++], head, text, after_list), ...);
            },
            form.fields);
        text += '}';
        text.frame(head, {});
        return text;
    }

private:
    template <class F>
    static void write_around(const R& record, JsonArrayText R::*placed, const F& f, const std::string& opener,
                             ReplyText& head, ReplyText& text, bool& after_list) {
        using M = member_type<F>;
        if constexpr (std::is_same_v<M, JsonArrayText>) {
            if (f.member == placed) {
                head.append(opener.data(), opener.size());
                after_list = true;
                return;
            }
        }
        ReplyText& out = after_list ? text : head;
        out.append(opener.data(), opener.size());
        JsonCodec<M>::append(out, record.*(f.member));
    }

    // Each field's `,"key":` (the first one's `{"key":`), made once: a list of a hundred
    // thousand records then appends one piece of known length per field instead of three
    // pieces whose lengths are counted every time.
    static const std::array<std::string, field_count>& field_openers() {
        static const std::array<std::string, field_count> openers = [] {
            std::array<std::string, field_count> texts;
            std::size_t index = 0;
            std::apply(
                [&](const auto&... fields) {
                    ((texts[index] = json_field_opener(index == 0, fields.key), ++index), ...);
                },
                form.fields);
            return texts;
        }();
        return openers;
    }

    template <class F>
    using member_type = std::remove_cvref_t<decltype(std::declval<R&>().*(std::declval<F>().member))>;

    static ReadFailure read_object(const Json& json, R& out) {
        ReadFailure failure;
        // A field given twice is the first thing wrong with the record, whatever else is.
        std::apply([&](const auto&... fields) { (refuse_repeated_field(json, fields, failure) && ...); },
                   form.fields);
        if (failure) return failure;
        std::apply([&](const auto&... fields) { (read_object_field(json, out, fields, failure) && ...); },
                   form.fields);
        return failure;
    }

    template <class F>
    static bool refuse_repeated_field(const Json& json, const F& f, ReadFailure& failure) {
        const auto found = json.find(f.key);
        if (found == json.end() || !is_repeated_key(*found)) return true;
        failure = duplicate_field(f.key);
        return false;
    }

    template <class F>
    static bool read_object_field(const Json& json, R& out, const F& f, ReadFailure& failure) {
        using M = member_type<F>;
        const auto found = json.find(f.key);
        if (found == json.end()) {
            if constexpr (is_optional<M>::value) {
                (out.*(f.member)).reset();
            } else if (!f.defaulted) {
                failure = std::string("missing field `") + f.key + "`";
                return false;
            }
            return true;
        }
        failure = JsonCodec<M>::read(*found, out.*(f.member));
        return !failure;
    }

    static ReadFailure read_array(const Json& json, R& out) {
        const std::size_t count = json.size();
        if (count > field_count) {
            return "invalid length " + std::to_string(count) + ", expected fewer elements in array";
        }
        ReadFailure failure;
        std::size_t index = 0;
        std::apply([&](const auto&... fields) { (read_array_field(json, out, fields, index++, failure) && ...); },
                   form.fields);
        return failure;
    }

    template <class F>
    static bool read_array_field(const Json& json, R& out, const F& f, std::size_t index, ReadFailure& failure) {
        if (index >= json.size()) {
            if (f.defaulted) return true;
            failure = "invalid length " + std::to_string(json.size()) + ", expected struct " + form.name + " with " +
                      std::to_string(field_count) + " elements";
            return false;
        }
        failure = JsonCodec<member_type<F>>::read(json[index], out.*(f.member));
        return !failure;
    }
};

// Writes a value as a JSON tree.
template <class T>
Json to_json(const T& value) {
    return JsonCodec<T>::write(value);
}

// The compact JSON text of a value, as the page receives it. Written in one pass: a text that
// outgrows its block moves to a kept one, or has its mapping lengthened, without being copied
// again and again (see reply_text.hpp).
template <class T>
ReplyText json_text(const T& value) {
    ReplyText out;
    JsonCodec<T>::append(out, value);
    return out;
}

// JSON text written ahead and handed to the page as it is: a list written out while its rows
// are read, for lists too big to hold twice (each row is mapped, written and let go, so the
// rows' big texts, photos, reuse one piece of memory), or a record written around such a list.
struct JsonArrayText {
    ReplyText text;
};

class JsonArrayWriter {
public:
    JsonArrayWriter() = default;
    // A list that keeps `bytes` free before its text once it is big, for the fields of the record
    // written around it (see `json_text_around`).
    explicit JsonArrayWriter(std::size_t room_before) { text_.keep_room_before(room_before); }

    template <class T>
    void add(const T& value) {
        text_ += empty_ ? '[' : ',';
        empty_ = false;
        JsonCodec<T>::append(text_, value);
    }
    JsonArrayText finish() && {
        text_ += empty_ ? "[]" : "]";
        return JsonArrayText{std::move(text_)};
    }

private:
    ReplyText text_;
    bool empty_ = true;
};

// A record that holds a big list (a year of payments) as the page receives it, written around
// that list instead of copying it; the list is taken from the record. Gives the same text as
// `json_text(record)`.
template <JsonRecord R>
JsonArrayText json_text_around(R& record, JsonArrayText R::*placed) {
    return JsonArrayText{JsonCodec<R>::text_around(record, placed)};
}

// A piece of JSON already written, borrowed for the moment it is copied into a reply.
struct PrewrittenJson {
    std::string_view text;
};

template <>
struct JsonCodec<PrewrittenJson> {
    template <class Out>
    static void append(Out& out, const PrewrittenJson& value) {
        out.append(value.text.data(), value.text.size());
    }
};

template <>
struct JsonCodec<JsonArrayText> {
    template <class Out>
    static void append(Out& out, const JsonArrayText& value) {
        out.append(value.text.data(), value.text.size());
    }
};

}  // namespace zarvo
