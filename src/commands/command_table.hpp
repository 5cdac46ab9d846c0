// The table of commands the page may call, and the dispatch of one call.
//
// Each area registers its commands in one short function:
//
//     void register_member_commands(CommandTable& t) {
//         t.add("log_checkin", log_checkin, {"token", "memberId", "method"});
//         t.add("get_members", get_members, {"token", "withPhotos", "limit"});
//         t.mark_reads({"get_members"});
//     }
//
// The parameter types of the function (after AppState&) decide how each keyed argument
// is read; the keys are listed in parameter order. A command marked as a read runs on a
// read-only connection of the pool, beside the other reads and the writer: mark only what
// never writes (an audit row or a code made on first ask is a write), since a write there
// fails with the database's "attempt to write a readonly database".
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// What the page receives: the result's JSON text, or the error text unchanged.
struct CommandReply {
    bool ok = false;
    ReplyText body;
};

// The call's payload: normally a JSON value; a raw byte body cannot supply any argument.
struct Payload {
    const Json* json = nullptr;  // nullptr: a raw byte body
};

class CommandTable {
public:
    template <class R, class... Args, std::size_t N>
    void add(std::string_view name, Result<R> (*function)(AppState&, Args...), const char* const (&keys)[N]) {
        static_assert(N == sizeof...(Args), "one key per argument, in parameter order");
        std::array<std::string_view, N> key_list;
        for (std::size_t i = 0; i < N; ++i) key_list[i] = keys[i];
        insert(name, [function, key_list](AppState& state, std::string_view command, Payload payload) {
            return call_with_arguments<R, Args...>(state, command, payload, function, key_list,
                                                   std::index_sequence_for<Args...>{});
        });
    }

    template <class R>
    void add(std::string_view name, Result<R> (*function)(AppState&)) {
        insert(name, [function](AppState& state, std::string_view, Payload) { return encode(function(state)); });
    }

    // Nothing when the name is not in the table; the caller answers "Command {name} not found".
    std::optional<CommandReply> dispatch(AppState& state, std::string_view name, Payload payload) const;
    std::optional<CommandReply> dispatch(AppState& state, std::string_view name, const Json& arguments) const {
        return dispatch(state, name, Payload{&arguments});
    }

    // Marks registered commands as reads; a name not registered (yet) is a mistake of the program.
    void mark_reads(std::initializer_list<std::string_view> names);

    bool contains(std::string_view name) const { return commands_.count(name) != 0; }
    bool is_read(std::string_view name) const;
    std::size_t size() const { return commands_.size(); }

private:
    using Handler = std::function<CommandReply(AppState&, std::string_view, Payload)>;
    struct Entry {
        Handler handler;
        bool read = false;
    };

    void insert(std::string_view name, Handler handler);

    template <class R>
    static CommandReply encode(Result<R> result) {
        if (!result.ok()) return {false, reply_text(result.error())};
        if constexpr (std::is_void_v<R>) {
            return {true, "null"};
        } else if constexpr (std::is_same_v<R, JsonArrayText>) {
            return {true, std::move(result.value().text)};
        } else {
            return {true, json_text(result.value())};
        }
    }

    // Reads one keyed argument; the reason of a failed read becomes the call's error text.
    template <class T>
    static std::optional<std::string> read_argument(std::string_view command, std::string_view key, Payload payload,
                                                    T& out) {
        const auto failure = [&](const std::string& reason) {
            return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + reason;
        };
        if (!payload.json) {
            return failure("command " + std::string(command) + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
        }
        const Json& json = *payload.json;
        const Json* value = nullptr;
        if (json.is_object()) {
            const auto found = json.find(std::string(key));
            if (found != json.end()) value = &*found;
        }
        if (!value) {
            if constexpr (is_optional<T>::value) {
                out.reset();
                return std::nullopt;
            } else {
                return failure("command " + std::string(command) + " missing required key " + std::string(key));
            }
        }
        if (is_repeated_key(*value)) return failure(duplicate_field(key));
        if (auto reason = JsonCodec<T>::read(*value, out)) return failure(*reason);
        return std::nullopt;
    }

    template <class R, class... Args, std::size_t N, std::size_t... I>
    static CommandReply call_with_arguments(AppState& state, std::string_view command, Payload payload,
                                            Result<R> (*function)(AppState&, Args...),
                                            const std::array<std::string_view, N>& keys, std::index_sequence<I...>) {
        std::tuple<std::remove_cvref_t<Args>...> values;
        std::optional<std::string> failure;
        // Arguments are read in parameter order; the first failure stops the reading.
        ((failure || (failure = read_argument(command, keys[I], payload, std::get<I>(values)))), ...);
        if (failure) return {false, reply_text(*failure)};
        return encode(function(state, std::get<I>(values)...));
    }

    std::unordered_map<std::string_view, Entry> commands_;
};

// The program's table, with every area's commands registered.
const CommandTable& command_table();

// One call from the page: the reply, or nothing when no command has that name.
// No exception escapes: a fault becomes the call's error text and any open
// transaction is rolled back.
std::optional<CommandReply> dispatch_command(AppState& state, std::string_view name, Payload payload);

// The bridge's text for a name the table does not hold.
std::string command_not_found_text(std::string_view name);

}  // namespace zarvo
