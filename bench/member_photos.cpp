#include "member_photos.hpp"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace zarvo::bench {
namespace {

constexpr int side = portrait_side;
constexpr int quality = 82;  // the member form's 0.82
constexpr std::string_view jpeg_data_prefix = "data:image/jpeg;base64,";

struct Rgb {
    double r, g, b;
};

Rgb scaled(Rgb colour, double factor) { return {colour.r * factor, colour.g * factor, colour.b * factor}; }

enum class Hair { short_cut, bald_sides, long_hair, hijab };

struct Look {
    Rgb background;
    Rgb skin;
    Rgb hair;  // the headscarf's cloth with a hijab
    Rgb shirt;
    Rgb eyes;
    Hair hair_style;
    bool beard;
};

bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1;
}

// The colour of the portrait at (x, y), from the nearest shape back to the background.
Rgb portrait_colour(const Look& look, double x, double y) {
    const bool covered_head = look.hair_style == Hair::hijab;
    const Rgb brows = covered_head ? Rgb{40, 30, 26} : look.hair;
    // Eyes: pupil, iris, white, and the brow above.
    for (const double eye_x : {198.0, 282.0}) {
        if (in_ellipse(x, y, eye_x, 228, 5, 5)) return {20, 20, 24};
        if (in_ellipse(x, y, eye_x, 228, 10, 10)) return look.eyes;
        if (in_ellipse(x, y, eye_x, 228, 21, 11)) return {246, 244, 240};
        if (in_ellipse(x, y, eye_x, 203, 26, 6) && y < 205) return brows;
    }
    // The mouth's lower half, a smile.
    if (in_ellipse(x, y, 240, 312, 34, 14) && y > 310) return {176, 74, 78};
    if (look.beard && in_ellipse(x, y, 240, 300, 98, 78) && y > 286 && !in_ellipse(x, y, 240, 312, 44, 22)) {
        return look.hair;
    }
    // The nose, a shade darker than the face.
    if (in_ellipse(x, y, 240, 268, 13, 24)) return scaled(look.skin, 0.86);
    // The hair close round the head, its line curving down at the temples; a bald crown keeps
    // only the sides.
    const bool hair = in_ellipse(x, y, 240, 217, 108, 136);
    const bool above_hairline = y < 148 + 34 * ((x - 240) / 110) * ((x - 240) / 110);
    if (hair && above_hairline && (look.hair_style == Hair::short_cut || look.hair_style == Hair::long_hair)) {
        return look.hair;
    }
    if (hair && look.hair_style == Hair::bald_sides && std::abs(x - 240) > 80 && y > 160 && y < 236) return look.hair;
    // The face, shaded towards its edges.
    const bool face = covered_head ? in_ellipse(x, y, 240, 235, 92, 118) && y > 132
                                   : in_ellipse(x, y, 240, 225, 100, 128);
    if (face) {
        const double across = (x - 240) / 100;
        return scaled(look.skin, 1 - 0.16 * across * across);
    }
    if (covered_head) {
        if (in_ellipse(x, y, 240, 225, 132, 162) || (in_ellipse(x, y, 240, 420, 175, 120) && y < 470)) {
            return scaled(look.hair, 1 - 0.1 * std::abs(x - 240) / 175);
        }
    } else {
        if (in_ellipse(x, y, 138, 232, 16, 28) || in_ellipse(x, y, 342, 232, 16, 28)) return scaled(look.skin, 0.94);
        if (std::abs(x - 240) < 44 && y > 300 && y < 420) return scaled(look.skin, 0.88);
        if (look.hair_style == Hair::long_hair && in_ellipse(x, y, 240, 270, 138, 200) && y > 140) {
            return scaled(look.hair, 0.9);
        }
    }
    if (in_ellipse(x, y, 240, 560, 215, 175)) return look.shirt;
    // A studio's plain background, lighter at the top.
    return scaled(look.background, 1.04 - 0.12 * y / side);
}

// Four samples a pixel, so that the shapes' edges are smooth as a camera's are. The drawing is
// seen a little closer than it is laid out, so that the face fills the frame as at the desk's
// camera and still reads in a list's small avatar.
std::vector<unsigned char> draw_portrait(const Look& look) {
    constexpr double closer = 0.8;
    const auto seen = [](double at, double centre) { return centre + (at - centre) * closer; };
    std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side * 3);
    std::size_t at = 0;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            Rgb sum{0, 0, 0};
            for (const double dy : {0.25, 0.75}) {
                for (const double dx : {0.25, 0.75}) {
                    const Rgb sample = portrait_colour(look, seen(column + dx, 240), seen(row + dy, 250));
                    sum = {sum.r + sample.r, sum.g + sample.g, sum.b + sample.b};
                }
            }
            for (const double channel : {sum.r, sum.g, sum.b}) {
                pixels[at++] = static_cast<unsigned char>(std::clamp(channel / 4, 0.0, 255.0));
            }
        }
    }
    return pixels;
}

// libjpeg's default answer to an error ends the process: here it returns to the caller's setjmp.
struct JumpingErrors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

void jump_back(j_common_ptr info) { std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->back, 1); }

// Only plain values live in the frames between setjmp and longjmp: nothing is left undestroyed.
bool encode_jpeg_into(const unsigned char* pixels, unsigned char** out, unsigned long* out_size) {
    jpeg_compress_struct info{};
    JumpingErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jump_back;
    if (setjmp(errors.back)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, out_size);
    info.image_width = side;
    info.image_height = side;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<unsigned char*>(pixels) + static_cast<std::size_t>(info.next_scanline) * side * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

std::string encode_jpeg(const std::vector<unsigned char>& pixels) {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const bool encoded = encode_jpeg_into(pixels.data(), &buffer, &size);
    std::string jpeg = encoded ? std::string(reinterpret_cast<const char*>(buffer), size) : std::string();
    std::free(buffer);
    if (!encoded) throw std::runtime_error("cannot encode a member photo as JPEG");
    return jpeg;
}

bool decode_jpeg_size(const unsigned char* data, unsigned long size, int* width, int* height) {
    jpeg_decompress_struct info{};
    JumpingErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jump_back;
    if (setjmp(errors.back)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    errors.manager.output_message = [](j_common_ptr) {};  // a warning is counted, not printed
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, row, 1);
    // A file cut short decodes with a warning and grey rows: whole means no warning at all.
    const bool whole = errors.manager.num_warnings == 0;
    jpeg_finish_decompress(&info);
    *width = static_cast<int>(info.output_width);
    *height = static_cast<int>(info.output_height);
    jpeg_destroy_decompress(&info);
    return whole;
}

constexpr char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void append_base64(std::string& out, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 3; ++j) {
            group = group << 8 | (j < count ? static_cast<unsigned char>(bytes[i + j]) : 0);
        }
        for (std::size_t j = 0; j < 4; ++j) {
            out.push_back(j <= count ? base64_alphabet[group >> (18 - 6 * j) & 63] : '=');
        }
    }
}

std::string from_base64(std::string_view text) {
    std::string bytes;
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        const char* found = std::char_traits<char>::find(base64_alphabet, 64, c);
        if (!found) break;  // the padding
        group = group << 6 | static_cast<std::uint32_t>(found - base64_alphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>(group >> bits & 0xFF));
        }
    }
    return bytes;
}

// A comment segment of a JPEG file: its marker, its length (counting itself) and `text`.
std::string comment_segment(std::string_view text) {
    const std::size_t length = text.size() + 2;
    return std::string{'\xFF', '\xFE', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} +
           std::string(text);
}

constexpr std::size_t longest_comment = 0xFFFF - 2;

// Where a segment of our own may go: after the start-of-image marker and the JFIF header that
// must come right after it.
std::size_t after_file_header(const std::string& jpeg) {
    std::size_t at = 2;
    if (jpeg.size() > at + 4 && jpeg[at] == '\xFF' && jpeg[at + 1] == '\xE0') {
        at += 2 + (static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]));
    }
    return at;
}

}  // namespace

PortraitSet draw_portraits() {
    constexpr Rgb blue{186, 206, 226}, grey{208, 208, 204}, beige{226, 214, 192}, green{192, 216, 196},
        lilac{212, 200, 224}, teal{184, 218, 214};
    constexpr Rgb light{238, 204, 176}, olive{214, 172, 130}, tan{196, 148, 108}, brown{150, 104, 72},
        dark{112, 74, 52};
    constexpr Rgb black{34, 30, 30}, dark_brown{70, 48, 36}, chestnut{120, 74, 44}, silver{168, 166, 164};
    const Look men[] = {
        {blue, olive, black, {60, 84, 120}, {80, 56, 40}, Hair::short_cut, false},
        {grey, tan, dark_brown, {160, 50, 50}, {60, 40, 30}, Hair::short_cut, true},
        {beige, light, chestnut, {50, 110, 90}, {70, 110, 150}, Hair::short_cut, false},
        {green, brown, black, {230, 230, 226}, {50, 34, 26}, Hair::bald_sides, true},
        {lilac, dark, black, {40, 40, 48}, {44, 30, 24}, Hair::short_cut, false},
        {teal, olive, silver, {120, 100, 80}, {80, 90, 70}, Hair::bald_sides, true},
    };
    const Look women[] = {
        {lilac, light, {30, 90, 120}, {236, 236, 232}, {80, 56, 40}, Hair::hijab, false},
        {blue, olive, dark_brown, {170, 60, 100}, {60, 40, 30}, Hair::long_hair, false},
        {beige, tan, {120, 40, 60}, {60, 70, 110}, {70, 50, 36}, Hair::hijab, false},
        {green, brown, black, {220, 160, 60}, {50, 34, 26}, Hair::long_hair, false},
        {grey, light, chestnut, {90, 130, 160}, {80, 120, 90}, Hair::long_hair, false},
        {teal, dark, {200, 190, 170}, {130, 60, 130}, {44, 30, 24}, Hair::hijab, false},
    };
    PortraitSet set;
    for (const Look& look : men) set.men.push_back(encode_jpeg(draw_portrait(look)));
    for (const Look& look : women) set.women.push_back(encode_jpeg(draw_portrait(look)));
    return set;
}

std::string member_photo_data_url(const std::string& jpeg, std::int64_t member, std::size_t bytes,
                                  std::mt19937_64& random) {
    // Three bytes are four letters of base64: the file's size that fills the address.
    const std::size_t file_bytes = (bytes - std::min(bytes, jpeg_data_prefix.size())) / 4 * 3;
    std::string text = "member " + std::to_string(member) + ";";
    const std::size_t without_filler = jpeg.size() + comment_segment(text).size();
    const std::size_t filled = text.size() + (file_bytes > without_filler ? file_bytes - without_filler : 0);
    const std::size_t target = std::min(filled, longest_comment);
    while (text.size() < target) {
        const std::uint64_t value = random();
        for (int i = 0; i < 8 && text.size() < target; ++i) text.push_back(static_cast<char>(value >> (8 * i)));
    }
    const std::size_t header = after_file_header(jpeg);
    const std::string file = jpeg.substr(0, header) + comment_segment(text) + jpeg.substr(header);
    std::string url(jpeg_data_prefix);
    url.reserve(url.size() + (file.size() + 2) / 3 * 4);
    append_base64(url, file);
    return url;
}

PictureSize decode_photo_data_url(const std::string& data_url) {
    if (!data_url.starts_with(jpeg_data_prefix)) return {};
    const std::string file = from_base64(std::string_view(data_url).substr(jpeg_data_prefix.size()));
    PictureSize size;
    if (!decode_jpeg_size(reinterpret_cast<const unsigned char*>(file.data()), file.size(), &size.width,
                          &size.height)) {
        return {};
    }
    return size;
}

}  // namespace zarvo::bench
