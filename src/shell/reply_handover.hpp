// The program's side of a big reply's way to the page (page_part_protocol.hpp): the reply written
// into a sealed memory file with its layout, kept by ticket until the page takes it, and handed
// to the web process once.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zarvo::shell {

// Replies from this size on go through a memory file; smaller ones go as their text, which
// costs the window's thread less than a file's hand-over does.
inline constexpr std::size_t big_reply_bytes = 64 * 1024;

// A big reply on its way: its memory file and its layout, owned by whoever holds it until it is
// handed over or dropped.
struct ReplyFile {
    int file = -1;
    GVariant* layout = nullptr;
};

// The envelope in a sealed memory file, with its layout; file -1 when the system gives no such
// file. Any thread (a command's worker makes it).
ReplyFile make_reply_file(std::string_view envelope);

void drop_reply_file(ReplyFile& reply);

// Big replies waiting for the page to take them, by ticket. Window's thread only.
class WaitingReplies {
public:
    WaitingReplies() = default;
    WaitingReplies(const WaitingReplies&) = delete;
    WaitingReplies& operator=(const WaitingReplies&) = delete;
    ~WaitingReplies() { drop_all(); }

    // Keeps the reply until the page takes it; the ticket by which the page asks for it.
    std::string keep(ReplyFile reply);

    // Answers the page's take_reply_message: the reply's file and layout, once, when
    // `from_own_page` and the ticket names a waiting reply; an answer without a file otherwise.
    void hand_over(WebKitUserMessage* message, bool from_own_page);

    // Drops every reply still waiting: the page that asked for them is gone.
    void drop_all();

private:
    struct Waiting {
        ReplyFile reply;
        gint64 dropped_at;
    };
    static gboolean drop_untaken(gpointer data);

    std::unordered_map<std::string, Waiting> waiting_;
    guint sweep_source_ = 0;
};

}  // namespace zarvo::shell
