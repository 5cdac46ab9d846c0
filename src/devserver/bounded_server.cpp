#include "devserver/bounded_server.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace zarvo::devserver {

namespace {

using Clock = std::chrono::steady_clock;

// One connection's socket, read through a buffer, with the connection's deadlines.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(int socket, const ConnectionLimits& limits)
        : socket_(socket), limits_(limits), read_deadline_(Clock::now() + limits.head) {}

    // The request line and headers are in: the body gets its own time from here.
    void head_read() { read_deadline_ = Clock::now() + limits_.body; }

    bool is_readable() const override { return begin_ < end_ || wait(POLLIN, read_deadline_, limits_.read_wait); }

    bool is_writable() const override {
        const Clock::time_point deadline = answer_deadline();
        return wait(POLLOUT, deadline, deadline - Clock::now());
    }

    ssize_t read(char* out, std::size_t size) override {
        if (begin_ == end_) {
            if (!wait(POLLIN, read_deadline_, limits_.read_wait)) return -1;
            const ssize_t received = ::recv(socket_, buffer_.data(), buffer_.size(), 0);
            if (received <= 0) return received;
            begin_ = 0;
            end_ = static_cast<std::size_t>(received);
        }
        const std::size_t count = std::min(size, end_ - begin_);
        std::memcpy(out, buffer_.data() + begin_, count);
        begin_ += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* data, std::size_t size) override {
        if (!is_writable()) return -1;
        return ::send(socket_, data, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { describe(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { describe(::getsockname, ip, port); }
    socket_t socket() const override { return socket_; }

private:
    Clock::time_point answer_deadline() const {
        if (!answer_deadline_) answer_deadline_ = Clock::now() + limits_.answer;
        return *answer_deadline_;
    }

    // Whether the socket is ready for `events` before the deadline, waiting at most `longest`.
    bool wait(short events, Clock::time_point deadline, Clock::duration longest) const {
        for (;;) {
            const auto left = std::min(deadline - Clock::now(), longest);
            if (left <= Clock::duration::zero()) return false;
            pollfd ready{socket_, events, 0};
            const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            const int result = ::poll(&ready, 1, static_cast<int>(milliseconds));
            // A closed or broken socket counts as ready: the read or write that follows says how.
            if (result > 0) return true;
            if (result == 0 || errno != EINTR) return false;
        }
    }

    using AddressOf = int (*)(int, sockaddr*, socklen_t*);
    void describe(AddressOf address_of, std::string& ip, int& port) const {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        char host[NI_MAXHOST] = "";
        char service[NI_MAXSERV] = "0";
        if (address_of(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            ::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                          NI_NUMERICHOST | NI_NUMERICSERV);
        }
        ip = host;
        port = std::atoi(service);
    }

    int socket_;
    ConnectionLimits limits_;
    Clock::time_point read_deadline_;
    mutable std::optional<Clock::time_point> answer_deadline_;
    std::array<char, 16 * 1024> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace

BoundedServer::~BoundedServer() {
    if (listening_ >= 0) ::close(listening_);
}

bool BoundedServer::listen_with_queue(int length) {
    if (listening_ < 0) listening_ = ::fcntl(svr_sock_, F_DUPFD_CLOEXEC, 0);
    return listening_ >= 0 && ::listen(listening_, length) == 0;
}

// A listening socket shut down drops out of listening, and the accept that httplib's loop waits
// in fails: the loop ends and waits for its workers, which finish every connection taken.
void BoundedServer::stop_accepting() { ::shutdown(listening_, SHUT_RDWR); }

bool BoundedServer::process_and_close_socket(socket_t socket) {
    bool served = false;
    try {
        DeadlineStream stream(socket, limits_);
        bool connection_closed = false;
        served = process_request(stream, /*close_connection=*/true, connection_closed,
                                 [&stream](httplib::Request&) { stream.head_read(); });
    } catch (...) {
        // Nothing a client sends may end the server; this connection just ends unanswered.
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return served;
}

}  // namespace zarvo::devserver
