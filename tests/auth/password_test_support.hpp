// Staff accounts whose passwords check in a millisecond, and a look at what the rest of the
// system can do while a password is being checked.
#pragma once

#include <crypt.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "auth/passwords.hpp"
#include "db/database.hpp"
#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"

namespace zarvo::testing {

// A bcrypt hash of the lowest cost: what is tested here does not depend on the cost, and
// the suites run under the sanitizers on busy machines.
inline std::string quick_hash(const std::string& password) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2b$", 4, nullptr, 0, setting, sizeof setting)) throw std::runtime_error("no salt");
    crypt_data data{};
    const char* hashed = crypt_rn(password.c_str(), setting, &data, sizeof data);
    if (!hashed || hashed[0] == '*') throw std::runtime_error("hashing failed");
    return hashed;
}

struct QuickAccount {
    std::string token;
    std::string user_id;
    std::string email;
};

// A staff member holding no keys whose password is `password`, hashed at the lowest cost.
inline QuickAccount quick_account(TestApp& app, const std::string& admin_token, const std::string& password) {
    QuickAccount account;
    account.token = sign_in_with_keys(app, admin_token, {});
    account.user_id = user_id_of(app, account.token);
    std::lock_guard<std::mutex> lock(app.state().db_lock);
    app.db().execute("UPDATE users SET password_hash = ?1 WHERE id = ?2", quick_hash(password), account.user_id);
    Statement email = app.db().prepare("SELECT email FROM users WHERE id = ?1");
    email.bind_all(account.user_id);
    email.expect_row();
    account.email = email.text(0);
    return account;
}

// While installed, every bcrypt hash or check first runs `meanwhile` on another thread, and
// only if that thread can take the database lock at once: bcrypt run under the lock shows up
// as a blocked desk instead of a test that hangs.
class WhileBcryptRuns {
public:
    WhileBcryptRuns(TestApp& app, std::function<void()> meanwhile = [] {}) {
        set_bcrypt_hook([&app, meanwhile = std::move(meanwhile), this] {
            ++runs;
            std::thread desk([&] {
                std::unique_lock<std::mutex> lock(app.state().db_lock, std::try_to_lock);
                if (!lock) {
                    ++blocked_desks;
                    return;
                }
                lock.unlock();
                meanwhile();
            });
            desk.join();
        });
    }
    ~WhileBcryptRuns() { set_bcrypt_hook(nullptr); }
    WhileBcryptRuns(const WhileBcryptRuns&) = delete;
    WhileBcryptRuns& operator=(const WhileBcryptRuns&) = delete;

    std::atomic<int> runs{0};
    std::atomic<int> blocked_desks{0};
};

}  // namespace zarvo::testing
