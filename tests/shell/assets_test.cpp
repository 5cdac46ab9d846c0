// The embedded front-end: which file answers a request path, with which content type,
// and whether every stored file decodes to exactly the file that was built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "shell/assets.hpp"

namespace zarvo::assets {
namespace {

namespace fs = std::filesystem;

// A front-end with routes, folders and names worth escaping; lookups only, no bytes.
class FakeFrontEnd {
public:
    FakeFrontEnd() {
        for (const char* key : {"/index.html", "/logo.png", "/fonts/plex-arabic-500.woff2", "/about.html",
                                "/docs/index.html", "/models/tiny_face_detector_model.bin", "/a b.txt"}) {
            files_.emplace(key, StoredAsset{key, nullptr, 0, 0});
        }
    }
    AssetLookup lookup() const {
        return [this](std::string_view key) -> const StoredAsset* {
            const auto found = files_.find(std::string(key));
            return found == files_.end() ? nullptr : &found->second;
        };
    }

private:
    std::map<std::string, StoredAsset> files_;
};

TEST(AssetLookup, EveryRequestPathFindsItsFileOrThePage) {
    const FakeFrontEnd front_end;
    const struct {
        const char* path;
        const char* key;
    } cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/index.html?lang=en", "/index.html"},
        {"/?lang=ar", "/index.html"},
        // Routes of the front-end reloaded by their address get the page.
        {"/members", "/index.html"},
        {"/members/", "/index.html"},
        {"/logo.png", "/logo.png"},
        {"/logo.png/", "/logo.png"},
        // Only one trailing slash is removed.
        {"/logo.png//", "/index.html"},
        {"/about", "/about.html"},
        {"/docs", "/docs/index.html"},
        {"/docs/", "/docs/index.html"},
        {"/fonts/plex%2Darabic%2D500.woff2", "/fonts/plex-arabic-500.woff2"},
        {"/fonts/plex%2darabic-500.woff2", "/fonts/plex-arabic-500.woff2"},
        {"/a%20b.txt", "/a b.txt"},
        {"/models/tiny_face_detector_model.bin", "/models/tiny_face_detector_model.bin"},
        // Keys are compared exactly, case included.
        {"/LOGO.PNG", "/index.html"},
        // Escapes that decode to nothing sensible never break the lookup.
        {"/%E2%82", "/index.html"},
        {"/%", "/index.html"},
        {"/%zz", "/index.html"},
        {"/%00", "/index.html"},
    };
    for (const auto& c : cases) {
        const StoredAsset* found = resolve_asset_path(c.path, front_end.lookup());
        ASSERT_NE(found, nullptr) << c.path;
        EXPECT_EQ(std::string(found->key), c.key) << c.path;
    }
}

TEST(AssetLookup, PercentDecodingReplacesBytesThatAreNotUtf8) {
    EXPECT_EQ(percent_decode("/fonts/plex%2Darabic"), "/fonts/plex-arabic");
    EXPECT_EQ(percent_decode("/%D8%B9"), "/\xD8\xB9");
    EXPECT_EQ(percent_decode("/%FF.png"), "/\xEF\xBF\xBD.png");
    EXPECT_EQ(percent_decode("/50%"), "/50%");
}

TEST(AssetContentType, FromTheExtensionElseFromTheFirstBytes) {
    const struct {
        const char* key;
        std::string content;
        const char* type;
    } cases[] = {
        {"/index.html", "", "text/html; charset=utf-8"},
        {"/assets/index-o_c_Kkxq.js", "", "text/javascript; charset=utf-8"},
        {"/assets/INDEX.JS", "", "text/javascript; charset=utf-8"},
        {"/assets/index-BWkqmeJa.css", "", "text/css; charset=utf-8"},
        {"/models/tiny_face_detector_model-weights_manifest.json", "[]", "application/json"},
        {"/logo.png", "", "image/png"},
        {"/favicon.ico", "", "image/x-icon"},
        {"/placeholder.svg", "", "image/svg+xml"},
        {"/robots.txt", "", "text/plain; charset=utf-8"},
        {"/fonts/plex-arabic-500.woff2", "", "font/woff2"},
        {"/picture", std::string("\x89PNG\r\n\x1a\n\0\0", 10), "image/png"},
        {"/page", "  <!DOCTYPE html><html>", "text/html; charset=utf-8"},
        {"/models/face_recognition_model.bin", std::string("\x01\x02\x00\x7f", 4), "application/octet-stream"},
        {"/empty", "", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(content_type_for(c.key, c.content), c.type) << c.key;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every stored file decodes to the file that was built, byte for byte, and is found by
// its own key with one hash and one comparison.
TEST(EmbeddedAssets, EveryEntryRoundTripsThroughCompression) {
    const fs::path dist = fs::path(ZARVO_SOURCE_DIR) / "ui" / "dist";
    const auto entries = all_assets();
    ASSERT_FALSE(entries.empty());
    std::size_t compared_with_disk = 0;
    for (const StoredAsset& entry : entries) {
        SCOPED_TRACE(entry.key);
        EXPECT_EQ(find_asset(entry.key), &entry);
        const auto content = decompress(entry);
        ASSERT_TRUE(content.has_value());
        EXPECT_EQ(content->size(), entry.size);
        const fs::path built = dist / std::string(entry.key).substr(1);
        if (fs::is_regular_file(built)) {
            EXPECT_TRUE(*content == read_file(built)) << "differs from " << built;
            ++compared_with_disk;
        }
    }
    if (fs::is_directory(dist)) {
        EXPECT_EQ(compared_with_disk, entries.size()) << "the program packs files that the front-end build lacks";
    } else {
        // Without a built front-end the program carries its placeholder page alone.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_STREQ(entries[0].key, "/index.html");
    }
    EXPECT_EQ(find_asset("/no-such-file.js"), nullptr);
    EXPECT_EQ(find_asset(""), nullptr);
}

TEST(EmbeddedAssets, ThePageAnswersTheRootRoutesAndUnknownPaths) {
    for (const char* path : {"/", "", "/index.html", "/members", "/members/", "/index.html?lang=en"}) {
        const auto served = serve_asset(path);
        ASSERT_TRUE(served.has_value()) << path;
        EXPECT_EQ(served->key, "/index.html") << path;
        EXPECT_EQ(served->content_type, "text/html; charset=utf-8") << path;
        EXPECT_NE(served->body.find("<div id=\"root\">"), std::string::npos) << path;
    }
    // Every script is served with a script type, which a module script needs to run.
    for (const StoredAsset& entry : all_assets()) {
        const std::string key = entry.key;
        if (key.size() < 3 || key.substr(key.size() - 3) != ".js") continue;
        const auto served = serve_asset(key);
        ASSERT_TRUE(served.has_value()) << key;
        EXPECT_EQ(served->key, key);
        EXPECT_EQ(served->content_type, "text/javascript; charset=utf-8") << key;
    }
}

}  // namespace
}  // namespace zarvo::assets
