#include "commands/json_codec.hpp"

#include <cstdio>
#include <limits>

namespace zarvo {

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
                std::snprintf(buffer, sizeof buffer, "%.17g", number);
            }
            return std::string("floating point `") + buffer + "`";
        }
        case Json::value_t::string: return "string " + Json(value.get_ref<const std::string&>()).dump();
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "unexpected value";
    }
}

std::string invalid_type(const Json& found, std::string_view expected) {
    return "invalid type: " + describe_json(found) + ", expected " + std::string(expected);
}

ReadFailure JsonCodec<std::string>::read(const Json& json, std::string& out) {
    if (!json.is_string()) return invalid_type(json, expected);
    out = json.get_ref<const std::string&>();
    return std::nullopt;
}

ReadFailure JsonCodec<std::int64_t>::read(const Json& json, std::int64_t& out) {
    if (json.is_number_integer() && !json.is_number_unsigned()) {
        out = json.get<std::int64_t>();
        return std::nullopt;
    }
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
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
    if (!json.is_number()) return invalid_type(json, expected);
    out = json.get<double>();
    return std::nullopt;
}

ReadFailure JsonCodec<std::map<std::string, std::string>>::read(const Json& json,
                                                                 std::map<std::string, std::string>& out) {
    if (!json.is_object()) return invalid_type(json, "a map");
    out.clear();
    for (const auto& [key, value] : json.items()) {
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

std::string dump_json(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace zarvo
