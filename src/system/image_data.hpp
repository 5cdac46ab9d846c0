// Pictures the page shows or prints without fetching anything.
#pragma once

#include <cstddef>
#include <string_view>

namespace zarvo {

// A PNG, JPEG or WebP image as a base64 data URL of at most `max_bytes`. Anything else (an
// address, an SVG, any other text) is refused: an address would have the window fetch it each
// time the picture is shown, and an SVG can carry markup of its own into a printout.
bool is_raster_data_url(std::string_view text, std::size_t max_bytes);

// A letter of base64's alphabet (the padding mark is not one).
bool is_base64_char(char c);

}  // namespace zarvo
