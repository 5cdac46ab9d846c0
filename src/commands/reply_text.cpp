#include "commands/reply_text.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace zarvo {

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

constexpr std::size_t round_up(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

// The block starts on a huge-page boundary and spans whole huge pages, so that the system can
// back all of it with huge pages; the spare space mapped for the alignment is given back at once.
void* map_reply_block(std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(-1) / 2 - huge_page) throw std::bad_alloc();
    const std::size_t length = round_up(bytes, huge_page);
    const std::size_t mapped = length + huge_page;
    void* region = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t aligned = round_up(start, huge_page);
    if (aligned > start) munmap(region, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    void* block = reinterpret_cast<void*>(aligned);
    // Only a hint: where huge pages are off, the block works the same with ordinary pages.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void unmap_reply_block(void* block, std::size_t bytes) noexcept { munmap(block, round_up(bytes, huge_page)); }

}  // namespace zarvo
