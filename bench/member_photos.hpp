// Member photos for the club-scale file: real pictures, stored as the member form stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zarvo::bench {

// The side of the square the member form keeps of a camera photo, in pixels.
inline constexpr int portrait_side = 480;

// A dozen portraits drawn once (a head and shoulders on a plain background; men with short hair,
// some bald or bearded, women with long hair or a headscarf), each a 480 x 480 JPEG at quality
// 82, as the member form takes a photo.
struct PortraitSet {
    std::vector<std::string> men;
    std::vector<std::string> women;
};
PortraitSet draw_portraits();

// `jpeg` as a data URL of about `bytes` characters, told apart from every other member's by a
// comment naming `member`. The comment also brings the photo up to the size of a camera's:
// a drawn portrait compresses to a few kilobytes, and the club's file is to weigh what a real
// club's does. Its filler comes from `random`, so that it does not compress any more than a
// photo's own data does.
std::string member_photo_data_url(const std::string& jpeg, std::int64_t member, std::size_t bytes,
                                  std::mt19937_64& random);

// The width and height of a JPEG data URL's picture, read by decoding it whole; 0 x 0 when it
// does not decode.
struct PictureSize {
    int width = 0;
    int height = 0;
};
PictureSize decode_photo_data_url(const std::string& data_url);

}  // namespace zarvo::bench
