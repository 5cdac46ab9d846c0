// Record ids and other random values from the operating system's random source.
#pragma once

#include <cstddef>
#include <string>

namespace zarvo {

// Fills the buffer from the OS cryptographic random source (getrandom).
void random_bytes(void* buffer, std::size_t size);

// A random version-4 UUID: 36 lower-case characters with hyphens.
std::string new_id();

// `count` random bytes written as lower-case hexadecimal.
std::string random_hex(std::size_t count);

}  // namespace zarvo
