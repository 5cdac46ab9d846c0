#include "shell/command_bridge.hpp"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "app_configuration.hpp"
#include "commands/json_parse.hpp"
#include "shell/invoke_reply.hpp"

namespace zarvo::shell {

namespace {

constexpr const char* handler_name = "zarvo";
// Enough for the start-up burst of reads to overlap their JSON writing.
constexpr int command_workers = 4;

struct Bridge {
    WebKitWebView* view;
    std::function<AppState*()> state;
    GThreadPool* workers;
};

// Answers with the envelope as a string; the page script turns it into a settled promise,
// so an error text reaches the page exactly as the command wrote it.
void reply_with(WebKitScriptMessageReply* reply, JSCValue* message, const ReplyText& envelope) {
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

// One call on its way: run on a worker, answered back on the window's thread.
struct PendingCall {
    AppState* state;
    std::string name;
    Json arguments;
    WebKitScriptMessageReply* reply;
    JSCValue* message;
    ReplyText envelope;
};

// Big replies leave their memory in a pool for the next ones (see reply_text.hpp); once the
// page has asked nothing for this long, the pool gives it back to the system.
constexpr guint quiet_seconds_before_trim = 60;
guint pending_trim = 0;  // touched on the window's thread only

gboolean trim_after_quiet(gpointer) {
    pending_trim = 0;
    trim_reply_pool();
    return G_SOURCE_REMOVE;
}

gboolean deliver_reply(gpointer data) {
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    reply_with(call->reply, call->message, call->envelope);
    webkit_script_message_reply_unref(call->reply);
    g_object_unref(call->message);
    call.reset();
    if (pending_trim != 0) g_source_remove(pending_trim);
    pending_trim = g_timeout_add_seconds(quiet_seconds_before_trim, trim_after_quiet, nullptr);
    return G_SOURCE_REMOVE;
}

// Commands run off the window's thread, so a long one (the member list of a big club) never
// freezes the window; they still take the database one at a time through its lock.
void run_call(gpointer data, gpointer) {
    auto* call = static_cast<PendingCall*>(data);
    call->envelope = invoke_command_json(*call->state, call->name, call->arguments);
    g_idle_add_full(G_PRIORITY_DEFAULT, deliver_reply, call, nullptr);
}

gboolean on_invoke(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                   gpointer data) {
    auto* bridge = static_cast<Bridge*>(data);
    AppState* state = bridge->state();
    if (!state || !is_app_uri(webkit_web_view_get_uri(bridge->view))) {
        reply_with(reply, message, invoke_error_json("Commands are answered only for the application's own pages"));
        return TRUE;
    }
    if (!jsc_value_is_string(message)) {
        reply_with(reply, message, invoke_error_json("malformed command call"));
        return TRUE;
    }
    char* text = jsc_value_to_string(message);
    auto call = read_page_call(text);
    g_free(text);
    if (!call) {
        reply_with(reply, message, invoke_error_json(call.error()));
        return TRUE;
    }
    auto pending = std::make_unique<PendingCall>();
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

}  // namespace

const char* const bridge_script = R"JS((() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zarvo;
  if (!channel || window.__ZARVO__) return;
  const describe = (error) => String((error && error.message) || error);
  const invoke = (name, args) => new Promise((resolve, reject) => {
    let message;
    try {
      message = JSON.stringify({ cmd: String(name), args: args === undefined ? {} : args });
    } catch (error) {
      reject(describe(error));
      return;
    }
    channel.postMessage(message).then((text) => {
      let reply;
      try {
        reply = JSON.parse(text);
      } catch (error) {
        reject(describe(error));
        return;
      }
      if (reply.ok) resolve(reply.value);
      else reject(reply.error);
    }, (error) => reject(describe(error)));
  });
  Object.defineProperty(window, '__ZARVO__', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)JS";

bool is_app_uri(const char* uri) {
    if (!uri) return false;
    const std::string origin(app_configuration.origin);
    const std::string_view address(uri);
    return address == origin || address.starts_with(origin + "/");
}

void install_command_bridge(WebKitUserContentManager* manager, WebKitWebView* view,
                            std::function<AppState*()> state) {
    WebKitUserScript* script = webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);

    webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name, nullptr);
    // The bridge lives as long as the program.
    GThreadPool* workers = g_thread_pool_new(run_call, nullptr, command_workers, FALSE, nullptr);
    auto* bridge = new Bridge{view, std::move(state), workers};
    g_signal_connect(manager, "script-message-with-reply-received::zarvo", G_CALLBACK(on_invoke), bridge);
}

}  // namespace zarvo::shell
