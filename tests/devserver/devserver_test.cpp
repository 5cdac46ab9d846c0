// The development server as a process: started in an empty folder on a free port, it
// answers commands over HTTP and serves the front-end, and refuses whatever is not its own.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_table.hpp"
#include "db/database.hpp"
#include "shell/assets.hpp"
#include "shell/fatal.hpp"
#include "support/another_account.hpp"
#include "support/test_app.hpp"
#include "system/database_lock.hpp"

extern char** environ;

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

// Whose server it is: this process's account, or the other one (see another_account.hpp).
enum class Account { this_one, another };

// zarvo-devserver --port 0, run in `folder` with its per-user data folder under it.
class DevServer {
public:
    // With `keep_errors`, what the server writes to its standard error is kept for `errors`.
    explicit DevServer(const fs::path& folder, bool keep_errors = false, Account account = Account::this_one) {
        int output[2];
        if (::pipe(output) != 0) throw std::runtime_error("pipe failed");
        int errors[2] = {-1, -1};
        if (keep_errors && ::pipe(errors) != 0) throw std::runtime_error("pipe failed");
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
            if (keep_errors) {
                ::dup2(errors[1], STDERR_FILENO);
                ::close(errors[0]);
                ::close(errors[1]);
            }
            if (account == Account::another && !become_another_account()) ::_exit(125);
            if (::chdir(folder_text.c_str()) != 0) ::_exit(126);
            ::execve(binary.c_str(), argv, envp.data());
            ::_exit(127);
        }
        ::close(output[1]);
        output_ = output[0];
        if (keep_errors) {
            ::close(errors[1]);
            errors_ = errors[0];
        }
        if (pid_ < 0) throw std::runtime_error("fork failed");
        first_line_ = read_line();
        const std::string prefix = "listening on http://127.0.0.1:";
        if (first_line_.rfind(prefix, 0) == 0) port_ = std::stoi(first_line_.substr(prefix.size()));
    }

    ~DevServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::kill(pid_, SIGCONT);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) ::close(output_);
        if (errors_ >= 0) ::close(errors_);
    }

    // Sends `signal` (none: only waits) and returns the wait status once the process has ended.
    int end(int signal = 0) {
        if (signal) ::kill(pid_, signal);
        int status = -1;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    // Everything written to the standard error, once the process has ended.
    std::string errors() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; errors_ >= 0 && (n = ::read(errors_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    const std::string& first_line() const { return first_line_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }

    // A stopped server accepts nothing: connections wait in its listen queue. Returns once
    // the process has stopped, not merely been told to.
    void pause() {
        ::kill(pid_, SIGSTOP);
        int status = 0;
        ::waitpid(pid_, &status, WUNTRACED);
    }
    void resume() { ::kill(pid_, SIGCONT); }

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
    int errors_ = -1;
    std::string first_line_;
    int port_ = 0;
};

struct HttpReply {
    int status = 0;
    std::string content_type;
    std::string head;
    std::string body;

    // The value of a response header, or "" when it was not sent.
    std::string header(const std::string& name) const {
        const auto at = head.find("\r\n" + name + ": ");
        if (at == std::string::npos) return "";
        const auto start = at + name.size() + 4;
        return head.substr(start, head.find("\r\n", start) - start);
    }
};

// A connected socket to the server (or -1); a read waits at most `patience` for the server.
int open_connection(int port, int patience_seconds = 60) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    const timeval patience{patience_seconds, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    return socket;
}

// One request written out by hand, so that every header is exactly what the test says. A
// server that stays silent longer than `patience` gives a reply with status 0.
HttpReply http(int port, const std::string& request, int patience_seconds = 60) {
    HttpReply reply;
    const int socket = open_connection(port, patience_seconds);
    if (socket < 0) return reply;
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string raw;
    char buffer[65536];
    for (ssize_t n; (n = ::read(socket, buffer, sizeof buffer)) > 0;) raw.append(buffer, static_cast<std::size_t>(n));
    ::close(socket);

    const auto head_end = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.1 ", 0) != 0 || head_end == std::string::npos) return reply;
    reply.status = std::stoi(raw.substr(9, 3));
    reply.head = raw.substr(0, head_end);
    reply.content_type = reply.header("Content-Type");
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

// The users of a database file read as the file alone: its log, were one left, ignored.
std::int64_t users_in_file_alone(const fs::path& file) {
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file.string() + "?immutable=1";
    std::int64_t users = -1;
    sqlite3_stmt* count = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM users", -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW) {
        users = sqlite3_column_int64(count, 0);
    }
    sqlite3_finalize(count);
    sqlite3_close(db);
    return users;
}

TEST(DevServerStop, AStopSignalJustAfterASignUpLeavesItInTheFileAloneAndEndsWithStatusZero) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        TempDir folder;
        DevServer server(folder.path());
        ASSERT_GT(server.port(), 0) << "first line: " << server.first_line();
        const std::string headers =
            "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\nContent-Type: application/json\r\n";
        const std::string sign_up = R"({"req":{"fullName":"Mona","email":"mona@club.test","password":"secret1"}})";
        const HttpReply signed_up =
            http(server.port(), request_text("POST", "/invoke/create_first_admin", headers, sign_up));
        ASSERT_EQ(signed_up.body.rfind(R"({"ok":true)", 0), 0u) << signed_up.body;

        // At once, long before the syncer's checkpoint of a quiet moment.
        const int status = server.end(signal);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const fs::path file = folder.path() / "data" / "com.lorvexa.app" / "zarvo.db";
        EXPECT_FALSE(fs::exists(file.string() + "-wal"));
        EXPECT_FALSE(fs::exists(file.string() + "-shm"));
        EXPECT_EQ(users_in_file_alone(file), 1);
    }
}

// The accept queue of the server's listening socket on 127.0.0.1:`port`: the connections the
// kernel has completed and the server has not taken yet; none when nothing listens there.
std::optional<int> accept_queue(int port) {
    std::ifstream table("/proc/net/tcp");
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues;
        fields >> slot >> address >> remote >> state >> queues;
        // "tx_queue:rx_queue" in hex; for a listening socket the second is its accept queue.
        if (address == local && state == "0A") return std::stoi(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return std::nullopt;
}

// Waits until `done` holds, for at most a minute.
bool wait_for(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// What one connection received, to its end.
std::string read_to_end(int socket) {
    std::string raw;
    char buffer[65536];
    for (ssize_t n; (n = ::read(socket, buffer, sizeof buffer)) > 0;) raw.append(buffer, static_cast<std::size_t>(n));
    return raw;
}

TEST(DevServerStop, EveryCallTakenBeforeAStopSignalGetsItsWholeReply) {
    TempDir folder;
    DevServer server(folder.path());
    ASSERT_GT(server.port(), 0) << "first line: " << server.first_line();

    // Another program's write transaction on the file holds every writing call in the server
    // until it ends, so that the calls are still running when the signal comes.
    const fs::path file = folder.path() / "data" / "com.lorvexa.app" / "zarvo.db";
    sqlite3* opened = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &opened), SQLITE_OK);
    // Closed, and so the transaction ended, before the server is ended on any early return.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> other(opened, sqlite3_close);
    sqlite3_busy_timeout(other.get(), 60000);
    ASSERT_EQ(sqlite3_exec(other.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other.get());

    // More calls than the server has workers: some wait for a worker when the signal comes.
    const std::string call = request_text("POST", "/invoke/set_language",
                                          "Host: 127.0.0.1:" + std::to_string(server.port()) +
                                              "\r\nContent-Type: application/json\r\n",
                                          R"({"lang":"en"})");
    std::vector<int> calls;
    for (int i = 0; i < 12; ++i) {
        const int socket = open_connection(server.port());
        ASSERT_GE(socket, 0);
        ASSERT_EQ(::send(socket, call.data(), call.size(), MSG_NOSIGNAL), static_cast<ssize_t>(call.size()));
        calls.push_back(socket);
    }
    // Every connection taken by the server: each call has started.
    ASSERT_TRUE(wait_for([&] { return accept_queue(server.port()) == 0; }));

    ::kill(server.pid(), SIGTERM);
    // The server takes no new call...
    ASSERT_TRUE(wait_for([&] { return !accept_queue(server.port()); }));
    EXPECT_EQ(open_connection(server.port()), -1);
    // ...and those it took go on once the file is free again.
    sqlite3_exec(other.get(), "ROLLBACK", nullptr, nullptr, nullptr);

    for (const int socket : calls) {
        const std::string raw = read_to_end(socket);
        ::close(socket);
        const auto head_end = raw.find("\r\n\r\n");
        ASSERT_NE(head_end, std::string::npos) << raw;
        EXPECT_EQ(raw.rfind("HTTP/1.1 200 ", 0), 0u) << raw;
        const std::string body = raw.substr(head_end + 4);
        HttpReply reply;
        reply.head = raw.substr(0, head_end);
        EXPECT_EQ(reply.header("Content-Length"), std::to_string(body.size())) << raw;
        // The call's own answer, or the database's text had it waited past its busy time-out.
        const Json envelope = Json::parse(body, nullptr, false);
        EXPECT_TRUE(envelope.is_object() && envelope.contains("ok")) << raw;
    }
    const int status = server.end();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DevServerStart, ASecondServerOnTheSameFileIsTurnedAway) {
    TempDir folder;
    DevServer first(folder.path());
    ASSERT_GT(first.port(), 0) << "first line: " << first.first_line();

    DevServer second(folder.path(), true);
    EXPECT_EQ(second.first_line(), "");
    const int status = second.end();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const fs::path file = folder.path() / "data" / "com.lorvexa.app" / "zarvo.db";
    EXPECT_EQ(second.errors(), "zarvo-devserver: " + file.string() + " is already open in another window\n" +
                                   already_open_text("Zarvo") + "\n");

    // The first carries on.
    const std::string host = "Host: 127.0.0.1:" + std::to_string(first.port()) + "\r\n";
    EXPECT_EQ(http(first.port(), request_text("POST", "/invoke/needs_setup",
                                              host + "Content-Type: application/json\r\n", "{}"))
                  .body,
              R"({"ok":true,"value":true})");
}

TEST(DevServerStart, ALockFileThatCannotBeOpenedStopsTheStartNamingIt) {
    TempDir folder;
    const fs::path file = folder.path() / "data" / "com.lorvexa.app" / "zarvo.db";
    fs::create_directories(file.string() + ".lock");

    DevServer server(folder.path(), true);
    EXPECT_EQ(server.first_line(), "");
    const int status = server.end();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const DatabaseLock lock{DatabaseLock::Outcome::unusable, file.string() + ".lock", "Is a directory"};
    EXPECT_EQ(server.errors(), "zarvo-devserver: cannot open or lock " + file.string() + ".lock: Is a directory\n" +
                                   lock_refusal_text(lock, "Zarvo") + "\n");
    // Stopped before the file was touched.
    EXPECT_FALSE(fs::exists(file));
}

std::string bytes_of(const fs::path& file) {
    std::ifstream opened(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(opened), std::istreambuf_iterator<char>()};
}

// A start that cannot go on with the club's file ends as a failed setup (its line unchanged for
// whoever reads the standard error) and tells the person why in both languages, naming the file;
// a file it could not use is left as it was.
TEST(DevServerStart, AFileItCannotUseEndsTheStartToldInBothLanguages) {
    using Kind = StartFailure::Kind;
    struct Case {
        const char* what;
        Account account;
        std::function<void(const fs::path& file)> arrange;
        Kind kind;
        std::string reason;
        bool left_alone;
    };
    const std::vector<Case> cases = {
        {"another account's file, which this one may only read", Account::another,
         [](const fs::path& file) {
             { Database(file.string()).exec("CREATE TABLE members(id TEXT)"); }
             let_another_account_only_read(file);
         },
         Kind::file_not_writable, "Permission denied", true},
        {"a text file named zarvo.db", Account::this_one,
         [](const fs::path& file) { std::ofstream(file) << "name,phone\nMona,0100\n"; }, Kind::not_a_club_file,
         "file is not a database", true},
        {"a file whose migration fails", Account::this_one,
         [](const fs::path& file) { Database(file.string()).exec("CREATE VIEW members AS SELECT 1 AS id"); },
         Kind::not_opened, "views may not be indexed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        // The club's folder is the club account's own, as the file is not always.
        give_to_another_account(folder.path());
        const fs::path file = folder.path() / "zarvo.db";
        c.arrange(file);
        const std::string before = bytes_of(file);

        DevServer server(folder.path(), true, c.account);
        EXPECT_EQ(server.first_line(), "");
        const int status = server.end();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 101);
        EXPECT_EQ(server.errors(), setup_failure_message({c.kind, file, c.reason}, "Zarvo") + "\n");
        if (c.left_alone) {
            EXPECT_EQ(bytes_of(file), before);
            EXPECT_FALSE(fs::exists(file.string() + "-journal") || fs::exists(file.string() + "-wal"));
        }
    }
}

// A start under another account (root, by mistake) in the club's folder used to leave a lock file
// that the club's own account could not open, and refused its every start after.
TEST(DevServerStart, TheClubsAccountStartsAfterAStartUnderAnotherAccountInItsFolder) {
    TempDir folder;
    open_to_another_account(folder.path());
    const fs::path club = folder.path() / "club";
    fs::create_directory(club);
    // A new club's file, copied into the folder by the club's account.
    std::ofstream(club / "zarvo.db").close();
    give_to_another_account(club);
    give_to_another_account(club / "zarvo.db");
    {
        DevServer first(club);
        ASSERT_GT(first.port(), 0) << "first line: " << first.first_line();
    }
    // Under another account than root, a lock file it may not write stands for the one root left.
    if (!running_as_root()) let_another_account_only_read(club / "zarvo.db.lock");

    DevServer club_start(club, true, Account::another);
    EXPECT_GT(club_start.port(), 0) << "first line: " << club_start.first_line();
    EXPECT_EQ(http(club_start.port(), request_text("POST", "/invoke/needs_setup",
                                                   "Host: 127.0.0.1:" + std::to_string(club_start.port()) +
                                                       "\r\nContent-Type: application/json\r\n",
                                                   "{}"))
                  .body,
              R"({"ok":true,"value":true})");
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

// A command's reply goes out as it is: at Brotli's default level the server spent some 20 s
// compressing the 12 MB member list of a big club, far longer than reading it took.
TEST_F(DevServerTest, CommandRepliesGoOutUncompressedToClientsThatTakeBrotli) {
    const HttpReply reply = invoke("no_such_command", "{}", "Accept-Encoding: gzip, deflate, br\r\n");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.content_type, "application/json");
    EXPECT_EQ(reply.header("Content-Encoding"), "");
    EXPECT_EQ(reply.body, R"({"ok":false,"error":"Command no_such_command not found"})");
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
        {"body in chunks",
         "POST /invoke/x HTTP/1.1\r\n" + own_host() + json +
             "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         411},
        {"body until the end", "POST /invoke/x HTTP/1.1\r\n" + own_host() + json + "Connection: close\r\n\r\n{}",
         411},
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

TEST_F(DevServerTest, ADeeplyNestedBodyIsRefusedAndTheServerCarriesOn) {
    const std::string deep = R"({"a":)" + std::string(100000, '[') + std::string(100000, ']') + R"(,"b":0})";
    const HttpReply refused = invoke("needs_setup", deep);
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body,
              R"({"ok":false,"error":"request refused: the body is not valid JSON: JSON nested deeper than 64 levels"})");
    EXPECT_EQ(invoke("no_such_command", "{}").status, 200);
}

TEST_F(DevServerTest, AKeyGivenTwiceIsRefusedByName) {
    if (!command_table().contains("login")) GTEST_SKIP() << "the sign-in commands are not in the table yet";
    EXPECT_EQ(invoke("login", R"({"req":{"email":"a@club.test","email":"b@club.test","password":"x"}})").body,
              R"({"ok":false,"error":"invalid args `req` for command `login`: duplicate field `email`"})");
}

TEST_F(DevServerTest, BodiesOverSixteenMegabytesAreRefused) {
    const auto body_of = [](std::size_t bytes) { return "{\"a\":\"" + std::string(bytes - 8, 'x') + "\"}"; };
    EXPECT_EQ(invoke("no_such_command", body_of(17 << 20)).status, 413);
    const HttpReply fits = invoke("no_such_command", body_of(15 << 20));
    EXPECT_EQ(fits.status, 200);
    EXPECT_EQ(fits.body, R"({"ok":false,"error":"Command no_such_command not found"})");
}

TEST_F(DevServerTest, IdleConnectionsDoNotHoldUpACall) {
    // More idle connections than the server has workers.
    std::vector<int> idle;
    for (int i = 0; i < 12; ++i) idle.push_back(open_connection(port()));
    const HttpReply answered = http(port(),
                                    request_text("POST", "/invoke/no_such_command",
                                                 own_host() + "Content-Type: application/json\r\n", "{}"),
                                    /*patience_seconds=*/30);
    EXPECT_EQ(answered.status, 200);
    for (const int socket : idle) ::close(socket);
}

TEST_F(DevServerTest, AClientSendingItsHeadersByTheByteIsCutOff) {
    const int socket = open_connection(port());
    ASSERT_GE(socket, 0);
    const std::string request = request_text("GET", "/", own_host() + "X-Slow: " + std::string(40, 'a') + "\r\n");
    // Every byte but the last, one at a time: the request is never whole, so any answer or
    // end of the connection means the server gave up on it.
    bool cut_off = false;
    for (std::size_t i = 0; i + 1 < request.size() && !cut_off; ++i) {
        if (::send(socket, &request[i], 1, MSG_NOSIGNAL) != 1) break;
        pollfd readable{socket, POLLIN, 0};
        cut_off = ::poll(&readable, 1, 300) > 0;
    }
    ::close(socket);
    EXPECT_TRUE(cut_off);
}

TEST_F(DevServerTest, SixteenClientsConnectingAtOnceAreAllQueued) {
    // A stopped server accepts nothing, so whether a connection completes depends only on
    // room in its listen queue: one without room waits for retries that never succeed.
    server_->pause();
    std::vector<int> sockets;
    for (int i = 0; i < 16; ++i) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        sockets.push_back(socket);
    }
    int connected = 0;
    for (const int socket : sockets) {
        pollfd writable{socket, POLLOUT, 0};
        int error = -1;
        socklen_t length = sizeof error;
        if (::poll(&writable, 1, 5000) > 0 && ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
            error == 0) {
            ++connected;
        }
    }
    server_->resume();
    for (const int socket : sockets) ::close(socket);
    EXPECT_EQ(connected, 16);
    EXPECT_EQ(invoke("no_such_command", "{}").status, 200);
}

TEST_F(DevServerTest, CallsFromManyClientsAtOnceAreAllAnswered) {
    for (const char* command : {"create_first_admin", "save_wa_config", "get_wa_config"}) {
        if (!command_table().contains(command)) GTEST_SKIP() << command << " is not in the table yet";
    }
    const HttpReply admin =
        invoke("create_first_admin", R"({"req":{"fullName":"Owner","email":"owner@club.test","password":"secret-1"}})");
    const Json answer = Json::parse(admin.body);
    ASSERT_TRUE(answer["ok"].get<bool>()) << admin.body;
    const std::string token = answer["value"]["token"].get<std::string>();

    // Each client saves the WhatsApp settings and reads them back: writes and reads of many
    // calls interleave, each taking the database in turn.
    constexpr int clients = 6;
    constexpr int rounds = 4;
    std::vector<std::string> failures(clients);
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
        threads.emplace_back([&, client] {
            for (int round = 0; round < rounds && failures[client].empty(); ++round) {
                // Phone-number ids are digits: "9", the client, the round.
                const std::string id = "9" + std::to_string(client) + std::to_string(round);
                const HttpReply saved = invoke("save_wa_config", R"({"token":")" + token + R"(","config":[")" + id +
                                                                     R"(","t","welcome","ar"]})");
                if (saved.body != R"({"ok":true,"value":null})") failures[client] = "save: " + saved.body;
                const HttpReply read = invoke("get_wa_config", R"({"token":")" + token + R"("})");
                const Json config = Json::parse(read.body, nullptr, false);
                if (!config.is_object() || config["ok"] != true || !config["value"].is_object() ||
                    !config["value"].value("phoneNumberId", std::string()).starts_with("9")) {
                    failures[client] = "read: " + read.body;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (const std::string& failure : failures) EXPECT_EQ(failure, "");
}

TEST_F(DevServerTest, FilesGoOutAsStoredToClientsThatTakeBrotli) {
    const assets::StoredAsset* page = assets::find_asset("/index.html");
    ASSERT_NE(page, nullptr);
    const std::string stored(reinterpret_cast<const char*>(page->data), page->stored_size);
    const std::optional<std::string> plain = assets::decompress(*page);
    ASSERT_TRUE(plain);

    const struct {
        const char* accept_encoding;  // nullptr: no header
        bool brotli;
    } cases[] = {
        {"gzip, deflate, br", true}, {"br", true},         {"BR;q=0.5", true},        {"*", true},
        {nullptr, false},            {"gzip, deflate", false}, {"br;q=0", false},     {"br; q=0.000, gzip", false},
        {"*, br;q=0", false},        {"*;q=0", false},     {"identity", false},
    };
    for (const auto& c : cases) {
        const std::string what = c.accept_encoding ? c.accept_encoding : "no Accept-Encoding";
        const std::string header = c.accept_encoding ? std::string("Accept-Encoding: ") + c.accept_encoding + "\r\n" : "";
        const HttpReply reply = http(port(), request_text("GET", "/", own_host() + header));
        EXPECT_EQ(reply.status, 200) << what;
        EXPECT_EQ(reply.content_type, "text/html; charset=utf-8") << what;
        EXPECT_EQ(reply.header("Cache-Control"), "no-store") << what;
        EXPECT_EQ(reply.header("Content-Encoding"), c.brotli ? "br" : "") << what;
        EXPECT_TRUE(reply.body == (c.brotli ? stored : *plain)) << what;
    }
}

}  // namespace
}  // namespace zarvo::testing
