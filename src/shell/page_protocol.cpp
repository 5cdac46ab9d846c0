/*
 * Answers requests for the application's own scheme from the built-in assets, and keeps back those
 * that come too early. The answering flag in PageRequests decides whether a request is answered at
 * once or queued; answer_page_requests sets the flag and works through the queue in order of
 * arrival. Each queued request carries one reference, released when the queue is answered or
 * dropped.
 */
#include "shell/page_protocol.hpp"

#include <atomic>
#include <string>
#include <utility>

#include "shell/app_uri.hpp"
#include "shell/assets.hpp"
#include "shell/startup_trace.hpp"

namespace zarvo::shell {

namespace {

constexpr const char* page_scheme = "zarvo";

std::atomic<bool> first_page_request_reported{false};

void finish_with_error(WebKitURISchemeRequest* request, const char* text) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void answer_page_request(WebKitURISchemeRequest* request) {
    if (!is_app_uri(webkit_uri_scheme_request_get_uri(request))) {
        finish_with_error(request, "not found");
        return;
    }
    auto served = assets::serve_asset(webkit_uri_scheme_request_get_path(request));
    if (!served) {
        finish_with_error(request, "not found");
        return;
    }
    // The body moves to the heap because the stream may be read after this function returns. The
    // GBytes points into the string without copying it, and deletes it when its last reference
    // goes.
    auto* body = new std::string(std::move(served->body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, g_bytes_get_size(bytes));
    // WebKit takes a bare media type here; the page and scripts are UTF-8 as built.
    const std::string media_type = served->content_type.substr(0, served->content_type.find(';'));
    // A type such as "text/html; charset=utf-8" has become "text/html"; one without a semicolon
    // stays whole, as find then gives npos.
    webkit_uri_scheme_response_set_content_type(response, media_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void serve_page_request(WebKitURISchemeRequest* request, gpointer data) {
    auto& requests = *static_cast<PageRequests*>(data);
    report_startup_step_once(first_page_request_reported, "first-page-request");
    if (!requests.answering) {
        // The reference keeps the request alive after this callback returns, until it is answered
        // or dropped.
        requests.held.push_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
        return;
    }
    answer_page_request(request);
}

}  // namespace

void serve_app_pages(WebKitWebContext* context, PageRequests& requests) {
    webkit_web_context_register_uri_scheme(context, page_scheme, serve_page_request, &requests, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, page_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, page_scheme);
}

void answer_page_requests(PageRequests& requests) {
    // Set before the loop, so that a request arriving meanwhile is answered directly and not
    // appended to the vector being walked.
    requests.answering = true;
    for (WebKitURISchemeRequest* request : requests.held) {
        answer_page_request(request);
        g_object_unref(request);
    }
    requests.held.clear();
}

void drop_held_page_requests(PageRequests& requests) {
    for (WebKitURISchemeRequest* request : requests.held) g_object_unref(request);
    // Clearing leaves no released pointers behind, so a second call does nothing.
    requests.held.clear();
}

}  // namespace zarvo::shell
