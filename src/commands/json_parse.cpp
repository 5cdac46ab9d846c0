#include "commands/json_parse.hpp"

#include <unordered_map>
#include <utility>
#include <vector>

namespace zarvo {

namespace {

// Builds the tree from the parser's events. The parser itself keeps its place without
// recursing, so refusing a container that opens too deep is all the bound needs.
class TreeBuilder final : public nlohmann::json_sax<Json> {
public:
    TreeBuilder() {
        // Never reallocated: the slots below point into the containers these entries hold.
        open_.reserve(max_json_depth);
    }

    bool null() override { return add(Json(nullptr)); }
    bool boolean(bool value) override { return add(Json(value)); }
    bool number_integer(number_integer_t value) override { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return add(Json(value)); }
    bool string(string_t& value) override { return add(Json(std::move(value))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override {
        open_.pop_back();
        return true;
    }

    // Entries are appended straight to the object's list: the ordered object's own insert
    // searches the list for the key first, which makes a big object quadratic to read.
    bool key(string_t& key) override {
        Open& object = open_.back();
        auto& entries = object.value->get_ref<Json::object_t&>();
        const auto [known, fresh] = object.key_index.try_emplace(key, entries.size());
        if (fresh) {
            entries.emplace_back(std::move(key), nullptr);
        } else {
            object.repeated.push_back(known->second);
        }
        // A repeated key's value is still read (the text must be valid) and then replaced.
        object.slot = &(entries.begin() + static_cast<std::ptrdiff_t>(known->second))->second;
        return true;
    }

    bool end_object() override {
        Open& object = open_.back();
        auto& entries = object.value->get_ref<Json::object_t&>();
        for (const std::size_t index : object.repeated) {
            (entries.begin() + static_cast<std::ptrdiff_t>(index))->second = repeated_key_marker();
        }
        open_.pop_back();
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const Json::exception& error) override {
        // "[json.exception.parse_error.101] parse error at line 1, column 5: ..." without its tag.
        const std::string_view text = error.what();
        const auto tag_end = text.find("] ");
        failure_ = std::string(tag_end == std::string_view::npos ? text : text.substr(tag_end + 2));
        return false;
    }

    Json& root() { return root_; }
    const std::string& failure() const { return failure_; }

private:
    struct Open {
        Json* value;
        // Objects only: where each key's entry sits, the entries whose key came again, and
        // where the value after the last key goes.
        std::unordered_map<std::string, std::size_t> key_index;
        std::vector<std::size_t> repeated;
        Json* slot = nullptr;
    };

    Json& place(Json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return root_;
        }
        Open& parent = open_.back();
        if (parent.value->is_array()) {
            auto& elements = parent.value->get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return elements.back();
        }
        *parent.slot = std::move(value);
        return *parent.slot;
    }

    bool add(Json&& value) {
        place(std::move(value));
        return true;
    }

    bool open(Json&& container) {
        if (open_.size() >= max_json_depth) {
            failure_ = "JSON nested deeper than " + std::to_string(max_json_depth) + " levels";
            return false;
        }
        Json& placed = place(std::move(container));
        open_.push_back(Open{&placed, {}, {}, nullptr});
        return true;
    }

    Json root_;
    std::vector<Open> open_;
    std::string failure_;
};

constexpr const char* malformed_call = "malformed command call";

}  // namespace

Result<Json> parse_call_json(std::string_view text) {
    TreeBuilder builder;
    if (!Json::sax_parse(text.begin(), text.end(), &builder)) {
        return fail(builder.failure().empty() ? std::string("invalid JSON") : builder.failure());
    }
    return std::move(builder.root());
}

Result<PageCall> read_page_call(std::string_view text) {
    auto parsed = parse_call_json(text);
    if (!parsed) {
        std::string text = malformed_call;
        text += ": ";
        text += parsed.error();
        return fail(std::move(text));
    }
    Json& call = *parsed;
    if (!call.is_object()) return fail(malformed_call);
    // A repeated "cmd" or "args" is a marker, never a name or arguments.
    const auto name = call.find("cmd");
    if (name == call.end() || !name->is_string()) return fail(malformed_call);
    PageCall page_call{name->get<std::string>(), Json::object()};
    const auto arguments = call.find("args");
    if (arguments != call.end()) {
        if (is_repeated_key(*arguments)) return fail(malformed_call);
        page_call.arguments = std::move(*arguments);
    }
    return page_call;
}

}  // namespace zarvo
