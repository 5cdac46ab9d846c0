/*
 * Turns passwords into bcrypt texts and checks them against stored ones through crypt(). Both
 * directions refuse a zero byte and cut the password to the same length, so a password hashed here
 * matches later. The random salt and the cost travel inside the stored text, which is all a check
 * needs besides the password.
 */
#include "auth/passwords.hpp"

#include <crypt.h>
#include <openssl/crypto.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "system/ids.hpp"
#include "system/settings_store.hpp"
#include "system/text.hpp"

namespace zarvo {

namespace {

// The work doubles with each step: 12 means 4096 rounds. Stored hashes keep the cost they were
// made with, so after a change `unknown_account_hash` must be made anew for the timing to match.
constexpr unsigned long bcrypt_cost = 12;
// bcrypt reads at most 72 bytes of key; cutting longer passwords here gives the same
// hash and keeps them under the hasher's own length limit.
constexpr std::size_t bcrypt_key_bytes = 72;

std::mutex bcrypt_hook_lock;
std::function<void()> bcrypt_hook;

void run_bcrypt_hook() {
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(bcrypt_hook_lock);
        // Copied under the lock and run after it is released, so a hook may block or set another
        // hook without a deadlock.
        hook = bcrypt_hook;
    }
    if (hook) hook();
}

std::string hasher_error_text() {
    // Callers clear errno before the hasher runs; if it is still 0 after a failure, EINVAL stands
    // in, so the message never reads as success.
    const int code = errno;
    return std::strerror(code != 0 ? code : EINVAL);
}

}  // namespace

Result<std::string> hash_password(std::string_view password) {
    // crypt() reads a C string: a zero byte would silently cut the password short.
    if (password.find('\0') != std::string_view::npos) return fail("the password contains a zero byte");
    unsigned char salt_bytes[16];
    try {
        random_bytes(salt_bytes, sizeof salt_bytes);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    errno = 0;
    if (!crypt_gensalt_rn("$2b$", bcrypt_cost, reinterpret_cast<const char*>(salt_bytes), sizeof salt_bytes, setting,
                          sizeof setting)) {
        return fail(hasher_error_text());
    }
    const std::string phrase(password.substr(0, bcrypt_key_bytes));
    // The work area is large, hence the heap, and belongs to this call alone, so several threads
    // can hash at once.
    auto data = std::make_unique<crypt_data>();
    run_bcrypt_hook();
    errno = 0;
    const char* hashed = crypt_rn(phrase.c_str(), setting, data.get(), sizeof *data);
    if (!hashed || hashed[0] == '*') return fail(hasher_error_text());
    return std::string(hashed);
}

bool password_matches(std::string_view password, std::string_view stored_hash) {
    // Only bcrypt texts are accepted: any other method crypt() knows counts as unreadable.
    if (stored_hash.size() != 60 || stored_hash.substr(0, 2) != "$2") return false;
    if (password.find('\0') != std::string_view::npos) return false;
    const std::string phrase(password.substr(0, bcrypt_key_bytes));
    // The stored text doubles as the setting: its first 29 characters hold variant, cost and salt,
    // the other 31 the result.
    const std::string setting(stored_hash);
    auto data = std::make_unique<crypt_data>();
    run_bcrypt_hook();
    const char* hashed = crypt_rn(phrase.c_str(), setting.c_str(), data.get(), sizeof *data);
    if (!hashed || hashed[0] == '*') return false;
    const std::size_t length = std::strlen(hashed);
    // The comparison below reads this many bytes from both texts, so the lengths must agree first.
    if (length != stored_hash.size()) return false;
    return CRYPTO_memcmp(hashed, stored_hash.data(), length) == 0;
}

void set_bcrypt_hook(std::function<void()> hook) {
    std::lock_guard<std::mutex> lock(bcrypt_hook_lock);
    bcrypt_hook = std::move(hook);
}

// Counts characters, not bytes: five Arabic letters take ten bytes and are still too short.
bool password_long_enough(std::string_view password) { return utf8_length(password) >= min_password_length; }

std::string default_password(const Database& db) {
    auto stored = get_setting(db, "default_password");
    if (stored && !stored->empty()) return *stored;
    return "keplo947";
}

std::string password_too_short_text() {
    // The 6 is written out in both languages, so a change of `min_password_length` must be made
    // here too.
    return pick_text("كلمة المرور يجب ألا تقل عن 6 أحرف", "The password must be at least 6 characters");
}

}  // namespace zarvo
