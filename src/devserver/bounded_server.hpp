// An HTTP server whose connections cannot hold a worker for long.
//
// httplib waits for each read on its own, so a client that connects and sends nothing,
// or sends its headers a byte at a time, keeps a worker busy for as long as it likes.
// Here every connection carries one request and has a fixed time for each part of it;
// once a part runs late the connection is dropped and its worker serves the next one.
#pragma once

#include <httplib.h>

#include <chrono>

namespace zarvo::devserver {

struct ConnectionLimits {
    // Any one wait for the client's next bytes.
    std::chrono::milliseconds read_wait;
    // The request line and headers, from the moment a worker takes the connection.
    std::chrono::milliseconds head;
    // The body, once the headers are in.
    std::chrono::milliseconds body;
    // Writing the answer, from its first byte.
    std::chrono::milliseconds answer;
};

class BoundedServer : public httplib::Server {
public:
    explicit BoundedServer(ConnectionLimits limits) : limits_(limits) {}
    ~BoundedServer() override;
    BoundedServer(const BoundedServer&) = delete;
    BoundedServer& operator=(const BoundedServer&) = delete;

    // Call after binding, before `listen_after_bind`. httplib listens with a queue of 5, which
    // a browser's burst of connections overflows (every connection beyond it waits a second for
    // its retry): a listening socket takes the new length when it is told to listen again.
    bool listen_with_queue(int length);

    // Takes no new connection, and `listen_after_bind` returns once those taken are answered
    // whole. httplib's own stop would not do: from the moment it is called, a reply whose body
    // is not yet under way goes out as its head alone. Any thread may call it, at any time after
    // `listen_with_queue`.
    void stop_accepting();

private:
    bool process_and_close_socket(socket_t socket) override;

    ConnectionLimits limits_;
    // The listening socket's own descriptor: httplib closes its copy when the loop ends, and
    // a stop coming then must not reach whatever later takes that number.
    int listening_ = -1;
};

}  // namespace zarvo::devserver
