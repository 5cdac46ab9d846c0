// The key hash of the embedded asset table. The build tool searches a seed for which
// every key lands in its own slot; the program uses the same function to find a key
// with one hash and one comparison.
#pragma once

#include <cstdint>
#include <string_view>

namespace zarvo::assets {

constexpr std::uint64_t asset_key_hash(std::string_view key, std::uint64_t seed) {
    std::uint64_t hash = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
    for (const char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    // FNV alone spreads short keys poorly over the low bits the slot index uses.
    hash ^= hash >> 29;
    hash *= 0xbf58476d1ce4e5b9ULL;
    hash ^= hash >> 32;
    return hash;
}

}  // namespace zarvo::assets
