// The process-wide language flag and the choice between a message's two texts.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo {

class Database;

// True: messages are given in English; false: in Egyptian Arabic.
// Written at start-up and by the language commands; read by commands on any thread.
extern std::atomic<bool> ui_english;

std::string pick_text(std::string_view arabic, std::string_view english);

// Arabic only when the `language` setting is exactly "ar"; English otherwise.
void load_language_flag(const Database& db);

// Strips Unicode White_Space from both ends of a UTF-8 text.
std::string_view trim_unicode(std::string_view text);
std::string trim_copy(std::string_view text);

// Replaces invalid UTF-8 sequences with U+FFFD, so old data never breaks a reply.
std::string sanitize_utf8(std::string_view text);

// The length of the valid UTF-8 sequence that starts at `pos`, or 0 when it is invalid.
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos);

// The first `limit` characters (code points) of a UTF-8 text, never stopping inside one; an
// invalid byte counts as one character.
std::string_view first_code_points(std::string_view text, std::size_t limit);

// Counts Unicode characters (code points) of a UTF-8 text.
std::size_t utf8_length(std::string_view text);

// Lower-cases a UTF-8 text by the Unicode simple case mapping.
std::string unicode_lower(std::string_view text);

// The text with Arabic-Indic (٠–٩) and Persian (۰–۹) digits written as ASCII 0–9, as an Arabic
// keyboard types them; every other character is kept. Phones, card codes and number texts are
// stored and looked up in this form, so "٠١٠..." and "010..." name the same member.
std::string fold_digits(std::string_view text);
std::optional<std::string> fold_optional_digits(const std::optional<std::string>& text);

}  // namespace zarvo
