// One pass over a program document's text that checks it is JSON and counts exercises as it
// goes. A list of programs reads up to 500 documents of up to 400 KB: building a tree of each
// would allocate a node per value to learn a handful of numbers.
#include "training/program_data.hpp"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "system/text.hpp"

namespace zarvo {
namespace {

// The containers the counts depend on; every other one is only checked and passed over.
enum class Role : unsigned char { Other, Top, Days, Day, Exercises };

// Where the next value lands, from its container and the key before it.
enum class Slot : unsigned char { Document, DaysValue, DayEntry, ExercisesValue, Exercise, Other };

struct Frame {
    bool is_object;
    Role role;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The power of ten of a number's first significant digit ("0.05e3" gives 1); only its sign is
// used, to tell a number too large for a double from one too small.
std::int64_t leading_power_of_ten(std::string_view number) {
    constexpr std::int64_t bound = 1'000'000'000;
    std::size_t i = (!number.empty() && number[0] == '-') ? 1 : 0;
    std::int64_t digits = 0;
    std::int64_t whole_digits = -1;
    std::int64_t first_significant = -1;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        if (number[i] == '.') {
            whole_digits = digits;
            continue;
        }
        if (first_significant < 0 && number[i] != '0') first_significant = digits;
        if (digits < bound) ++digits;
    }
    if (whole_digits < 0) whole_digits = digits;
    if (first_significant < 0) return -1;  // zero
    std::int64_t exponent = 0;
    bool negative = false;
    if (i < number.size()) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
        for (; i < number.size(); ++i) {
            if (exponent < bound) exponent = exponent * 10 + (number[i] - '0');
        }
    }
    return (whole_digits - 1 - first_significant) + (negative ? -exponent : exponent);
}

// A number the parser of the calls would read: one that does not overflow a double. One too
// small for a double reads as 0 and passes.
bool fits_double(std::string_view number) {
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc()) return end == number.data() + number.size() && std::isfinite(value);
    if (error != std::errc::result_out_of_range) return false;
    return leading_power_of_ten(number) < 0;
}

class ProgramScanner {
public:
    explicit ProgramScanner(std::string_view text) : text_(text) {}

    // True when the whole text is one JSON value; the counts are then complete.
    bool scan();

    bool has_days() const { return has_days_; }
    std::vector<std::int64_t> take_counts() { return std::move(counts_); }

private:
    Slot next_slot() const;
    bool start_value(Slot slot);
    bool read_key();
    bool scan_string(std::string* decoded);
    bool scan_escape(std::string* decoded);
    int read_hex4();
    bool scan_number();
    // Steps over a run of digits; false when there is none.
    bool skip_digits();
    bool scan_word(std::string_view word);
    void skip_space();
    bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::vector<Frame> stack_;  // nesting is followed here, not on the call stack: depth is the writer's choice
    std::string key_;
    bool key_matches_ = false;  // the key just read is the one its object's role looks for
    bool has_days_ = false;
    std::vector<std::int64_t> counts_;
};

bool ProgramScanner::scan() {
    bool value_expected = true;
    while (true) {
        skip_space();
        if (value_expected) {
            const std::size_t depth = stack_.size();
            if (!start_value(next_slot())) return false;
            value_expected = false;
            if (stack_.size() > depth) {
                // A container just opened: it closes at once, or its first entry follows.
                skip_space();
                if (at(stack_.back().is_object ? '}' : ']')) {
                    ++pos_;
                    stack_.pop_back();
                    continue;
                }
                if (stack_.back().is_object && !read_key()) return false;
                value_expected = true;
            }
            continue;
        }
        if (stack_.empty()) return pos_ == text_.size();
        if (pos_ >= text_.size()) return false;
        const bool in_object = stack_.back().is_object;
        const char c = text_[pos_++];
        if (c == ',') {
            skip_space();
            if (in_object && !read_key()) return false;
            value_expected = true;
        } else if (c == (in_object ? '}' : ']')) {
            stack_.pop_back();
        } else {
            return false;
        }
    }
}

Slot ProgramScanner::next_slot() const {
    if (stack_.empty()) return Slot::Document;
    switch (stack_.back().role) {
        case Role::Top: return key_matches_ ? Slot::DaysValue : Slot::Other;
        case Role::Days: return Slot::DayEntry;
        case Role::Day: return key_matches_ ? Slot::ExercisesValue : Slot::Other;
        case Role::Exercises: return Slot::Exercise;
        case Role::Other: break;
    }
    return Slot::Other;
}

bool ProgramScanner::start_value(Slot slot) {
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_];
    // A key given twice counts by its last value, as a parser that keeps the last one reads it.
    switch (slot) {
        case Slot::DaysValue:
            counts_.clear();
            has_days_ = c == '[';
            break;
        case Slot::DayEntry: counts_.push_back(0); break;
        case Slot::ExercisesValue: counts_.back() = 0; break;
        case Slot::Exercise: ++counts_.back(); break;
        case Slot::Document:
        case Slot::Other: break;
    }
    switch (c) {
        case '{':
            ++pos_;
            stack_.push_back(Frame{true, slot == Slot::Document   ? Role::Top
                                         : slot == Slot::DayEntry ? Role::Day
                                                                  : Role::Other});
            return true;
        case '[':
            ++pos_;
            stack_.push_back(Frame{false, slot == Slot::DaysValue        ? Role::Days
                                          : slot == Slot::ExercisesValue ? Role::Exercises
                                                                         : Role::Other});
            return true;
        case '"': return scan_string(nullptr);
        case 't': return scan_word("true");
        case 'f': return scan_word("false");
        case 'n': return scan_word("null");
        default: return scan_number();
    }
}

bool ProgramScanner::read_key() {
    if (!at('"')) return false;
    const Role role = stack_.back().role;
    if (role == Role::Top || role == Role::Day) {
        // Decoded, so that an escaped spelling such as "d\u0061ys" is the same key.
        key_.clear();
        if (!scan_string(&key_)) return false;
        key_matches_ = key_ == (role == Role::Top ? "days" : "exercises");
    } else {
        if (!scan_string(nullptr)) return false;
        key_matches_ = false;
    }
    skip_space();
    if (!at(':')) return false;
    ++pos_;
    return true;
}

// `decoded` receives the text for comparison with the keys sought, which are ASCII: any other
// character is kept as one byte that matches none of them.
bool ProgramScanner::scan_string(std::string* decoded) {
    ++pos_;
    while (pos_ < text_.size()) {
        const auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            return true;
        }
        if (c == '\\') {
            if (!scan_escape(decoded)) return false;
        } else if (c < 0x20) {
            return false;
        } else if (c < 0x80) {
            if (decoded) decoded->push_back(static_cast<char>(c));
            ++pos_;
        } else {
            const std::size_t length = utf8_sequence_length(text_, pos_);
            if (length == 0) return false;
            if (decoded) decoded->push_back('\x80');
            pos_ += length;
        }
    }
    return false;
}

bool ProgramScanner::scan_escape(std::string* decoded) {
    if (pos_ + 1 >= text_.size()) return false;
    const char kind = text_[pos_ + 1];
    pos_ += 2;
    char plain = 0;
    switch (kind) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': {
            const int unit = read_hex4();
            if (unit < 0) return false;
            // Surrogates only in pairs, high then low: a lone half is no character.
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (!at('\\') || pos_ + 1 >= text_.size() || text_[pos_ + 1] != 'u') return false;
                pos_ += 2;
                const int low = read_hex4();
                if (low < 0xDC00 || low > 0xDFFF) return false;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return false;
            }
            if (decoded) decoded->push_back(unit < 0x80 ? static_cast<char>(unit) : '\x80');
            return true;
        }
        default: return false;
    }
    if (decoded) decoded->push_back(plain);
    return true;
}

int ProgramScanner::read_hex4() {
    if (text_.size() - pos_ < 4) return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hex_value(text_[pos_ + i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    pos_ += 4;
    return value;
}

bool ProgramScanner::scan_number() {
    const std::size_t start = pos_;
    if (at('-')) ++pos_;
    const std::size_t whole_start = pos_;
    if (at('0')) {
        ++pos_;
    } else if (!skip_digits()) {
        return false;
    }
    const std::size_t whole_digits = pos_ - whole_start;
    if (at('.')) {
        ++pos_;
        if (!skip_digits()) return false;
    }
    bool has_exponent = false;
    if (at('e') || at('E')) {
        has_exponent = true;
        ++pos_;
        if (at('+') || at('-')) ++pos_;
        if (!skip_digits()) return false;
    }
    // Only an exponent or some 309 whole digits reach past the largest double.
    if (has_exponent || whole_digits > 300) return fits_double(text_.substr(start, pos_ - start));
    return true;
}

bool ProgramScanner::skip_digits() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && is_digit(text_[pos_])) ++pos_;
    return pos_ > start;
}

bool ProgramScanner::scan_word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
}

void ProgramScanner::skip_space() {
    while (pos_ < text_.size()) {
        const char c = text_[pos_];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
        ++pos_;
    }
}

}  // namespace

std::optional<std::vector<std::int64_t>> exercise_counts_by_day(std::string_view document) {
    ProgramScanner scanner(document);
    if (!scanner.scan() || !scanner.has_days()) return std::nullopt;
    return scanner.take_counts();
}

std::int64_t exercises_per_week(std::string_view document) {
    const auto counts = exercise_counts_by_day(document);
    if (!counts) return 0;
    std::int64_t total = 0;
    for (const std::int64_t count : *counts) total += count;
    return total;
}

}  // namespace zarvo
