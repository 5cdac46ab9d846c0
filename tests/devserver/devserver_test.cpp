// The development server as a process: started in an empty folder on a free port, it
// answers commands over HTTP and serves the front-end, and refuses whatever is not its own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "support/test_app.hpp"

extern char** environ;

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

// zarvo-devserver --port 0, run in `folder` with its per-user data folder under it.
class DevServer {
public:
    explicit DevServer(const fs::path& folder) {
        int output[2];
        if (::pipe(output) != 0) throw std::runtime_error("pipe failed");
        // Everything the child needs is prepared before the fork.
        const std::string binary = ZARVO_DEVSERVER_PATH;
        const std::string folder_text = folder.string();
        std::vector<std::string> environment;
        for (char** entry = environ; *entry; ++entry) {
            const std::string_view text = *entry;
            if (!text.starts_with("HOME=") && !text.starts_with("XDG_DATA_HOME=")) environment.emplace_back(text);
        }
        environment.push_back("HOME=" + folder_text);
        environment.push_back("XDG_DATA_HOME=" + (folder / "data").string());
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        char port_flag[] = "--port";
        char port_value[] = "0";
        char* argv[] = {const_cast<char*>(binary.c_str()), port_flag, port_value, nullptr};

        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::close(output[0]);
            ::close(output[1]);
            if (::chdir(folder_text.c_str()) != 0) ::_exit(126);
            ::execve(binary.c_str(), argv, envp.data());
            ::_exit(127);
        }
        ::close(output[1]);
        output_ = output[0];
        if (pid_ < 0) throw std::runtime_error("fork failed");
        first_line_ = read_line();
        const std::string prefix = "listening on http://127.0.0.1:";
        if (first_line_.rfind(prefix, 0) == 0) port_ = std::stoi(first_line_.substr(prefix.size()));
    }

    ~DevServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) ::close(output_);
    }

    const std::string& first_line() const { return first_line_; }
    int port() const { return port_; }

    // The next line the server prints; empty when nothing comes within a minute.
    std::string read_line() {
        std::string line;
        char c = 0;
        while (line.size() < 200) {
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, 60000) <= 0) break;
            if (::read(output_, &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        return line;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string first_line_;
    int port_ = 0;
};

struct HttpReply {
    int status = 0;
    std::string content_type;
    std::string body;
};

// One request written out by hand, so that every header is exactly what the test says.
HttpReply http(int port, const std::string& request) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    HttpReply reply;
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return reply;
    }
    (void)!::write(socket, request.data(), request.size());
    std::string raw;
    char buffer[65536];
    for (ssize_t n; (n = ::read(socket, buffer, sizeof buffer)) > 0;) raw.append(buffer, static_cast<std::size_t>(n));
    ::close(socket);

    const auto head_end = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || head_end == std::string::npos) return reply;
    reply.status = std::stoi(raw.substr(9, 3));
    const std::string head = raw.substr(0, head_end);
    const auto type = head.find("\r\nContent-Type: ");
    if (type != std::string::npos) {
        const auto start = type + 16;
        reply.content_type = head.substr(start, head.find("\r\n", start) - start);
    }
    reply.body = raw.substr(head_end + 4);
    return reply;
}

std::string request_text(const std::string& method, const std::string& path, const std::string& headers,
                         const std::string& body = "") {
    std::string text = method + " " + path + " HTTP/1.1\r\n" + headers + "Connection: close\r\n";
    if (method == "POST") text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "\r\n" + body;
}

class DevServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<DevServer>(folder_.path());
        ASSERT_GT(server_->port(), 0) << "first line: " << server_->first_line();
    }
    int port() const { return server_->port(); }
    std::string own_host() const { return "Host: 127.0.0.1:" + std::to_string(port()) + "\r\n"; }
    HttpReply invoke(const std::string& command, const std::string& body, const std::string& extra_headers = "") {
        return http(port(), request_text("POST", "/invoke/" + command,
                                         own_host() + "Content-Type: application/json\r\n" + extra_headers, body));
    }

    TempDir folder_;
    std::unique_ptr<DevServer> server_;
};

TEST_F(DevServerTest, StartsInAnEmptyFolderWithItsDatabaseInThePerUserFolder) {
    EXPECT_TRUE(fs::exists(folder_.path() / "data" / "com.lorvexa.app" / "zarvo.db"));
    EXPECT_FALSE(fs::exists(folder_.path() / "zarvo.db"));
}

TEST(DevServerStart, UsesTheDatabaseInItsWorkingFolder) {
    TempDir folder;
    std::ofstream(folder.path() / "zarvo.db").close();
    DevServer server(folder.path());
    ASSERT_GT(server.port(), 0) << "first line: " << server.first_line();
    EXPECT_GT(fs::file_size(folder.path() / "zarvo.db"), 0u);
    EXPECT_FALSE(fs::exists(folder.path() / "data" / "com.lorvexa.app" / "zarvo.db"));
}

TEST_F(DevServerTest, CommandsAnswerInTheirEnvelope) {
    HttpReply unknown = invoke("no_such_command", "{}");
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.content_type, "application/json");
    EXPECT_EQ(unknown.body, R"({"ok":false,"error":"Command no_such_command not found"})");

    if (!command_table().contains("needs_setup") || !command_table().contains("login")) {
        GTEST_SKIP() << "the access-control commands are not in the table yet";
    }
    EXPECT_EQ(invoke("needs_setup", "{}").body, R"({"ok":true,"value":true})");
    EXPECT_EQ(invoke("needs_setup", "").body, R"({"ok":true,"value":true})");
    EXPECT_EQ(invoke("login", "{}").body,
              R"({"ok":false,"error":"invalid args `req` for command `login`: command login missing required key req"})");
}

TEST_F(DevServerTest, OpenExternalPrintsTheLinkInsteadOfLaunchingIt) {
    if (!command_table().contains("create_first_admin") || !command_table().contains("open_external")) {
        GTEST_SKIP() << "the sign-in and link commands are not in the table yet";
    }
    const HttpReply admin =
        invoke("create_first_admin", R"({"req":{"fullName":"Owner","email":"owner@club.test","password":"secret-1"}})");
    const Json answer = Json::parse(admin.body);
    ASSERT_TRUE(answer["ok"].get<bool>()) << admin.body;
    const std::string token = answer["value"]["token"].get<std::string>();

    EXPECT_EQ(invoke("open_external", R"({"token":")" + token + R"(","url":"https://example.com/?a=1&b=2"})").body,
              R"({"ok":true,"value":null})");
    EXPECT_EQ(server_->read_line(), "open_external: https://example.com/?a=1&b=2");
}

TEST_F(DevServerTest, RefusesForeignHostsOriginsAndBodies) {
    const std::string p = std::to_string(port());
    const std::string json = "Content-Type: application/json\r\n";
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"own host", request_text("POST", "/invoke/x", "Host: 127.0.0.1:" + p + "\r\n" + json, "{}"), 200},
        {"localhost", request_text("POST", "/invoke/x", "Host: localhost:" + p + "\r\n" + json, "{}"), 200},
        {"foreign host", request_text("POST", "/invoke/x", "Host: evil.example:" + p + "\r\n" + json, "{}"), 403},
        {"rebound name", request_text("GET", "/", "Host: evil.example\r\n"), 403},
        {"other port", request_text("GET", "/", "Host: 127.0.0.1:1\r\n"), 403},
        {"no host", request_text("GET", "/", ""), 403},
        {"own origin",
         request_text("POST", "/invoke/x", own_host() + "Origin: http://localhost:" + p + "\r\n" + json, "{}"), 200},
        {"foreign origin",
         request_text("POST", "/invoke/x", own_host() + "Origin: http://evil.example\r\n" + json, "{}"), 403},
        {"opaque origin", request_text("POST", "/invoke/x", own_host() + "Origin: null\r\n" + json, "{}"), 403},
        {"foreign origin on a page", request_text("GET", "/", own_host() + "Origin: https://evil.example\r\n"), 403},
        {"json with charset",
         request_text("POST", "/invoke/x", own_host() + "Content-Type: application/json; charset=utf-8\r\n", "{}"),
         200},
        {"plain text", request_text("POST", "/invoke/x", own_host() + "Content-Type: text/plain\r\n", "{}"), 415},
        {"form", request_text("POST", "/invoke/x", own_host() + "Content-Type: application/x-www-form-urlencoded\r\n",
                              "a=1"),
         415},
        {"no content type", request_text("POST", "/invoke/x", own_host(), "{}"), 415},
        {"broken json", request_text("POST", "/invoke/x", own_host() + json, "{\"a\":"), 400},
    };
    for (const auto& c : cases) {
        const HttpReply reply = http(port(), c.request);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
    }
}

TEST_F(DevServerTest, ServesTheFrontEndWithItsContentTypes) {
    for (const char* path : {"/", "/index.html", "/members", "/members/?lang=ar"}) {
        const HttpReply page = http(port(), request_text("GET", path, own_host()));
        EXPECT_EQ(page.status, 200) << path;
        EXPECT_EQ(page.content_type, "text/html; charset=utf-8") << path;
        EXPECT_NE(page.body.find("<div id=\"root\">"), std::string::npos) << path;
    }
}

}  // namespace
}  // namespace zarvo::testing
