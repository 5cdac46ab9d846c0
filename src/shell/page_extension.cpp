// The program's part inside WebKit's web process. It gives the application's own pages one
// function, __zarvoTakeReply(ticket, callback), which asks the program for a big reply's memory
// file and hands the page the reply as strings made from that file, a part at a time: a year's
// report reaches the page without being copied through the window's thread (page_part_protocol.hpp).
// When the page has been quiet a while, it collects the page's JavaScript objects at the
// program's word.
#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <string_view>

#include "app_configuration.hpp"
#include "shell/app_uri.hpp"
#include "shell/page_part_protocol.hpp"
#include "shell/printed_document.hpp"

namespace {

using namespace zarvo;
using namespace zarvo::shell;

WebKitWebExtension* the_extension = nullptr;

// A reply's memory file and where its parts lie. The page takes the parts one at a time (see
// reply_part), so the strings are made a slice at a time between the page's other work rather
// than all in one task, and the file gives its memory back as the slices are taken. The file is
// let go with the last part the page needs, not when the page's collector frees the function.
struct HeldReply {
    int file = -1;
    std::size_t size = 0;
    std::string head;  // empty: the file is the whole envelope, and its own head
    bool head_given = false;
    std::vector<std::pair<guint64, guint64>> slices;
    std::size_t next = 1;  // the part the page is expected to ask for next
    std::string made;      // the part being made

    ~HeldReply() { release(); }
    void release() {
        if (file >= 0) ::close(file);
        file = -1;
        std::string().swap(head);
        std::string().swap(made);
    }
};

JSCValue* string_value(JSCContext* context, std::string_view text) {
    GBytes* bytes = g_bytes_new_static(text.data(), text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    return value;
}

bool read_range(int file, std::string& into, guint64 begin, guint64 end) {
    const std::size_t start = into.size();
    into.resize(start + (end - begin));
    std::size_t done = 0;
    while (done < end - begin) {
        const ssize_t got = ::pread(file, into.data() + start + done, end - begin - done, static_cast<off_t>(begin + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// The head of a reply with no long list: the whole envelope, read from the file, in the head's
// frame (see reply_layout.hpp), so that the page reads every head alike.
bool read_whole_head(HeldReply& reply) {
    reply.made = R"({"keys":[],"lists":[],"envelope":)";
    if (!read_range(reply.file, reply.made, 0, reply.size)) return false;
    reply.made += '}';
    return true;
}

// part(0) is the head, given once; part(i) the i-th slice of rows as a JSON list; null past the
// last or when the file cannot give it. Taken in order, the bytes before each slice's end are
// given back to the system; the file is let go with the last part: the head when there is no
// slice.
JSCValue* reply_part(int index, gpointer data) {
    auto* reply = static_cast<HeldReply*>(data);
    JSCContext* context = jsc_context_get_current();
    if (reply->file < 0 || index < 0 || static_cast<std::size_t>(index) > reply->slices.size()) {
        return jsc_value_new_null(context);
    }
    if (index == 0) {
        if (reply->head_given || (reply->head.empty() && !read_whole_head(*reply))) return jsc_value_new_null(context);
        reply->head_given = true;
        JSCValue* value = string_value(context, reply->head.empty() ? reply->made : reply->head);
        std::string().swap(reply->head);
        std::string().swap(reply->made);
        if (reply->slices.empty()) reply->release();
        return value;
    }
    const auto [begin, end] = reply->slices[static_cast<std::size_t>(index) - 1];
    reply->made.assign(1, '[');
    if (!read_range(reply->file, reply->made, begin, end)) return jsc_value_new_null(context);
    reply->made += ']';
    JSCValue* value = string_value(context, reply->made);
    if (static_cast<std::size_t>(index) == reply->next) {
        reply->next++;
        const auto page = static_cast<guint64>(::sysconf(_SC_PAGESIZE));
        if (const guint64 done = end / page * page; done > 0) {
            ::fallocate(reply->file, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(done));
        }
    }
    if (static_cast<std::size_t>(index) == reply->slices.size()) reply->release();
    return value;
}

// The reply as the page takes it: a function giving its parts (see reply_part). The file's size
// is sealed, so it is what fstat says.
JSCValue* reply_parts(JSCContext* context, int fd, GVariant* layout) {
    if (!layout || !g_variant_is_of_type(layout, G_VARIANT_TYPE("(sa(tt))"))) return nullptr;
    struct stat file {};
    if (::fstat(fd, &file) != 0 || file.st_size <= 0) return nullptr;
    auto reply = std::make_unique<HeldReply>();
    reply->size = static_cast<std::size_t>(file.st_size);
    const char* head = nullptr;
    GVariantIter* slices = nullptr;
    g_variant_get(layout, "(&sa(tt))", &head, &slices);
    reply->head = head;
    guint64 begin = 0;
    guint64 end = 0;
    bool whole = true;
    while (g_variant_iter_next(slices, "(tt)", &begin, &end)) {
        if (begin > end || end > reply->size) whole = false;
        reply->slices.emplace_back(begin, end);
    }
    g_variant_iter_free(slices);
    if (!whole) return nullptr;
    reply->file = ::dup(fd);
    if (reply->file < 0) return nullptr;
    return jsc_value_new_function(context, "part", G_CALLBACK(reply_part), reply.release(),
                                  [](gpointer data) { delete static_cast<HeldReply*>(data); }, JSC_TYPE_VALUE, 1,
                                  G_TYPE_INT);
}

struct Taking {
    JSCValue* callback;
    ~Taking() { g_object_unref(callback); }
};

void answer_taking(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Taking> taking(static_cast<Taking*>(data));
    JSCContext* context = jsc_value_get_context(taking->callback);
    WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
    JSCValue* parts = nullptr;
    if (reply) {
        GUnixFDList* files = webkit_user_message_get_fd_list(reply);
        if (files && g_unix_fd_list_get_length(files) == 1) {
            const int fd = g_unix_fd_list_get(files, 0, nullptr);
            if (fd >= 0) {
                parts = reply_parts(context, fd, webkit_user_message_get_parameters(reply));
                ::close(fd);
            }
        }
        g_object_unref(reply);
    }
    if (!parts) parts = jsc_value_new_null(context);
    JSCValue* ignored = jsc_value_function_call(taking->callback, JSC_TYPE_VALUE, parts, G_TYPE_NONE);
    if (ignored) g_object_unref(ignored);
    g_object_unref(parts);
}

// takeReply(ticket, callback): the callback gets the function giving the reply's parts, or null.
void take_reply(const char* ticket, JSCValue* callback, gpointer page_id) {
    if (!callback || !jsc_value_is_function(callback)) return;
    WebKitWebPage* page = webkit_web_extension_get_page(the_extension, GPOINTER_TO_SIZE(page_id));
    if (!page || !ticket) {
        JSCValue* none = jsc_value_new_null(jsc_value_get_context(callback));
        JSCValue* ignored = jsc_value_function_call(callback, JSC_TYPE_VALUE, none, G_TYPE_NONE);
        if (ignored) g_object_unref(ignored);
        g_object_unref(none);
        return;
    }
    WebKitUserMessage* message = webkit_user_message_new(take_reply_message, g_variant_new_string(ticket));
    webkit_web_page_send_message_to_view(page, message, nullptr, answer_taking,
                                         new Taking{JSC_VALUE(g_object_ref(callback))});
}

void offer_take_reply(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    if (!webkit_frame_is_main_frame(frame) || !is_app_uri(webkit_frame_get_uri(frame))) return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default());
    JSCValue* function = jsc_value_new_function(context, take_reply_global, G_CALLBACK(take_reply),
                                                GSIZE_TO_POINTER(webkit_web_page_get_id(page)), nullptr, G_TYPE_NONE,
                                                2, G_TYPE_STRING, JSC_TYPE_VALUE);
    jsc_context_set_value(context, take_reply_global, function);
    g_object_unref(function);
    g_object_unref(context);
    static bool announced = false;
    if (!announced) {
        announced = true;
        webkit_web_page_send_message_to_view(page, webkit_user_message_new(page_ready_message, nullptr), nullptr,
                                             nullptr, nullptr);
    }
}

// ---- When the page is quiet ----

// JavaScriptCore's full collection, done at once: exported by every JavaScriptCore of these years
// but not declared in its public headers, so looked up when first needed, and a JavaScriptCore
// without it still loads this part. The public JSGarbageCollect stands in then; it only asks for
// a collection soon. Which of the two this JavaScriptCore gives is said once, on standard error:
// the memory a quiet page gives back depends on it.
using CollectNow = void (*)(JSContextRef);

CollectNow full_collection() {
    static const CollectNow found = [] {
        const auto collect = reinterpret_cast<CollectNow>(::dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
        g_printerr("%s: a quiet page's objects are collected %s\n", std::string(app_configuration.product_name).c_str(),
                   collect ? "in full, at once (JSSynchronousGarbageCollectForDebugging)"
                           : "when JavaScriptCore chooses (JSGarbageCollect; its full collection is missing)");
        return collect;
    }();
    return found;
}

// The strings of the replies the page has let go are freed with the objects that held them; what
// the collection frees goes back to the system with the heap's unused top.
void collect_garbage(WebKitWebPage* page) {
    // Both deprecated for the frame's JSCContext, which has no collection of its own to call.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    JSGlobalContextRef context = frame ? webkit_frame_get_javascript_global_context(frame) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!context) return;
    if (const CollectNow collect = full_collection()) {
        collect(context);
    } else {
        JSGarbageCollect(context);
    }
    ::malloc_trim(0);
}

gboolean on_program_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (std::string_view(webkit_user_message_get_name(message)) != collect_garbage_message) return FALSE;
    collect_garbage(page);
    return TRUE;
}

// A printed document fetches nothing but its own pictures and the program's resources, whatever
// its text names (see printed_document.hpp); returning TRUE drops the request.
gboolean keep_printed_document_in(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
    const char* page_uri = webkit_web_page_get_uri(page);
    if (!page_uri || !is_printed_document(page_uri, app_configuration.origin)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(request);
    return uri && printed_document_may_load(uri) ? FALSE : TRUE;
}

void listen_to_program(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_program_message), nullptr);
    g_signal_connect(page, "send-request", G_CALLBACK(keep_printed_document_in), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    the_extension = extension;
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(offer_take_reply), nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(listen_to_program), nullptr);
}
