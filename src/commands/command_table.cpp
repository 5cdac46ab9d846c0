/*
 * Holds the handlers by command name and runs one call from the page. The table is filled on first
 * use and is const from then on. A call goes from dispatch_command through the table to its
 * handler, and an exception on that path becomes an error reply.
 */
#include "commands/command_table.hpp"

#include <stdexcept>

#include "commands/register.hpp"

namespace zarvo {

void CommandTable::insert(std::string_view name, Handler handler) {
    // Names are string literals that live for the whole program.
    if (!commands_.emplace(name, Entry{std::move(handler)}).second) {
        throw std::logic_error("command registered twice: " + std::string(name));
    }
}

void CommandTable::mark_reads(std::initializer_list<std::string_view> names) {
    for (const std::string_view name : names) {
        const auto found = commands_.find(name);
        if (found == commands_.end()) throw std::logic_error("read of no registered command: " + std::string(name));
        found->second.read = true;
    }
}

bool CommandTable::is_read(std::string_view name) const {
    const auto found = commands_.find(name);
    return found != commands_.end() && found->second.read;
}

std::optional<CommandReply> CommandTable::dispatch(AppState& state, std::string_view name, Payload payload) const {
    const auto found = commands_.find(name);
    if (found == commands_.end()) return std::nullopt;
    // Commands not marked as reads run without the read scope, so they can write.
    if (!found->second.read) return found->second.handler(state, name, payload);
    // Looks unused, but its lifetime matters: it must last until the handler has returned.
    const ReadCommandScope read;
    return found->second.handler(state, name, payload);
}

const CommandTable& command_table() {
    // Built once even when first calls come together. If registration throws, the next call tries
    // again.
    static const CommandTable table = [] {
        CommandTable t;
        register_all_commands(t);
        return t;
    }();
    return table;
}

std::string command_not_found_text(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::optional<CommandReply> dispatch_command(AppState& state, std::string_view name, Payload payload) {
    std::string fault;
    try {
        return command_table().dispatch(state, name, payload);
    } catch (const std::exception& error) {
        // Copied, because the exception's text may not outlive the catch block.
        fault = error.what();
    } catch (...) {
        fault = "unexpected failure inside the command";
    }
    // The command's own guards have unwound by now; make sure nothing is left half-written.
    std::lock_guard<std::mutex> guard(state.db_lock);
    state.db.rollback_if_open();
    return CommandReply{false, reply_text(fault)};
}

}  // namespace zarvo
