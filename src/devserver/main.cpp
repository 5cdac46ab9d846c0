// zarvo-devserver [--port N] [--wa-base-url URL]: the back end on 127.0.0.1 for tests and
// for the interface in a browser. Never part of the desktop program.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app_configuration.hpp"
#include "devserver/dev_server.hpp"
#include "messaging/wa_send.hpp"
#include "shell/fatal.hpp"
#include "system/external_links.hpp"
#include "system/database_lock.hpp"
#include "system/startup.hpp"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: zarvo-devserver [--port N] [--wa-base-url URL]\n"
                 "  --port N          N from 0 to 65535; 0 picks a free port\n"
                 "  --wa-base-url URL send WhatsApp Cloud API requests to a stand-in of the service at\n"
                 "                    http://127.0.0.1:<port> or http://localhost:<port>\n");
    return 2;
}

// The development server launches nothing: a link the page asks to open is printed.
zarvo::Result<void> print_link(const std::string& link) {
    std::printf("open_external: %s\n", link.c_str());
    std::fflush(stdout);
    return zarvo::done;
}

bool parse_port(std::string_view text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 65535) return false;
    port = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    zarvo::devserver::hold_stop_signals();
    int port = 8080;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--port" && i + 1 < argc) {
            if (!parse_port(argv[++i], port)) return usage();
        } else if (argument == "--wa-base-url" && i + 1 < argc) {
            // Browser tests answer for the Cloud API on this machine; nothing else is accepted.
            if (!zarvo::set_wa_base_url(argv[++i])) return usage();
        } else {
            return usage();
        }
    }

    zarvo::set_link_launcher(print_link);
    const std::string_view product = zarvo::app_configuration.product_name;
    const std::filesystem::path database = zarvo::choose_database_path();
    if (const auto failure = zarvo::check_club_file(database)) zarvo::fatal_setup_failure(*failure, product);
    // The same lock as the desktop program's: the two never write one file at once.
    const zarvo::DatabaseLock lock = zarvo::hold_database_lock(database);
    if (lock.outcome != zarvo::DatabaseLock::Outcome::held) {
        std::fprintf(stderr, "zarvo-devserver: %s\n%s\n", zarvo::lock_refusal_line(lock, database).c_str(),
                     zarvo::lock_refusal_text(lock, product).c_str());
        return 1;
    }
    auto state = zarvo::setup_app(database);
    if (!state) {
        zarvo::fatal_setup_failure({zarvo::StartFailure::Kind::not_opened, database, state.error()}, product);
    }

    const std::string failure = zarvo::devserver::serve(**state, port);
    // Closed whole either way: the log read into the file and removed.
    zarvo::close_app_state(**state);
    if (failure.empty()) return 0;
    std::fprintf(stderr, "zarvo-devserver: %s\n", failure.c_str());
    return 1;
}
