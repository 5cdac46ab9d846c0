// The text of a reply on its way to the page.
//
// The member list carries every member's photo, a hundred megabytes of JSON at a big club,
// and it is written anew every minute. Memory freshly given by the system costs a fault per
// 4 KB page the first time it is written, which at that size costs more than the database
// read itself; so a big reply is written into memory asked of the system directly, in huge
// pages where the system offers them (one fault per 2 MB), and handed back whole when the
// reply is gone. Small replies use the ordinary heap.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

namespace zarvo {

// Blocks from this size on are mapped directly.
inline constexpr std::size_t reply_mapping_threshold = std::size_t{1} << 20;

void* map_reply_block(std::size_t bytes);
void unmap_reply_block(void* block, std::size_t bytes) noexcept;

template <class T>
struct ReplyAllocator {
    using value_type = T;

    ReplyAllocator() = default;
    template <class U>
    ReplyAllocator(const ReplyAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= reply_mapping_threshold) return static_cast<T*>(map_reply_block(bytes));
        return static_cast<T*>(::operator new(bytes));
    }

    void deallocate(T* block, std::size_t count) noexcept {
        const std::size_t bytes = count * sizeof(T);
        if (bytes >= reply_mapping_threshold) {
            unmap_reply_block(block, bytes);
        } else {
            ::operator delete(block, bytes);
        }
    }

    template <class U>
    bool operator==(const ReplyAllocator<U>&) const noexcept {
        return true;
    }
};

using ReplyText = std::basic_string<char, std::char_traits<char>, ReplyAllocator<char>>;

inline ReplyText reply_text(std::string_view text) { return ReplyText(text.data(), text.size()); }

}  // namespace zarvo
