#include "shell/command_bridge.hpp"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "commands/json_parse.hpp"
#include "commands/reply_text.hpp"
#include "shell/invoke_reply.hpp"
#include "shell/kiosk_lock_reply.hpp"
#include "shell/page_part.hpp"
#include "shell/page_scripts.hpp"
#include "shell/reply_handover.hpp"
#include "shell/page_part_protocol.hpp"
#include "shell/startup_trace.hpp"
#include "system/text.hpp"

namespace zarvo::shell {

namespace {

constexpr const char* handler_name = "zarvo";
// Enough for the start-up burst of reads to overlap their JSON writing.
constexpr int command_workers = 4;
// Big replies leave their memory in a pool for the next ones (see reply_text.hpp), and the web
// process keeps the strings and values the page has let go until its collector runs. Once the
// page has asked nothing for this long, both give their memory back. A desk looking through
// reports asks again within seconds; one that has gone back to check-ins does not need a
// report's memory.
constexpr guint quiet_seconds = 10;
// A web process whose part has not said it is there by this long after the page loaded has
// none that works (see page_part.hpp).
constexpr guint page_part_patience_seconds = 5;

}  // namespace

struct PendingCall;

struct CommandBridge {
    WebKitUserContentManager* manager = nullptr;
    WebKitWebView* view = nullptr;  // nullptr once the view is gone
    BridgeHooks hooks;
    GThreadPool* workers = nullptr;

    // The rest on the window's thread only, but for `finished`.
    bool closing = false;
    // Set once the web process's part has said its pages can take a reply's memory file.
    bool page_takes_files = false;
    bool page_part_reported = false;
    guint page_part_check = 0;
    WaitingReplies waiting;
    guint quiet_source = 0;

    // Calls whose command has run, waiting for the window's thread to hand their replies over.
    std::mutex finished_mutex;
    std::deque<PendingCall*> finished;
    guint delivery_source = 0;  // guarded by finished_mutex
};

// One call on its way: run on a worker, answered back on the window's thread.
struct PendingCall {
    CommandBridge* bridge;
    AppState* state;
    std::string name;
    Json arguments;
    WebKitScriptMessageReply* reply;
    JSCValue* message;
    // A small reply's envelope; a big one is in `file` instead, and the envelope is then empty.
    ReplyText envelope;
    ReplyFile file{};
    // The kiosk lock as the reply of a command that sets or lifts it leaves it.
    std::optional<bool> kiosk_locked{};
};

namespace {

// Answers with a string: the envelope itself, or the ticket of a big one. The page script turns
// it into a settled promise, so an error text reaches the page exactly as the command wrote it.
void reply_with(WebKitScriptMessageReply* reply, JSCValue* message, const char* text) {
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), text);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

void answer_at_once(WebKitScriptMessageReply* reply, JSCValue* message, const ReplyText& envelope) {
    reply_with(reply, message, envelope.c_str());
}

// ---- When the page is quiet ----

gboolean give_memory_back(gpointer data) {
    auto* bridge = static_cast<CommandBridge*>(data);
    bridge->quiet_source = 0;
    trim_reply_pool();
    if (bridge->view) {
        webkit_web_view_send_message_to_page(bridge->view, webkit_user_message_new(collect_garbage_message, nullptr),
                                             nullptr, nullptr, nullptr);
    }
    return G_SOURCE_REMOVE;
}

void wait_for_quiet(CommandBridge* bridge) {
    if (bridge->quiet_source != 0) g_source_remove(bridge->quiet_source);
    bridge->quiet_source = g_timeout_add_seconds(quiet_seconds, give_memory_back, bridge);
}

// ---- Handing replies over ----

// A big reply never becomes a string on the window's thread: the page is given its ticket.
void deliver_reply(PendingCall& call) {
    CommandBridge* bridge = call.bridge;
    if (!bridge->view) {
        // The page is gone with its view: the reply has no one to go to.
        drop_reply_file(call.file);
    } else if (call.file.file >= 0 && !bridge->page_takes_files) {
        drop_reply_file(call.file);
        answer_at_once(call.reply, call.message,
                       invoke_error_json(pick_text("الجزء بتاع البرنامج اللي جوه صفحته مش شغال: نزّل البرنامج تاني",
                                                   "The program's part in its web view is not working: install the "
                                                   "program again")));
    } else if (call.file.file >= 0) {
        const std::string ticket = bridge->waiting.keep(call.file);
        call.file = ReplyFile{};
        reply_with(call.reply, call.message, ticket.c_str());
    } else {
        reply_with(call.reply, call.message, call.envelope.c_str());
    }
    webkit_script_message_reply_unref(call.reply);
    g_object_unref(call.message);
    if (call.kiosk_locked && bridge->hooks.kiosk_lock_changed) bridge->hooks.kiosk_lock_changed(*call.kiosk_locked);
}

void deliver_finished(CommandBridge* bridge) {
    for (;;) {
        std::unique_ptr<PendingCall> call;
        {
            std::lock_guard lock(bridge->finished_mutex);
            if (bridge->finished.empty()) {
                bridge->delivery_source = 0;
                break;
            }
            call.reset(bridge->finished.front());
            bridge->finished.pop_front();
        }
        deliver_reply(*call);
    }
    wait_for_quiet(bridge);
}

gboolean deliver_on_window_thread(gpointer data) {
    deliver_finished(static_cast<CommandBridge*>(data));
    return G_SOURCE_REMOVE;
}

// Commands run off the window's thread, so a long one (the member list of a big club) never
// freezes the window; they still take the database one at a time through its lock.
void run_call(gpointer data, gpointer) {
    auto* call = static_cast<PendingCall*>(data);
    call->envelope = invoke_command_json(*call->state, call->name, call->arguments);
    call->kiosk_locked = kiosk_lock_after(call->name, std::string_view(call->envelope));
    if (call->envelope.size() >= big_reply_bytes) {
        call->file = make_reply_file(call->envelope);
        // Its big blocks go back to the reply pool at once. Without a memory file (the system
        // gives none) the reply goes as its text, slowly but whole.
        if (call->file.file >= 0) call->envelope = ReplyText();
    }
    CommandBridge* bridge = call->bridge;
    std::lock_guard lock(bridge->finished_mutex);
    bridge->finished.push_back(call);
    if (bridge->delivery_source == 0) {
        bridge->delivery_source = g_idle_add_full(G_PRIORITY_DEFAULT, deliver_on_window_thread, bridge, nullptr);
    }
}

gboolean on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto* bridge = static_cast<CommandBridge*>(data);
    static std::atomic<bool> first_command_reported{false};
    report_startup_step_once(first_command_reported, "first-command");
    if (bridge->closing) {
        answer_at_once(reply, message, invoke_error_json("The program is closing"));
        return TRUE;
    }
    AppState* state = bridge->hooks.state();
    if (!state || !bridge->view || !is_app_uri(webkit_web_view_get_uri(bridge->view))) {
        answer_at_once(reply, message, invoke_error_json("Commands are answered only for the application's own pages"));
        return TRUE;
    }
    if (!jsc_value_is_string(message)) {
        answer_at_once(reply, message, invoke_error_json("malformed command call"));
        return TRUE;
    }
    char* text = jsc_value_to_string(message);
    auto call = read_page_call(text);
    g_free(text);
    if (!call) {
        answer_at_once(reply, message, invoke_error_json(call.error()));
        return TRUE;
    }
    auto pending = std::make_unique<PendingCall>();
    pending->bridge = bridge;
    pending->state = state;
    pending->name = std::move(call->name);
    pending->arguments = std::move(call->arguments);
    pending->reply = webkit_script_message_reply_ref(reply);
    pending->message = JSC_VALUE(g_object_ref(message));
    GError* error = nullptr;
    PendingCall* queued = pending.release();
    if (!g_thread_pool_push(bridge->workers, queued, &error)) {
        // No worker could be started: the call runs here rather than not at all.
        g_clear_error(&error);
        run_call(queued, nullptr);
    }
    return TRUE;
}

// ---- The web process's part ----

gboolean on_page_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
    auto* bridge = static_cast<CommandBridge*>(data);
    const std::string_view name = webkit_user_message_get_name(message);
    if (name == take_reply_message) {
        bridge->waiting.hand_over(message, is_app_uri(webkit_web_view_get_uri(view)));
        return TRUE;
    }
    if (name == page_ready_message) {
        bridge->page_takes_files = true;
        return TRUE;
    }
    return FALSE;
}

gboolean check_page_part(gpointer data) {
    auto* bridge = static_cast<CommandBridge*>(data);
    bridge->page_part_check = 0;
    if (!bridge->page_takes_files && !bridge->page_part_reported && bridge->view) {
        bridge->page_part_reported = true;
        report_silent_page_part(bridge->view);
    }
    return G_SOURCE_REMOVE;
}

// A new document cannot take the replies its predecessor asked for; and the web process's part
// says it is there before any application page has finished loading.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* bridge = static_cast<CommandBridge*>(data);
    if (event == WEBKIT_LOAD_COMMITTED) bridge->waiting.drop_all();
    if (event == WEBKIT_LOAD_FINISHED && !bridge->page_takes_files && bridge->page_part_check == 0 &&
        is_app_uri(webkit_web_view_get_uri(view))) {
        bridge->page_part_check = g_timeout_add_seconds(page_part_patience_seconds, check_page_part, bridge);
    }
}

// A new web process announces its part again.
void on_web_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    auto* bridge = static_cast<CommandBridge*>(data);
    bridge->page_takes_files = false;
    bridge->waiting.drop_all();
}

}  // namespace

CommandBridge* install_command_bridge(WebKitUserContentManager* manager, WebKitWebView* view, BridgeHooks hooks) {
    WebKitUserScript* script = webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);

    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, nullptr);
    GThreadPool* workers = g_thread_pool_new(run_call, nullptr, command_workers, FALSE, nullptr);
    auto* bridge = new CommandBridge();
    bridge->manager = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager));
    bridge->view = view;
    bridge->hooks = std::move(hooks);
    bridge->workers = workers;
    g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&bridge->view));
    g_signal_connect(manager, "script-message-with-reply-received::zarvo", G_CALLBACK(on_invoke), bridge);
    g_signal_connect(view, "user-message-received", G_CALLBACK(on_page_message), bridge);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), bridge);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_ended), bridge);
    return bridge;
}

void stop_taking_commands(CommandBridge* bridge) { bridge->closing = true; }

void close_command_bridge(CommandBridge* bridge) {
    bridge->closing = true;
    // Waits for the queued and running commands: a write the page was told of is in the file.
    g_thread_pool_free(bridge->workers, FALSE, TRUE);
    {
        std::lock_guard lock(bridge->finished_mutex);
        if (bridge->delivery_source != 0) g_source_remove(bridge->delivery_source);
        bridge->delivery_source = 0;
    }
    deliver_finished(bridge);
    for (const guint source : {bridge->quiet_source, bridge->page_part_check}) {
        if (source != 0) g_source_remove(source);
    }
    if (bridge->view) {
        g_signal_handlers_disconnect_by_data(bridge->view, bridge);
        g_object_remove_weak_pointer(G_OBJECT(bridge->view), reinterpret_cast<gpointer*>(&bridge->view));
    }
    g_signal_handlers_disconnect_by_data(bridge->manager, bridge);
    g_object_unref(bridge->manager);
    delete bridge;
}

}  // namespace zarvo::shell
