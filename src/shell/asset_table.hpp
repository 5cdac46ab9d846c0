// The embedded front-end as the build tool lays it out (generated asset_table.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zarvo::assets {

// One front-end file: its key ("/index.html"), its Brotli stream in the program's
// constant data, and the size of the file it decodes to.
struct StoredAsset {
    const char* key;
    const unsigned char* data;
    std::size_t stored_size;
    std::size_t size;
};

namespace generated {
extern const StoredAsset entries[];
extern const std::size_t entry_count;
// Slot i holds the index of the only entry whose key hashes to i, or -1.
extern const std::int32_t slots[];
extern const std::size_t slot_count;
extern const std::uint64_t hash_seed;
}  // namespace generated

}  // namespace zarvo::assets
