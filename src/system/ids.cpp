/*
 * Draws bytes from the kernel and writes them as lower-case hexadecimal, either plain or in the
 * UUID layout. A failing random source throws out of every function here, so no caller receives a
 * weak or partial value.
 */
#include "system/ids.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace zarvo {

void random_bytes(void* buffer, std::size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t got = getrandom(out, size, 0);
        // A signal may interrupt the call before any byte arrives, which is simply tried again. A
        // short read is no error either: the loop asks for the rest.
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("the system's random source failed");
        }
        out += got;
        size -= static_cast<std::size_t>(got);
    }
}

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void append_hex(std::string& out, unsigned char byte) {
    // The high half comes first: 0xA7 becomes "a7".
    out += hex_digits[byte >> 4];
    out += hex_digits[byte & 0x0F];
}

}  // namespace

std::string new_id() {
    unsigned char bytes[16];
    random_bytes(bytes, sizeof bytes);
    // The high half of byte 6 is the version, so 0xFF becomes 0x4F; the top two bits of byte 8 are
    // the variant, so 0xFF there becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string id;
    id.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) id += '-';
        append_hex(id, bytes[i]);
    }
    return id;
}

std::string random_hex(std::size_t count) {
    std::string out;
    out.reserve(count * 2);
    unsigned char byte;
    for (std::size_t i = 0; i < count; ++i) {
        random_bytes(&byte, 1);
        append_hex(out, byte);
    }
    return out;
}

}  // namespace zarvo
