#include "shell/command_bridge.hpp"

#include <cstring>
#include <string>
#include <string_view>

#include "app_configuration.hpp"
#include "shell/invoke_reply.hpp"

namespace zarvo::shell {

namespace {

constexpr const char* handler_name = "zarvo";

struct Bridge {
    WebKitWebView* view;
    std::function<AppState*()> state;
};

// Answers with the envelope as a string; the page script turns it into a settled promise,
// so an error text reaches the page exactly as the command wrote it.
void reply_with(WebKitScriptMessageReply* reply, JSCValue* message, const std::string& envelope) {
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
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
    const Json call = Json::parse(text, nullptr, false);
    g_free(text);
    if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
        reply_with(reply, message, invoke_error_json("malformed command call"));
        return TRUE;
    }
    static const Json no_arguments = Json::object();
    const auto arguments = call.find("args");
    const Json& payload = arguments != call.end() ? *arguments : no_arguments;
    reply_with(reply, message, invoke_command_json(*state, call["cmd"].get<std::string>(), payload));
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
    auto* bridge = new Bridge{view, std::move(state)};
    g_signal_connect(manager, "script-message-with-reply-received::zarvo", G_CALLBACK(on_invoke), bridge);
}

}  // namespace zarvo::shell
