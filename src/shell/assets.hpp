// The embedded front-end: finding a file for a request path and decoding it.
// Shared by the desktop program's page protocol and the development server.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/asset_table.hpp"

namespace zarvo::assets {

std::span<const StoredAsset> all_assets();

// The entry with exactly this key ("/index.html"), or nullptr.
const StoredAsset* find_asset(std::string_view key);

// %XX escapes decoded; bytes that are not valid UTF-8 afterwards become U+FFFD.
std::string percent_decode(std::string_view text);

// The file that answers a request path: one trailing "/" removed, percent-decoded, then
// the key as it is, + ".html", + "/index.html", and last "/index.html" itself, so that
// a route of the front-end reloaded by its address gets the page.
const StoredAsset* resolve_asset_path(std::string_view request_path);

// The same over any table of keys (the tests give their own).
using AssetLookup = std::function<const StoredAsset*(std::string_view key)>;
const StoredAsset* resolve_asset_path(std::string_view request_path, const AssetLookup& find);

// The whole file, decoded afresh; nothing only if the build stored a broken stream.
std::optional<std::string> decompress(const StoredAsset& asset);

// The response's content type: from the key's extension, else from the first bytes.
std::string content_type_for(std::string_view key, std::string_view content);

struct ServedAsset {
    std::string key;
    std::string content_type;
    std::string body;
};

// resolve_asset_path + decompress + content_type_for.
std::optional<ServedAsset> serve_asset(std::string_view request_path);

}  // namespace zarvo::assets
