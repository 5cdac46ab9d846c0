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

    // httplib listens with a queue of 5, which a browser's burst of connections overflows
    // (every connection beyond it waits a second for its retry). Call after binding: a
    // listening socket takes the new length when it is told to listen again.
    bool set_listen_queue(int length);

private:
    bool process_and_close_socket(socket_t socket) override;

    ConnectionLimits limits_;
};

}  // namespace zarvo::devserver
