#include "shell/reply_handover.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "commands/reply_layout.hpp"
#include "shell/page_part_protocol.hpp"

namespace zarvo::shell {

namespace {

// The page takes a reply as soon as its ticket arrives; one it never took (it went to another
// page meanwhile, or its web process ended) is dropped after this long.
constexpr gint64 untaken_reply_microseconds = 60 * G_USEC_PER_SEC;
constexpr guint sweep_seconds = 10;

// Tickets are what keeps one page's replies from another: 128 random bits, used once.
std::string new_ticket() {
    unsigned char bits[16];
    std::size_t filled = 0;
    while (filled < sizeof bits) {
        const ssize_t got = ::getrandom(bits + filled, sizeof bits - filled, 0);
        if (got < 0 && errno == EINTR) continue;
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

// The envelope in a memory file of its own, its size sealed, so that the web process reads no
// more and no less than was written (it gives the file's memory back as it reads; see
// page_extension.cpp). -1 when the system gives no such file.
int write_sealed_file(std::string_view envelope) {
    const int file = ::memfd_create(reply_file_name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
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

// (head, [(begin, end), …]): see page_part_protocol.hpp.
GVariant* layout_of(std::string_view envelope) {
    const ReplyLayout layout = lay_out_reply(envelope);
    GVariantBuilder slices;
    g_variant_builder_init(&slices, G_VARIANT_TYPE("a(tt)"));
    for (const ReplySlice& slice : layout.slices) {
        g_variant_builder_add(&slices, "(tt)", static_cast<guint64>(slice.begin), static_cast<guint64>(slice.end));
    }
    return g_variant_ref_sink(g_variant_new("(sa(tt))", layout.head.c_str(), &slices));
}

void answer_without_file(WebKitUserMessage* message) {
    webkit_user_message_send_reply(message, webkit_user_message_new(reply_bytes_message, nullptr));
}

}  // namespace

ReplyFile make_reply_file(std::string_view envelope) {
    ReplyFile reply;
    reply.file = write_sealed_file(envelope);
    if (reply.file >= 0) reply.layout = layout_of(envelope);
    return reply;
}

void drop_reply_file(ReplyFile& reply) {
    if (reply.layout) g_variant_unref(reply.layout);
    if (reply.file >= 0) ::close(reply.file);
    reply = ReplyFile{};
}

std::string WaitingReplies::keep(ReplyFile reply) {
    std::string ticket = new_ticket();
    waiting_[ticket] = Waiting{reply, g_get_monotonic_time() + untaken_reply_microseconds};
    if (sweep_source_ == 0) sweep_source_ = g_timeout_add_seconds(sweep_seconds, drop_untaken, this);
    return ticket;
}

void WaitingReplies::hand_over(WebKitUserMessage* message, bool from_own_page) {
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (!from_own_page || !parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
        answer_without_file(message);
        return;
    }
    const auto found = waiting_.find(g_variant_get_string(parameters, nullptr));
    if (found == waiting_.end()) {
        answer_without_file(message);
        return;
    }
    ReplyFile reply = found->second.reply;
    waiting_.erase(found);
    GUnixFDList* files = g_unix_fd_list_new_from_array(&reply.file, 1);  // takes the file
    reply.file = -1;
    webkit_user_message_send_reply(message, webkit_user_message_new_with_fd_list(reply_bytes_message, reply.layout, files));
    g_object_unref(files);
    drop_reply_file(reply);
}

void WaitingReplies::drop_all() {
    for (auto& [ticket, waiting] : waiting_) drop_reply_file(waiting.reply);
    waiting_.clear();
    if (sweep_source_ != 0) g_source_remove(sweep_source_);
    sweep_source_ = 0;
}

gboolean WaitingReplies::drop_untaken(gpointer data) {
    auto* replies = static_cast<WaitingReplies*>(data);
    const gint64 now = g_get_monotonic_time();
    for (auto entry = replies->waiting_.begin(); entry != replies->waiting_.end();) {
        if (entry->second.dropped_at > now) {
            ++entry;
            continue;
        }
        drop_reply_file(entry->second.reply);
        entry = replies->waiting_.erase(entry);
    }
    if (!replies->waiting_.empty()) return G_SOURCE_CONTINUE;
    replies->sweep_source_ = 0;
    return G_SOURCE_REMOVE;
}

}  // namespace zarvo::shell
