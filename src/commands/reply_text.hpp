// The text of a reply on its way to the page.
//
// A year's cash report is some 34 MB of JSON, the member list with photos a gigabyte, and
// both are asked for again and again. Memory freshly given by the system costs a page fault
// and a cleared page for every 4 KB the first time it is written: for a big reply that took a
// quarter to a third of the call. So a reply is written once, into memory that is kept between
// calls:
//
// - texts from 1 MB on live in blocks mapped from the system that go back to a pool shared by
//   every thread when their text is gone, already written through, and the next big text
//   takes one from there; the pool keeps a bounded number of bytes, less once no big text is
//   alive, and a block too big to keep (the member list with every photo) goes back to the
//   system at once;
// - a text growing into a bigger block takes a kept one or, failing that, has its own mapping
//   moved and lengthened by the system without a copy;
// - a few bytes are kept free before and after the text, so that the envelope the page
//   receives ({"ok":true,"value": … }) is put around it in place rather than by a copy.
//
// Small texts live on the ordinary heap. The text always ends in a NUL, as a C string does.
#pragma once

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>

namespace zarvo {

class ReplyText {
public:
    ReplyText() noexcept = default;
    ReplyText(const char* text) : ReplyText(std::string_view(text)) {}
    explicit ReplyText(std::string_view text);
    ReplyText(const char* text, std::size_t count) : ReplyText(std::string_view(text, count)) {}
    ReplyText(const ReplyText& other) : ReplyText(std::string_view(other)) {}
    ReplyText(ReplyText&& other) noexcept { take(other); }
    ReplyText& operator=(const ReplyText& other);
    ReplyText& operator=(ReplyText&& other) noexcept;
    ~ReplyText() { release(); }

    const char* data() const noexcept { return text_ ? text_ : ""; }
    const char* c_str() const noexcept { return data(); }
    std::size_t size() const noexcept { return size_; }
    std::size_t length() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Bytes the text may hold before it must move to a bigger block. A frame's tail may go past it
    // into the room kept after it.
    std::size_t capacity() const noexcept { return text_ ? static_cast<std::size_t>(end_ - text_) - tail_room : 0; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size_; }
    char operator[](std::size_t index) const noexcept { return text_[index]; }
    char back() const noexcept { return text_[size_ - 1]; }
    operator std::string_view() const noexcept { return {data(), size_}; }

    // Room for `bytes` in all, and no more: a text whose final length is known grows once.
    void reserve(std::size_t bytes) {
        if (bytes > capacity()) grow(bytes, false);
    }
    void clear() noexcept {
        size_ = 0;
        if (text_) text_[0] = '\0';
    }

    void push_back(char c) {
        if (size_ >= capacity()) grow(size_ + 1);
        text_[size_++] = c;
        text_[size_] = '\0';
    }
    ReplyText& append(const char* bytes, std::size_t count) {
        if (count == 0) return *this;  // an empty view may have no bytes at all to copy from
        if (size_ + count > capacity()) grow(size_ + count);
        std::memcpy(text_ + size_, bytes, count);
        size_ += count;
        text_[size_] = '\0';
        return *this;
    }
    ReplyText& append(std::string_view text) { return append(text.data(), text.size()); }
    ReplyText& operator+=(char c) {
        push_back(c);
        return *this;
    }
    ReplyText& operator+=(const char* text) { return append(std::string_view(text)); }
    ReplyText& operator+=(std::string_view text) { return append(text); }

    // Asks that the text keep this much room before it once it is big enough to be mapped, for a
    // head written when the text is complete (a report's figures before its list of payments).
    void keep_room_before(std::size_t bytes) noexcept { room_before_ = bytes; }

    // Puts `head` before the text and `tail` after it: in the room kept on either side when they
    // fit (the page's envelope always does), else by writing the text anew.
    void frame(std::string_view head, std::string_view tail);

    friend bool operator==(const ReplyText& a, std::string_view b) noexcept { return std::string_view(a) == b; }
    friend std::ostream& operator<<(std::ostream& out, const ReplyText& text);

private:
    // Free bytes kept before the text, and after its capacity for a frame's tail and the NUL.
    static constexpr std::size_t head_room = 32;
    static constexpr std::size_t tail_room = 8;

    // To `needed` bytes at least; when `doubling`, to twice the capacity, so that appends grow it seldom.
    void grow(std::size_t needed, bool doubling = true);
    void take(ReplyText& other) noexcept;
    void release() noexcept;

    char* block_ = nullptr;  // the start of the memory held
    char* end_ = nullptr;    // one past its end
    char* text_ = nullptr;   // the first byte of the text, inside the block
    std::size_t size_ = 0;
    std::size_t room_before_ = head_room;  // in a mapped block
};

inline ReplyText reply_text(std::string_view text) { return ReplyText(text); }

// ---- The memory behind big texts ----

// Blocks from this size on are mapped from the system and kept in the pool.
inline constexpr std::size_t reply_mapping_threshold = std::size_t{1} << 20;
// The pool keeps at most this many bytes of blocks between calls, the least recently used
// going back to the system first, and never a block bigger than the second figure.
inline constexpr std::size_t reply_pool_limit = std::size_t{160} << 20;
inline constexpr std::size_t reply_pool_block_limit = std::size_t{80} << 20;
// Once no mapped text is alive (no big reply being written or sent), the pool keeps at most this
// much: enough for a year's cash report to be read again without new memory.
inline constexpr std::size_t reply_pool_idle_limit = std::size_t{48} << 20;

// What the pool holds now, for tests and the benchmark.
struct ReplyPoolFigures {
    std::size_t blocks = 0;
    std::size_t bytes = 0;
};
ReplyPoolFigures reply_pool_figures();

// Gives every kept block back to the system, and the heap's free memory with them: the rows and
// texts of the last reports, which the allocator keeps for reuse (see startup.cpp) until asked.
void trim_reply_pool() noexcept;

}  // namespace zarvo
