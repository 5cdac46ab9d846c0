#include "devserver/dev_server.hpp"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "commands/json_parse.hpp"
#include "devserver/bounded_server.hpp"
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

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "q=0", "q=0.0", ... among a coding's parameters: the client refuses that coding.
bool refuses_coding(std::string_view parameters) {
    while (!parameters.empty()) {
        const auto end = parameters.find(';');
        const std::string parameter = lower(trimmed(parameters.substr(0, end)));
        if (parameter.starts_with("q=")) return parameter.find_first_not_of("0.", 2) == std::string::npos;
        parameters = end == std::string_view::npos ? std::string_view() : parameters.substr(end + 1);
    }
    return false;
}

// The stored bytes of every file of the front-end, decoded once on first request and kept:
// the files never change while the server runs.
struct DecodedAsset {
    std::string content_type;
    std::string body;
};

const DecodedAsset* decoded_asset(const assets::StoredAsset& asset) {
    struct Slot {
        std::once_flag once;
        std::optional<DecodedAsset> decoded;
    };
    static const std::span<const assets::StoredAsset> table = assets::all_assets();
    static const std::unique_ptr<Slot[]> slots(new Slot[table.size()]);
    Slot& slot = slots[static_cast<std::size_t>(&asset - table.data())];
    std::call_once(slot.once, [&] {
        if (auto content = assets::decompress(asset)) {
            slot.decoded.emplace(DecodedAsset{assets::content_type_for(asset.key, *content), std::move(*content)});
        }
    });
    return slot.decoded ? &*slot.decoded : nullptr;
}

// Bytes that live as long as the server, sent as they are: httplib compresses a body
// set with set_content for every client that accepts it, which for the front-end's
// scripts cost more than the rest of a page load.
void send_static_bytes(httplib::Response& response, std::string_view bytes, const std::string& content_type) {
    if (bytes.empty()) {
        response.set_content(std::string(), content_type);
        return;
    }
    response.set_content_provider(bytes.size(), content_type,
                                  [bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      return sink.write(bytes.data() + offset, length);
                                  });
}

constexpr std::size_t max_body_bytes = 16 * 1024 * 1024;
constexpr int worker_count = 8;
constexpr int listen_queue_length = 64;
constexpr ConnectionLimits connection_limits{
    .read_wait = std::chrono::seconds(1),
    .head = std::chrono::seconds(2),
    .body = std::chrono::seconds(10),
    .answer = std::chrono::seconds(60),
};

sigset_t stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// The longest a stop waits for the calls it found running. The slowest command at club scale (a
// backup) takes seconds; a call still going after this is stuck, or its client is not reading.
constexpr auto longest_stop = std::chrono::seconds(30);

// Waits on its own thread for a stop signal and stops the server then. Nothing runs inside a
// signal handler: the signals stay held, and are read from a descriptor.
class StopOnSignal {
public:
    explicit StopOnSignal(BoundedServer& server) : server_(server) {
        const sigset_t signals = stop_signals();
        signals_ = ::signalfd(-1, &signals, SFD_CLOEXEC);
        if (signals_ < 0 || ::pipe2(wake_, O_CLOEXEC) != 0) return;
        watcher_ = std::thread([this] { watch(); });
    }
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;
    ~StopOnSignal() {
        if (watcher_.joinable()) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t written = ::write(wake_[1], &byte, 1);
            watcher_.join();
        }
        for (const int descriptor : {signals_, wake_[0], wake_[1]}) {
            if (descriptor >= 0) ::close(descriptor);
        }
    }

    bool stopped() const { return stopped_; }

private:
    void watch() {
        pollfd ready[2] = {{signals_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (;;) {
            if (::poll(ready, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (ready[1].revents) return;
            if (ready[0].revents) break;
        }
        signalfd_siginfo received{};
        [[maybe_unused]] const ssize_t read = ::read(signals_, &received, sizeof received);
        stopped_ = true;
        server_.stop_accepting();
        if (!woken_within(longest_stop)) {
            std::fprintf(stderr, "zarvo-devserver: calls still running %lld s after the stop; ending without them\n",
                         static_cast<long long>(longest_stop.count()));
            std::_Exit(1);
        }
    }

    // Whether the server's end wakes the watcher before `limit` has passed.
    bool woken_within(std::chrono::milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd wake{wake_[0], POLLIN, 0};
            const int result = ::poll(&wake, 1, static_cast<int>(left.count()));
            if (result > 0) return true;
            if (result < 0 && errno != EINTR) return true;  // cannot wait: the server ends on its own
        }
    }

    BoundedServer& server_;
    int signals_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stopped_{false};
    std::thread watcher_;
};

}  // namespace

void hold_stop_signals() {
    const sigset_t signals = stop_signals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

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
    return lower(trimmed(content_type.substr(0, content_type.find(';')))) == "application/json";
}

bool accepts_brotli(std::string_view accept_encoding) {
    std::optional<bool> brotli;
    bool any = false;
    while (!accept_encoding.empty()) {
        const auto end = accept_encoding.find(',');
        const std::string_view coding = accept_encoding.substr(0, end);
        const auto parameters = coding.find(';');
        const std::string name = lower(trimmed(coding.substr(0, parameters)));
        const bool refused = parameters != std::string_view::npos && refuses_coding(coding.substr(parameters + 1));
        if (name == "br") brotli = !refused;
        if (name == "*") any = !refused;
        accept_encoding = end == std::string_view::npos ? std::string_view() : accept_encoding.substr(end + 1);
    }
    return brotli.value_or(any);
}

std::string serve(AppState& state, int requested_port) {
    BoundedServer server(connection_limits);
    // Commands run side by side as in the desktop program, each taking the database
    // lock for itself; the workers also keep a few idle connections from holding up a call.
    server.new_task_queue = [] { return new httplib::ThreadPool(worker_count); };
    server.set_payload_max_length(max_body_bytes);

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
        // httplib bounds only a body whose length is given; one sent in chunks or until the
        // connection closes could grow without end.
        if (request.method == "POST" &&
            (!request.has_header("Content-Length") || request.has_header("Transfer-Encoding"))) {
            refuse(response, 411, "request refused: the body must come with its Content-Length");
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
            auto parsed = parse_call_json(request.body);
            if (!parsed) {
                refuse(response, 400, "request refused: the body is not valid JSON: " + parsed.error());
                return;
            }
            arguments = std::move(*parsed);
        }
        // Sent as it is through a sized provider, which the HTTP library never compresses: at
        // Brotli's default level a big club's member list took some 20 s to compress.
        auto envelope =
            std::make_shared<const ReplyText>(invoke_command_json(state, request.matches[1].str(), arguments));
        response.set_content_provider(envelope->size(), "application/json",
                                      [envelope](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          return sink.write(envelope->data() + offset, length);
                                      });
    });

    server.Get(R"(/.*)", [](const httplib::Request& request, httplib::Response& response) {
        const assets::StoredAsset* asset = assets::resolve_asset_path(request.path);
        const DecodedAsset* decoded = asset ? decoded_asset(*asset) : nullptr;
        if (!decoded) {
            response.status = 404;
            return;
        }
        response.set_header("Cache-Control", "no-store");
        response.set_header("Vary", "Accept-Encoding");
        if (accepts_brotli(request.get_header_value("Accept-Encoding"))) {
            // The files are stored as Brotli streams: such a client takes them as they are.
            response.set_header("Content-Encoding", "br");
            send_static_bytes(response, {reinterpret_cast<const char*>(asset->data), asset->stored_size},
                              decoded->content_type);
        } else {
            send_static_bytes(response, decoded->body, decoded->content_type);
        }
    });

    if (requested_port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
        if (port < 0) return "cannot bind 127.0.0.1 to a free port";
    } else if (!server.bind_to_port("127.0.0.1", requested_port)) {
        return "cannot bind 127.0.0.1:" + std::to_string(requested_port);
    }
    if (!server.listen_with_queue(listen_queue_length)) return "cannot lengthen the listen queue";
    StopOnSignal stop_on_signal(server);
    std::printf("listening on http://127.0.0.1:%d\n", port);
    std::fflush(stdout);
    // Returns once the workers have answered, whole, every connection taken before the stop.
    const bool listened = server.listen_after_bind();
    if (stop_on_signal.stopped()) return {};
    if (!listened) return "the server stopped listening";
    return "the server stopped";
}

}  // namespace zarvo::devserver
