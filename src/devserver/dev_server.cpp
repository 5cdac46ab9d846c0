#include "devserver/dev_server.hpp"

#include <httplib.h>

#include <cstdio>

#include "shell/assets.hpp"
#include "shell/invoke_reply.hpp"

namespace zarvo::devserver {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return out;
}

void refuse(httplib::Response& response, int status, std::string_view text) {
    response.status = status;
    const ReplyText envelope = invoke_error_json(text);
    response.set_content(envelope.data(), envelope.size(), "application/json");
}

}  // namespace

bool is_own_host(std::string_view host, int port) {
    const std::string suffix = ":" + std::to_string(port);
    const std::string name = lower(host);
    return name == "127.0.0.1" + suffix || name == "localhost" + suffix;
}

bool is_own_origin(std::string_view origin, int port) {
    const std::string suffix = ":" + std::to_string(port);
    const std::string name = lower(origin);
    return name == "http://127.0.0.1" + suffix || name == "http://localhost" + suffix;
}

bool is_json_content_type(std::string_view content_type) {
    const std::string media = lower(content_type.substr(0, content_type.find(';')));
    const auto first = media.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const auto last = media.find_last_not_of(" \t");
    return media.substr(first, last - first + 1) == "application/json";
}

std::string serve(AppState& state, int requested_port) {
    httplib::Server server;
    // One worker thread, and one request per connection so that a browser's idle
    // connection never holds the worker: every command runs on that one thread.
    server.new_task_queue = [] { return new httplib::ThreadPool(1); };
    server.set_keep_alive_max_count(1);
    server.set_payload_max_length(64 * 1024 * 1024);

    int port = requested_port;
    server.set_pre_routing_handler([&port](const httplib::Request& request, httplib::Response& response) {
        if (!is_own_host(request.get_header_value("Host"), port)) {
            refuse(response, 403, "request refused: the Host header does not name this server");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (request.has_header("Origin") && !is_own_origin(request.get_header_value("Origin"), port)) {
            refuse(response, 403, "request refused: foreign Origin");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Post(R"(/invoke/(.+))", [&state](const httplib::Request& request, httplib::Response& response) {
        if (!is_json_content_type(request.get_header_value("Content-Type"))) {
            refuse(response, 415, "request refused: the body must be application/json");
            return;
        }
        Json arguments = Json::object();
        if (!request.body.empty()) {
            arguments = Json::parse(request.body, nullptr, false);
            if (arguments.is_discarded()) {
                refuse(response, 400, "request refused: the body is not valid JSON");
                return;
            }
        }
        const ReplyText envelope = invoke_command_json(state, request.matches[1].str(), arguments);
        response.set_content(envelope.data(), envelope.size(), "application/json");
    });

    server.Get(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
        auto served = assets::serve_asset(request.path);
        if (!served) {
            response.status = 404;
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_content(std::move(served->body), served->content_type);
    });

    if (requested_port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
        if (port < 0) return "cannot bind 127.0.0.1 to a free port";
    } else if (!server.bind_to_port("127.0.0.1", requested_port)) {
        return "cannot bind 127.0.0.1:" + std::to_string(requested_port);
    }
    std::printf("listening on http://127.0.0.1:%d\n", port);
    std::fflush(stdout);
    if (!server.listen_after_bind()) return "the server stopped listening";
    return {};
}

}  // namespace zarvo::devserver
