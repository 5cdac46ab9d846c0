// What the program and its part inside WebKit's web process (page_extension.cpp) say to each
// other about big replies. A big reply is written once into a memory file of its own; the page
// asks for it by its ticket, the web process gets the file and where its slices lie, and makes
// the page's strings from it: the bytes never cross the window's thread or the page protocol.
#pragma once

namespace zarvo::shell {

// Page → program: "the reply of this ticket" (a string); the answer carries the memory file,
// or no file when the ticket names nothing the page may have.
inline constexpr const char* take_reply_message = "zarvo.take-reply";
inline constexpr const char* reply_bytes_message = "zarvo.reply-bytes";

// Page → program, once a page of the application's own has the means to take replies.
inline constexpr const char* page_ready_message = "zarvo.page-ready";

// The function the web process gives an application page for the bridge script to take
// (it removes it from the window at once): takeReply(ticket, callback(ArrayBuffer | null)).
inline constexpr const char* take_reply_global = "__zarvoTakeReply";

// Where the program looks for the web process's part: this folder beside the program.
inline constexpr const char* page_extension_folder = "web-process";

}  // namespace zarvo::shell
