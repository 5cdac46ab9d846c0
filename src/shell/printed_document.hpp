// What a document composed by the page may load while the program prints it from its hidden
// view: only itself, pictures written into it (data:) and the program's own resources (zarvo:).
// A document is text the page puts together from stored data; a stored address that points
// elsewhere (a logo given as a web address, a stylesheet, a refresh) must neither reach out of
// the computer nor replace the document before it is printed. Shared by the window's side
// (printing.cpp), which writes the policy into the document and refuses every navigation after
// its own load, and the web process's (page_extension.cpp), which refuses the requests.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::shell {

// The address the hidden view gives the document, on the application's origin so that "/logo.png"
// still names the program's own picture; the web process knows the printed document by it.
inline constexpr std::string_view printed_document_path = "/printed-document";

// Fetching: nothing by default; pictures and fonts written into the document or the program's
// own; style only from the document's own style blocks and the program's.
inline constexpr std::string_view printed_document_policy =
    "default-src 'none'; img-src data: zarvo:; font-src data: zarvo:; style-src 'unsafe-inline' zarvo:; "
    "form-action 'none'; base-uri 'none'";

// The document with the policy written ahead of anything of its own: a doctype and the policy's
// meta element first, so that the document's own doctype, root and head that follow are merged
// into these by the parser (their attributes kept) and every reference in them meets the policy.
inline std::string with_load_policy(std::string_view html) {
    std::string guarded = "<!doctype html><meta http-equiv=\"Content-Security-Policy\" content=\"";
    guarded.append(printed_document_policy).append("\">");
    guarded.append(html);
    return guarded;
}

// Whether a request of the printed document may go out: only to the program's own scheme or a
// picture written into the document.
inline bool printed_document_may_load(std::string_view uri) {
    return uri.starts_with("zarvo:") || uri.starts_with("data:");
}

// Whether a page the web process shows is a printed document, by its address.
inline bool is_printed_document(std::string_view page_uri, std::string_view origin) {
    return page_uri.size() >= origin.size() + printed_document_path.size() && page_uri.starts_with(origin) &&
           page_uri.substr(origin.size()).starts_with(printed_document_path);
}

}  // namespace zarvo::shell
