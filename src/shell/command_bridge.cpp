#include "shell/command_bridge.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>

#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app_configuration.hpp"
#include "commands/json_parse.hpp"
#include "commands/reply_layout.hpp"
#include "shell/invoke_reply.hpp"
#include "shell/kiosk_lock_reply.hpp"
#include "shell/reply_handover.hpp"
#include "shell/startup_trace.hpp"

namespace zarvo::shell {

namespace {

constexpr const char* handler_name = "zarvo";
// Enough for the start-up burst of reads to overlap their JSON writing.
constexpr int command_workers = 4;
// A big reply the page asked for and then never fetched (it went to another page meanwhile)
// is dropped after this long.
constexpr gint64 unfetched_reply_microseconds = 60 * G_USEC_PER_SEC;

}  // namespace

struct PendingCall;

// A big reply waiting for the page: a memory file the web process reads (reply_handover.hpp), or
// the envelope packed for a fetch through the page protocol.
struct WaitingReply {
    int file = -1;
    GVariant* layout = nullptr;  // with the file: where its long lists' slices lie (see layout_of)
    GBytes* packed = nullptr;
    gint64 dropped_at = 0;
};

struct CommandBridge {
    WebKitUserContentManager* manager = nullptr;
    WebKitWebView* view = nullptr;  // nullptr once the view is gone
    BridgeHooks hooks;
    // Set once the web process has said its pages can take a reply's memory file; until then
    // (or without that part of the program) big replies are packed for a fetch.
    std::atomic<bool> page_takes_files{false};
    GThreadPool* workers = nullptr;
    bool closing = false;  // window's thread only

    // Calls whose command has run, waiting for the window's thread to hand their replies over.
    std::mutex finished_mutex;
    std::deque<PendingCall*> finished;
    guint delivery_source = 0;  // guarded by finished_mutex

    // Window's thread only: big replies by ticket, and the timer that drops unfetched ones.
    std::unordered_map<std::string, WaitingReply> waiting;
    guint sweep_source = 0;
};

// One call on its way: run on a worker, answered back on the window's thread.
struct PendingCall {
    CommandBridge* bridge;
    AppState* state;
    std::string name;
    Json arguments;
    WebKitScriptMessageReply* reply;
    JSCValue* message;
    ReplyText envelope;
    // A big envelope, in a memory file for the page to map, or packed for its fetch (see
    // pack_for_fetch); the envelope is then empty.
    int file = -1;
    GVariant* layout = nullptr;
    std::optional<std::string> packed{};
    // The kiosk lock as the reply of a command that sets or lifts it leaves it.
    std::optional<bool> kiosk_locked{};
};

namespace {

// Answers with a string: the envelope itself, or where a big one waits. The page script turns
// it into a settled promise, so an error text reaches the page exactly as the command wrote it.
void reply_with(WebKitScriptMessageReply* reply, JSCValue* message, const char* text) {
    JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), text);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

// ---- Big replies, fetched by the page ----

// Tickets are what keeps one page's replies from another: 128 random bits, used once.
std::string new_ticket() {
    unsigned char bits[16];
    std::size_t filled = 0;
    while (filled < sizeof bits) {
        const ssize_t got = ::getrandom(bits + filled, sizeof bits - filled, 0);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled < sizeof bits) {
        std::random_device device;
        for (unsigned char& bit : bits) bit = static_cast<unsigned char>(device());
    }
    std::string ticket;
    char hex[3];
    for (unsigned char bit : bits) {
        std::snprintf(hex, sizeof hex, "%02x", bit);
        ticket += hex;
    }
    return ticket;
}

void drop_waiting_reply(WaitingReply& waiting) {
    if (waiting.packed) g_bytes_unref(waiting.packed);
    if (waiting.layout) g_variant_unref(waiting.layout);
    if (waiting.file >= 0) ::close(waiting.file);
}

gboolean sweep_unfetched_replies(gpointer data) {
    auto* bridge = static_cast<CommandBridge*>(data);
    const gint64 now = g_get_monotonic_time();
    for (auto entry = bridge->waiting.begin(); entry != bridge->waiting.end();) {
        if (entry->second.dropped_at <= now) {
            drop_waiting_reply(entry->second);
            entry = bridge->waiting.erase(entry);
        } else {
            ++entry;
        }
    }
    if (!bridge->waiting.empty()) return G_SOURCE_CONTINUE;
    bridge->sweep_source = 0;
    return G_SOURCE_REMOVE;
}

// WebKit reads a stream of the page protocol a few kilobytes at a time, each piece a turn of the
// window's loop and a message to the web process: a year's cash report (34 MB of JSON) took 2 to
// 5 s to arrive that way. Packed (zlib's deflate at its fastest level, some 10 % of the size),
// it is a tenth of the pieces; the page unpacks it with DecompressionStream("deflate"). Packed
// on the command's worker thread, never on the window's. Nothing when packing fails: the envelope
// then goes as it is.
std::optional<std::string> pack_for_fetch(std::string_view envelope) {
    if (envelope.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) return std::nullopt;
    std::string packed(deflateBound(&stream, static_cast<uLong>(envelope.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(envelope.data()));
    stream.avail_in = static_cast<uInt>(envelope.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    const int code = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (code != Z_STREAM_END) return std::nullopt;
    packed.resize(written);
    packed.shrink_to_fit();
    return packed;
}

// The envelope in a memory file of its own, its size sealed, so that the page reads no more and
// no less than was written (it may give the file's memory back as it reads; see
// page_extension.cpp). Written on the command's worker thread; -1 when the system gives no such file.
int write_reply_file(std::string_view envelope) {
    const int file = ::memfd_create("zarvo-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (file < 0) return -1;
    std::size_t written = 0;
    while (written < envelope.size()) {
        const ssize_t wrote = ::write(file, envelope.data() + written, envelope.size() - written);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            ::close(file);
            return -1;
        }
        written += static_cast<std::size_t>(wrote);
    }
    if (::fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        ::close(file);
        return -1;
    }
    return file;
}

// What the page is told with the file: the layout's head and the bytes of each slice of rows
// (see reply_layout.hpp), as (head, [(begin, end), …]).
GVariant* layout_of(std::string_view envelope) {
    const ReplyLayout layout = lay_out_reply(envelope);
    GVariantBuilder slices;
    g_variant_builder_init(&slices, G_VARIANT_TYPE("a(tt)"));
    for (const ReplySlice& slice : layout.slices) {
        g_variant_builder_add(&slices, "(tt)", static_cast<guint64>(slice.begin), static_cast<guint64>(slice.end));
    }
    return g_variant_ref_sink(g_variant_new("(sa(tt))", layout.head.c_str(), &slices));
}

// Keeps a big reply until the page takes it; the address the page asks for it by.
std::string keep_for_page(CommandBridge* bridge, WaitingReply waiting) {
    waiting.dropped_at = g_get_monotonic_time() + unfetched_reply_microseconds;
    std::string ticket = new_ticket();
    bridge->waiting[ticket] = waiting;
    if (bridge->sweep_source == 0) bridge->sweep_source = g_timeout_add_seconds(10, sweep_unfetched_replies, bridge);
    return std::string(app_configuration.origin) + reply_path_prefix + ticket;
}

void finish_not_found(WebKitURISchemeRequest* request) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// ---- Handing replies over ----

// Big replies leave their memory in a pool for the next ones (see reply_text.hpp); once the
// page has asked nothing for this long, the pool and the heap give it back to the system. A desk
// looking through reports asks again within seconds; one that has gone back to check-ins does
// not need a report's memory.
constexpr guint quiet_seconds_before_trim = 10;
guint pending_trim = 0;  // touched on the window's thread only

gboolean trim_after_quiet(gpointer) {
    pending_trim = 0;
    trim_reply_pool();
    return G_SOURCE_REMOVE;
}

GBytes* bytes_of(std::string packed) {
    auto* kept = new std::string(std::move(packed));
    return g_bytes_new_with_free_func(kept->data(), kept->size(),
                                      [](gpointer owned) { delete static_cast<std::string*>(owned); }, kept);
}

// A big reply never becomes a string on the window's thread: the reply is the address by which
// the page takes the bytes, mapped from their memory file or read as a stream.
void deliver_reply(PendingCall& call) {
    CommandBridge* bridge = call.bridge;
    if (!bridge->view) {
        // The page is gone with its view: the reply has no one to go to.
        if (call.file >= 0) ::close(call.file);
        if (call.layout) g_variant_unref(call.layout);
    } else if (call.file >= 0 || call.packed) {
        WaitingReply waiting;
        waiting.file = call.file;
        waiting.layout = call.layout;
        if (call.packed) waiting.packed = bytes_of(std::move(*call.packed));
        const std::string address = keep_for_page(bridge, waiting);
        reply_with(call.reply, call.message, address.c_str());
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
    if (pending_trim != 0) g_source_remove(pending_trim);
    pending_trim = g_timeout_add_seconds(quiet_seconds_before_trim, trim_after_quiet, nullptr);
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
    // The envelope's big blocks go back to the reply pool at once.
    if (call->envelope.size() >= streamed_reply_bytes) {
        if (call->bridge->page_takes_files.load() && (call->file = write_reply_file(call->envelope)) >= 0) {
            call->layout = layout_of(call->envelope);
        }
        if (call->file < 0) call->packed = pack_for_fetch(call->envelope);
        if (call->file >= 0 || call->packed) call->envelope = ReplyText();
    }
    call->kiosk_locked = kiosk_lock_after(call->name, std::string_view(call->envelope));
    CommandBridge* bridge = call->bridge;
    std::lock_guard lock(bridge->finished_mutex);
    bridge->finished.push_back(call);
    if (bridge->delivery_source == 0) {
        bridge->delivery_source = g_idle_add_full(G_PRIORITY_DEFAULT, deliver_on_window_thread, bridge, nullptr);
    }
}

void answer_at_once(WebKitScriptMessageReply* reply, JSCValue* message, const ReplyText& envelope) {
    reply_with(reply, message, envelope.c_str());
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

// The page asks for a big reply's memory file by its ticket: given once, to the view's own page.
void hand_over_reply_file(CommandBridge* bridge, WebKitUserMessage* message) {
    GVariant* parameters = webkit_user_message_get_parameters(message);
    auto found = bridge->waiting.end();
    if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING) && bridge->view &&
        is_app_uri(webkit_web_view_get_uri(bridge->view))) {
        std::string_view address = g_variant_get_string(parameters, nullptr);
        if (const auto slash = address.rfind('/'); slash != std::string_view::npos) address.remove_prefix(slash + 1);
        found = bridge->waiting.find(std::string(address));
    }
    if (found == bridge->waiting.end() || found->second.file < 0) {
        webkit_user_message_send_reply(message, webkit_user_message_new(reply_bytes_message, nullptr));
        return;
    }
    GUnixFDList* files = g_unix_fd_list_new_from_array(&found->second.file, 1);  // takes the file
    found->second.file = -1;
    GVariant* layout = g_variant_ref(found->second.layout);
    drop_waiting_reply(found->second);
    bridge->waiting.erase(found);
    webkit_user_message_send_reply(message, webkit_user_message_new_with_fd_list(reply_bytes_message, layout, files));
    g_variant_unref(layout);
    g_object_unref(files);
}

gboolean on_page_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    auto* bridge = static_cast<CommandBridge*>(data);
    const std::string_view name = webkit_user_message_get_name(message);
    if (name == take_reply_message) {
        hand_over_reply_file(bridge, message);
        return TRUE;
    }
    if (name == page_ready_message) {
        bridge->page_takes_files = true;
        return TRUE;
    }
    return FALSE;
}

}  // namespace

// invoke settles with the value or the error text; request settles with the envelope's text,
// or the address of a big one, so that a page can read a big reply without one long task: take
// gives, once, a function part(i) for that reply's parts (part(0) the head: its "envelope" with
// the long lists emptied, "keys" naming those lists, null for the reply itself, and "lists" the
// list of each slice; part(i) the i-th slice, a JSON list of rows), or null when the address
// itself must be read (by the page or one of its workers), which gives the envelope as it is or
// packed with deflate, as its type says.
const char* const bridge_script = R"JS((() => {
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zarvo;
  // The web process's means of taking a big reply's bytes: kept here, and off the window.
  const takeFile = typeof window.__zarvoTakeReply === 'function' ? window.__zarvoTakeReply : null;
  delete window.__zarvoTakeReply;
  if (!channel || window.__ZARVO__) return;
  const describe = (error) => String((error && error.message) || error);
  const load = window.fetch.bind(window);
  // Every envelope begins with "{"; anything else is the address of a big one.
  const isAddress = (text) => typeof text === 'string' && text.charAt(0) !== '{';
  const send = (name, args) => new Promise((resolve, reject) => {
    let message;
    try {
      message = JSON.stringify({ cmd: String(name), args: args === undefined ? {} : args });
    } catch (error) {
      reject(describe(error));
      return;
    }
    channel.postMessage(message).then(resolve, (error) => reject(describe(error)));
  });
  // A big reply's parts, once (its head, then its long lists a slice of rows at a time), or null
  // when the address must be read instead.
  const take = (url) => new Promise((resolve) => {
    if (!takeFile) {
      resolve(null);
      return;
    }
    try {
      takeFile(String(url), resolve);
    } catch (error) {
      resolve(null);
    }
  });
  const joinParts = (part) => {
    const head = JSON.parse(part(0));
    const envelope = head.envelope;
    if (!envelope.ok) return envelope;
    const lists = head.keys.map((key) => (key === null ? envelope.value : envelope.value[key]));
    for (let i = 1; i <= head.lists.length; i++) {
      const target = lists[head.lists[i - 1]];
      for (const row of JSON.parse(part(i))) target.push(row);
    }
    return envelope;
  };
  // Read through the page protocol: packed with deflate (unpacked as it streams in), or as it is.
  const readAddress = (url) => load(url, { cache: 'no-store' }).then((response) => {
    if (!response.ok) return Promise.reject(`${response.status} ${response.statusText}`);
    if ((response.headers.get('Content-Type') || '').startsWith('application/json')) return response.text();
    return new Response(response.body.pipeThrough(new DecompressionStream('deflate'))).text();
  }).then(JSON.parse, (error) => Promise.reject(describe(error)));
  const readBig = (url) => take(url).then((part) => (part ? joinParts(part) : readAddress(url)));
  const invoke = (name, args) => new Promise((resolve, reject) => {
    send(name, args).then((text) => (isAddress(text) ? readBig(text) : JSON.parse(text))).then((reply) => {
      if (reply.ok) resolve(reply.value);
      else reject(reply.error);
    }).catch((error) => reject(typeof error === 'string' ? error : describe(error)));
  });
  const request = (name, args) => send(name, args).then((text) => (isAddress(text) ? { url: text } : { text }));
  Object.defineProperty(window, '__ZARVO__', {
    value: Object.freeze({ invoke, request, take }),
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
    return bridge;
}

bool serve_reply_request(CommandBridge* bridge, WebKitURISchemeRequest* request) {
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (!path || !std::string_view(path).starts_with(reply_path_prefix)) return false;
    // Only the view's own pages, at the application's own address, ever get a ticket.
    WebKitWebView* asking = webkit_uri_scheme_request_get_web_view(request);
    const auto found = bridge->waiting.find(std::string(path + std::strlen(reply_path_prefix)));
    if (found == bridge->waiting.end() || !is_app_uri(webkit_uri_scheme_request_get_uri(request)) ||
        (asking && asking != bridge->view)) {
        finish_not_found(request);
        return true;
    }
    WaitingReply waiting = found->second;
    bridge->waiting.erase(found);
    // A memory file the page did not take (it has no means to) is read as it is; a packed
    // envelope says so by its type.
    GInputStream* stream = nullptr;
    gint64 size = 0;
    if (waiting.file >= 0) {
        size = ::lseek(waiting.file, 0, SEEK_END);
        ::lseek(waiting.file, 0, SEEK_SET);
        stream = g_unix_input_stream_new(waiting.file, TRUE);
        waiting.file = -1;
    } else {
        size = static_cast<gint64>(g_bytes_get_size(waiting.packed));
        stream = g_memory_input_stream_new_from_bytes(waiting.packed);
    }
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    const char* type = waiting.packed ? "application/octet-stream" : "application/json";
    webkit_uri_scheme_response_set_content_type(response, type);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    // Read once: nothing keeps a copy to answer a second fetch from.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // The headers given here are all the page sees of them: the type goes in again.
    soup_message_headers_append(headers, "Content-Type", type);
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    drop_waiting_reply(waiting);
    return true;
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
    if (pending_trim != 0) g_source_remove(pending_trim);
    pending_trim = 0;
    if (bridge->sweep_source != 0) g_source_remove(bridge->sweep_source);
    for (auto& [ticket, waiting] : bridge->waiting) drop_waiting_reply(waiting);
    if (bridge->view) {
        g_signal_handlers_disconnect_by_data(bridge->view, bridge);
        g_object_remove_weak_pointer(G_OBJECT(bridge->view), reinterpret_cast<gpointer*>(&bridge->view));
    }
    g_signal_handlers_disconnect_by_data(bridge->manager, bridge);
    g_object_unref(bridge->manager);
    delete bridge;
}

}  // namespace zarvo::shell
