// The two figures the back end reads from a program document: how many exercises each day of
// the week pattern holds, and how many a whole week holds. Everything else in the document is
// the screens' business and is kept as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zarvo {

// A program document is refused above this size; lists read up to 500 of them at once.
inline constexpr std::size_t max_program_data_bytes = 400'000;

// One count per element of the top-level object's "days" array, in order: the length of that
// element's own "exercises" array, 0 when the element is not an object or its "exercises" is
// missing or not an array. Nothing when the text is not JSON or has no "days" array.
std::optional<std::vector<std::int64_t>> exercise_counts_by_day(std::string_view document);

// The sum of those counts; 0 for a document without them.
std::int64_t exercises_per_week(std::string_view document);

}  // namespace zarvo
