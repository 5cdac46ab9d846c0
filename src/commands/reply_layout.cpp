/*
 * Finds the long lists of an envelope in one pass over its bytes and writes the head that goes
 * with them. lay_out_reply gets the lists from find_long_lists, which walks the envelope with one
 * Scanner and lends it to read_list at each list that may be cut. Positions are byte offsets into
 * the envelope, so a layout is of use only beside that same text. A failed read at any depth comes
 * back as nullopt and ends as an empty layout.
 */
#include "commands/reply_layout.hpp"

#include <cstring>
#include <optional>

namespace zarvo {

namespace {

// Half-open: `end` is one past the last byte, so the length is end - begin.
struct Span {
    std::size_t begin;
    std::size_t end;
};

// Steps over JSON values without making anything of them.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::size_t at() const { return at_; }
    void move_to(std::size_t at) { at_ = at; }

    void skip_space() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
            ++at_;
        }
    }

    // On a mismatch nothing but white space is consumed, so a caller can try ',' and then a
    // closing bracket.
    bool take(char wanted) {
        skip_space();
        if (at_ >= text_.size() || text_[at_] != wanted) return false;
        ++at_;
        return true;
    }

    // The '\0' given at the end matches no bracket, so callers go on to value(), which fails
    // there.
    char peek() {
        skip_space();
        return at_ < text_.size() ? text_[at_] : '\0';
    }

    std::optional<Span> string() {
        skip_space();
        const std::size_t begin = at_;
        if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
        ++at_;
        for (;;) {
            const char* from = text_.data() + at_;
            const std::size_t left = text_.size() - at_;
            const void* quote = std::memchr(from, '"', left);
            if (!quote) return std::nullopt;
            const std::size_t quote_at = static_cast<const char*>(quote) - text_.data();
            // A quote behind an odd run of backslashes is part of the string.
            std::size_t slashes = 0;
            while (quote_at - slashes > at_ && text_[quote_at - slashes - 1] == '\\') ++slashes;
            // Moves past the quote either way. In "a\"b" the first inner quote has one backslash
            // before it, so the search resumes behind it; the next has none and closes the string.
            at_ = quote_at + 1;
            if (slashes % 2 == 0) return Span{begin, at_};
        }
    }

    // Any value; its bytes.
    std::optional<Span> value() {
        skip_space();
        if (at_ >= text_.size()) return std::nullopt;
        const std::size_t begin = at_;
        const char first = text_[at_];
        if (first == '"') return string();
        if (first == '{' || first == '[') {
            const char close = first == '{' ? '}' : ']';
            ++at_;
            // Empty containers end here because the loop needs an entry after the bracket and
            // after each comma; [1,] is therefore refused.
            if (take(close)) return Span{begin, at_};
            for (;;) {
                if (first == '{' && !(string() && take(':'))) return std::nullopt;
                if (!value()) return std::nullopt;
                if (take(',')) continue;
                if (take(close)) return Span{begin, at_};
                return std::nullopt;
            }
        }
        // A number, true, false or null.
        while (at_ < text_.size() && std::strchr(",]} \n\r\t", text_[at_]) == nullptr) ++at_;
        if (at_ == begin) return std::nullopt;
        return Span{begin, at_};
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

struct LongList {
    std::optional<Span> key;  // the key's JSON text, none for the reply itself
    Span whole;               // the list with its brackets
    std::vector<Span> slices;
};

// The list at the scanner, cut into slices of `rows` rows; none when it has no more rows than that.
std::optional<LongList> read_list(Scanner& scan, std::size_t rows) {
    // Callers peek first, which skips white space, so this is the bracket itself and `whole`
    // starts exactly on it.
    const std::size_t begin = scan.at();
    if (!scan.take('[')) return std::nullopt;
    LongList list{std::nullopt, {begin, begin}, {}};
    std::size_t count = 0;
    std::size_t slice_begin = 0;
    if (!scan.take(']')) {
        for (;;) {
            const auto row = scan.value();
            if (!row) return std::nullopt;
            // With 3 rows a slice and 7 rows, rows 0-2 and 3-5 fill a slice each, and the leftover
            // row 6 is added at the closing bracket. The commas between slices belong to none.
            if (count % rows == 0) slice_begin = row->begin;
            ++count;
            if (count % rows == 0) list.slices.push_back({slice_begin, row->end});
            if (scan.take(',')) continue;
            if (!scan.take(']')) return std::nullopt;
            if (count % rows != 0) list.slices.push_back({slice_begin, row->end});
            break;
        }
    }
    list.whole.end = scan.at();
    // A list of exactly `rows` rows has one full slice by now; dropping it tells the caller to
    // leave the list in the envelope.
    if (count <= rows) list.slices.clear();
    return list;
}

// The long lists of {"ok":true,"value":…}, in the order they stand; none when it is read otherwise.
std::optional<std::vector<LongList>> find_long_lists(std::string_view envelope, std::size_t rows) {
    Scanner scan(envelope);
    std::vector<LongList> lists;
    if (!scan.take('{')) return std::nullopt;
    if (scan.take('}')) return lists;
    for (;;) {
        const auto key = scan.string();
        if (!key || !scan.take(':')) return std::nullopt;
        const bool is_value = envelope.substr(key->begin, key->end - key->begin) == "\"value\"";
        const char first = scan.peek();
        if (is_value && first == '[') {
            auto list = read_list(scan, rows);
            if (!list) return std::nullopt;
            if (!list->slices.empty()) lists.push_back(std::move(*list));
        } else if (is_value && first == '{') {
            scan.take('{');
            if (!scan.take('}')) {
                for (;;) {
                    const auto field = scan.string();
                    if (!field || !scan.take(':')) return std::nullopt;
                    // Lists nested deeper than this are stepped over by value() and stay in the
                    // envelope.
                    if (scan.peek() == '[') {
                        auto list = read_list(scan, rows);
                        if (!list) return std::nullopt;
                        list->key = field;
                        if (!list->slices.empty()) lists.push_back(std::move(*list));
                    } else if (!scan.value()) {
                        return std::nullopt;
                    }
                    if (scan.take(',')) continue;
                    if (scan.take('}')) break;
                    return std::nullopt;
                }
            }
        } else if (!scan.value()) {
            return std::nullopt;
        }
        if (scan.take(',')) continue;
        if (scan.take('}')) break;
        return std::nullopt;
    }
    scan.skip_space();
    if (scan.at() != envelope.size()) return std::nullopt;
    return lists;
}

}  // namespace

ReplyLayout lay_out_reply(std::string_view envelope, std::size_t rows_per_slice) {
    ReplyLayout layout;
    // read_list takes remainders by the row count, so zero becomes one.
    auto lists = find_long_lists(envelope, rows_per_slice == 0 ? 1 : rows_per_slice);
    // Nothing to slice: the envelope is its own head, and is not copied into one.
    if (!lists || lists->empty()) return layout;
    std::string keys = "[";
    std::string slice_lists = "[";
    for (std::size_t index = 0; index < lists->size(); ++index) {
        const LongList& list = (*lists)[index];
        if (index > 0) keys += ',';
        // The key is copied with its quotes and escapes, so it is already valid JSON.
        keys += list.key ? envelope.substr(list.key->begin, list.key->end - list.key->begin) : std::string_view("null");
        for (const Span& slice : list.slices) {
            // Tested before the push below, so no slices means no number written yet. Lists of 3
            // and 2 slices give 0,0,0,1,1.
            if (!layout.slices.empty()) slice_lists += ',';
            slice_lists += std::to_string(index);
            layout.slices.push_back({index, slice.begin, slice.end});
        }
    }
    layout.head = "{\"keys\":" + keys + "],\"lists\":" + slice_lists + "],\"envelope\":";
    // The lists stand in ascending order without overlap, so one pass copies the bytes between
    // them. At two rows a slice, {"ok":true,"value":[1,2,3]} has its list at bytes 19 to 26 and
    // slices at 20 to 23 and 24 to 25; the copy reads {"ok":true,"value":[]}.
    std::size_t copied = 0;
    for (const LongList& list : *lists) {
        layout.head.append(envelope.substr(copied, list.whole.begin - copied));
        layout.head += "[]";
        copied = list.whole.end;
    }
    layout.head.append(envelope.substr(copied));
    layout.head += '}';
    return layout;
}

}  // namespace zarvo
