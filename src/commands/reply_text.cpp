#include "commands/reply_text.hpp"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <ostream>
#include <vector>

namespace zarvo {

namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;
// No text comes near this; a size past it is a fault of the caller, refused before any sum overflows.
constexpr std::size_t largest_text = static_cast<std::size_t>(-1) / 4;

constexpr std::size_t round_up(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

struct Block {
    char* start = nullptr;
    std::size_t bytes = 0;
};

// A block that starts on a huge-page boundary and spans whole huge pages, so that the system
// can back all of it with huge pages; the spare space mapped for the alignment is given back
// at once.
Block map_block(std::size_t bytes) {
    const std::size_t length = round_up(bytes, huge_page);
    const std::size_t mapped = length + huge_page;
    void* region = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(region);
    const std::uintptr_t aligned = round_up(start, huge_page);
    if (aligned > start) munmap(region, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    char* block = reinterpret_cast<char*>(aligned);
    // Only a hint: where huge pages are off, the block works the same with ordinary pages.
    madvise(block, length, MADV_HUGEPAGE);
    return {block, length};
}

void unmap_block(Block block) noexcept { munmap(block.start, block.bytes); }

// A longer block holding what `old` held: the old pages are moved by the system to the start of
// a new mapping, without a copy; only the added part is new memory.
Block lengthen_block(Block old, std::size_t bytes) {
    const Block longer = map_block(bytes);
    void* moved = mremap(old.start, old.bytes, old.bytes, MREMAP_MAYMOVE | MREMAP_FIXED, longer.start);
    if (moved == MAP_FAILED) {
        std::memcpy(longer.start, old.start, old.bytes);
        unmap_block(old);
    }
    return longer;
}

// The blocks kept between calls, shared by every thread: a text is often let go on another
// thread than the one that wrote it (the desktop window's, after handing it to the page).
class BlockPool {
public:
    BlockPool() { kept_.reserve(most_kept); }

    // The smallest kept block of at least `bytes`, or none.
    Block take(std::size_t bytes) {
        std::lock_guard<std::mutex> guard(lock_);
        auto best = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->bytes >= bytes && (best == kept_.end() || it->bytes < best->bytes)) best = it;
        }
        if (best == kept_.end()) return {};
        const Block block = *best;
        kept_.erase(best);
        kept_bytes_ -= block.bytes;
        ++in_use_;
        return block;
    }

    // A block newly mapped for a text.
    void mapped() noexcept {
        std::lock_guard<std::mutex> guard(lock_);
        ++in_use_;
    }

    void give(Block block) noexcept {
        std::lock_guard<std::mutex> guard(lock_);
        if (in_use_ > 0) --in_use_;
        if (block.bytes > reply_pool_block_limit) {
            unmap_block(block);
        } else {
            // The least recently given back go first.
            drop_oldest_until(reply_pool_limit - block.bytes, most_kept - 1);
            kept_.push_back(block);  // within the capacity reserved at the start: never allocates
            kept_bytes_ += block.bytes;
        }
        // No big reply is being written or sent any more: the desk has its answers, and what the
        // pool holds is memory the club's computer counts against the program until the next
        // big read. A modest amount stays for the next report.
        if (in_use_ == 0) drop_oldest_until(reply_pool_idle_limit, most_kept);
    }

    ReplyPoolFigures figures() {
        std::lock_guard<std::mutex> guard(lock_);
        return {kept_.size(), kept_bytes_};
    }

    void trim() noexcept {
        std::lock_guard<std::mutex> guard(lock_);
        for (const Block& block : kept_) unmap_block(block);
        kept_.clear();
        kept_bytes_ = 0;
    }

private:
    // Mapped blocks span at least one huge page, so the limit holds no more than this many.
    static constexpr std::size_t most_kept = reply_pool_limit / huge_page;

    // Call with the lock held.
    void drop_oldest_until(std::size_t bytes, std::size_t blocks) noexcept {
        while (!kept_.empty() && (kept_bytes_ > bytes || kept_.size() > blocks)) {
            unmap_block(kept_.front());
            kept_bytes_ -= kept_.front().bytes;
            kept_.erase(kept_.begin());
        }
    }

    std::mutex lock_;
    std::vector<Block> kept_;  // oldest first
    std::size_t kept_bytes_ = 0;
    std::size_t in_use_ = 0;  // mapped blocks held by texts
};

// Never destroyed: a text may still be let go while the program's statics are torn down.
BlockPool& pool() {
    static BlockPool* const blocks = new BlockPool;
    return *blocks;
}

// Gives a block back: a mapped one to the pool, a small one to the heap.
void let_go(Block block) noexcept {
    if (!block.start) return;
    if (block.bytes >= reply_mapping_threshold) {
        pool().give(block);
    } else {
        std::free(block.start);
    }
}

}  // namespace

ReplyPoolFigures reply_pool_figures() { return pool().figures(); }

void trim_reply_pool() noexcept {
    pool().trim();
    malloc_trim(0);
}

ReplyText::ReplyText(std::string_view text) {
    reserve(text.size());
    append(text);
}

ReplyText& ReplyText::operator=(const ReplyText& other) {
    if (this != &other) {
        ReplyText copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ReplyText& ReplyText::operator=(ReplyText&& other) noexcept {
    if (this != &other) {
        release();
        take(other);
    }
    return *this;
}

std::ostream& operator<<(std::ostream& out, const ReplyText& text) { return out.write(text.data(), text.size()); }

void ReplyText::take(ReplyText& other) noexcept {
    block_ = other.block_;
    end_ = other.end_;
    text_ = other.text_;
    size_ = other.size_;
    room_before_ = other.room_before_;
    other.block_ = other.end_ = other.text_ = nullptr;
    other.size_ = 0;
}

void ReplyText::release() noexcept {
    let_go({block_, static_cast<std::size_t>(end_ - block_)});
    block_ = end_ = text_ = nullptr;
    size_ = 0;
}

// A text keeps its place in its block (the room before it included) while the block is
// lengthened; it takes the room asked for when it moves into a mapped block from the heap or
// from another block.
void ReplyText::grow(std::size_t needed, bool doubling) {
    if (needed > largest_text || room_before_ > largest_text) throw std::bad_alloc();
    const std::size_t front = text_ ? static_cast<std::size_t>(text_ - block_) : head_room;
    const std::size_t held = static_cast<std::size_t>(end_ - block_);
    // Never less than the text: after a frame it may run into the room kept after its capacity.
    const std::size_t wanted = std::max({needed, size_ + 1, doubling ? 2 * capacity() : 0, std::size_t{64}});
    const auto adopt = [&](char* start, std::size_t length, std::size_t new_front) {
        block_ = start;
        end_ = start + length;
        text_ = start + new_front;
        text_[size_] = '\0';
    };

    if (front + wanted + tail_room < reply_mapping_threshold) {
        // Still small, so the block is on the heap (or there is none yet).
        const std::size_t bytes = front + wanted + tail_room;
        void* larger = std::realloc(block_, bytes);
        if (!larger) throw std::bad_alloc();
        adopt(static_cast<char*>(larger), bytes, front);
        return;
    }
    const Block old{block_, held};
    const std::size_t moved_front = std::max(front, room_before_);
    if (const Block kept = pool().take(moved_front + wanted + tail_room); kept.start) {
        if (text_) std::memcpy(kept.start + moved_front, text_, size_);
        let_go(old);
        adopt(kept.start, kept.bytes, moved_front);
        return;
    }
    if (held >= reply_mapping_threshold) {
        const Block longer = lengthen_block(old, front + wanted + tail_room);
        adopt(longer.start, longer.bytes, front);
        return;
    }
    const Block mapped = map_block(moved_front + wanted + tail_room);
    pool().mapped();
    if (text_) std::memcpy(mapped.start + moved_front, text_, size_);
    std::free(block_);
    adopt(mapped.start, mapped.bytes, moved_front);
}

void ReplyText::frame(std::string_view head, std::string_view tail) {
    if (text_ && head.size() <= static_cast<std::size_t>(text_ - block_) &&
        tail.size() < static_cast<std::size_t>(end_ - text_) - size_) {
        // The bytes of an empty head or tail may be no pointer at all: nothing is copied from them.
        if (!head.empty()) {
            text_ -= head.size();
            std::memcpy(text_, head.data(), head.size());
            size_ += head.size();
        }
        if (!tail.empty()) {
            std::memcpy(text_ + size_, tail.data(), tail.size());
            size_ += tail.size();
        }
        text_[size_] = '\0';
        return;
    }
    ReplyText framed;
    framed.reserve(head.size() + size_ + tail.size());
    framed.append(head).append(*this).append(tail);
    *this = std::move(framed);
}

}  // namespace zarvo
