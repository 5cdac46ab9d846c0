#include "system/image_data.hpp"

namespace zarvo {

bool is_base64_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool is_raster_data_url(std::string_view text, std::size_t max_bytes) {
    if (text.size() > max_bytes) return false;
    std::string_view data;
    for (const std::string_view prefix :
         {"data:image/png;base64,", "data:image/jpeg;base64,", "data:image/webp;base64,"}) {
        if (text.starts_with(prefix)) data = text.substr(prefix.size());
    }
    // Up to two padding marks close the data, and there must be some data before them.
    std::size_t end = data.size();
    for (int padding = 0; padding < 2 && end > 0 && data[end - 1] == '='; ++padding) --end;
    if (end == 0) return false;
    for (std::size_t i = 0; i < end; ++i) {
        if (!is_base64_char(data[i])) return false;
    }
    return true;
}

}  // namespace zarvo
