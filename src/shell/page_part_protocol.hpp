// What the program and its part inside WebKit's web process (page_extension.cpp) say to each
// other. Above all about big replies: a big reply is written once into a sealed memory file of its
// own; the page asks for it by its ticket, the web process gets the file with the reply's layout
// (where its long lists' slices lie) and makes the page's strings from the file a part at a time:
// the reply's bytes never cross the window's thread.
#pragma once

namespace zarvo::shell {

// Page → program: "the reply of this ticket" (a string). The answer carries the memory file and
// the layout, (head, [(begin, end), …]) as GVariant "(sa(tt))": the head is the envelope with its
// long lists emptied (see reply_layout.hpp), or empty when the reply has no long list and the file
// itself is the whole envelope. No file when the ticket names nothing the page may have.
inline constexpr const char* take_reply_message = "zarvo.take-reply";
inline constexpr const char* reply_bytes_message = "zarvo.reply-bytes";

// Web process → program, once a page of the application's own has the means to take replies.
inline constexpr const char* page_ready_message = "zarvo.page-ready";

// The function the web process gives an application page, which the bridge script takes and
// removes from the window at once: __zarvoTakeReply(ticket, callback(part | null)), part being
// the function that gives the reply's parts (see page/bridge.js).
inline constexpr const char* take_reply_global = "__zarvoTakeReply";

// Program → web process, when the page has asked nothing for a while: the page's JavaScript
// objects are collected now, so that the strings of the replies it has let go give their memory
// back (WebKitGTK's own interface has no such call for the program).
inline constexpr const char* collect_garbage_message = "zarvo.collect-garbage";

// The name memory files of replies carry, as /proc/<pid>/fd shows them ("/memfd:zarvo-reply").
inline constexpr const char* reply_file_name = "zarvo-reply";

}  // namespace zarvo::shell
