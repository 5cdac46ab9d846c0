/*
 * Answers a request path with a decoded front-end file and its content type. The path is cut,
 * percent-decoded and tried as a few candidate keys, each looked up in the generated hash table;
 * the entry found is then decompressed in full and its type chosen from the key or, failing that,
 * from the decoded bytes. The table is constant and no decoded copy is kept, so each request pays
 * for its own decoding and no order of calls is needed.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstdint>

#include "shell/asset_hash.hpp"
#include "system/text.hpp"

namespace zarvo::assets {

std::span<const StoredAsset> all_assets() { return {generated::entries, generated::entry_count}; }

const StoredAsset* find_asset(std::string_view key) {
    const std::size_t slot = asset_key_hash(key, generated::hash_seed) % generated::slot_count;
    const std::int32_t index = generated::slots[slot];
    if (index < 0) return nullptr;
    const StoredAsset& candidate = generated::entries[index];
    // An unknown key can hash to an occupied slot, so the stored key must still be compared; no
    // probing follows a mismatch.
    return key == candidate.key ? &candidate : nullptr;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only `text` is folded to lower case, so `suffix` must be given in lower case. An empty suffix
// matches everything.
bool ends_with_ci(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (c != suffix[i]) return false;
    }
    return true;
}

}  // namespace

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape without two hex digits after it is kept as written: "50%" stays "50%", while
        // "%41" gives 4 * 16 + 1 = 65, "A".
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    // Checked only once all bytes are together, since one character may span several escapes, as
    // in "%D8%A7".
    return sanitize_utf8(bytes);
}

const StoredAsset* resolve_asset_path(std::string_view request_path, const AssetLookup& find) {
    // A query or fragment is never part of a file's name.
    request_path = request_path.substr(0, request_path.find_first_of("?#"));
    if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
    // Decoding follows the cuts, so an escaped "%3F" or "%2F" stays in the name instead of ending
    // it.
    const std::string path = percent_decode(request_path);
    if (path.empty()) return find("/index.html");
    // "/members/" arrives here as "/members" and tries "/members", "/members.html" and
    // "/members/index.html" in that order.
    for (const std::string& key : {path, path + ".html", path + "/index.html"}) {
        if (const StoredAsset* found = find(key)) return found;
    }
    return find("/index.html");
}

const StoredAsset* resolve_asset_path(std::string_view request_path) {
    return resolve_asset_path(request_path, find_asset);
}

std::optional<std::string> decompress(const StoredAsset& asset) {
    std::string content(asset.size, '\0');
    // Goes in as the room available and comes back as the bytes written; a longer stream fails in
    // the decoder, a shorter one at the size comparison.
    std::size_t decoded_size = content.size();
    const BrotliDecoderResult result =
        BrotliDecoderDecompress(asset.stored_size, asset.data, &decoded_size,
                                reinterpret_cast<std::uint8_t*>(content.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.size) return std::nullopt;
    return content;
}

std::string content_type_for(std::string_view key, std::string_view content) {
    // The array size must equal the number of rows: a spare row would have an empty extension,
    // which every key ends with.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> by_extension{{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".txt", "text/plain; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".wasm", "application/wasm"},
        {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},
        {".pdf", "application/pdf"},
    }};
    for (const auto& [extension, type] : by_extension) {
        if (ends_with_ci(key, extension)) return std::string(type);
    }
    // The extension says nothing (".bin", none at all): look at the first bytes.
    const auto starts = [&](std::string_view magic) { return content.substr(0, magic.size()) == magic; };
    if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
    if (starts("\xff\xd8\xff")) return "image/jpeg";
    if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
    if (starts("wOF2")) return "font/woff2";
    if (starts("wOFF")) return "font/woff";
    if (starts("%PDF-")) return "application/pdf";
    // The length is explicit because the literal starts with a zero byte; without it the magic
    // would be empty and match any content.
    if (starts(std::string_view("\0asm", 4))) return "application/wasm";
    std::string head(content.substr(0, 64));
    for (char& c : head) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const std::size_t text_start = head.find_first_not_of(" \t\r\n");
    if (text_start != std::string::npos) {
        const std::string_view lead = std::string_view(head).substr(text_start);
        if (lead.starts_with("<!doctype html") || lead.starts_with("<html")) return "text/html; charset=utf-8";
    }
    return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(std::string_view request_path) {
    const StoredAsset* asset = resolve_asset_path(request_path);
    if (!asset) return std::nullopt;
    auto content = decompress(*asset);
    if (!content) return std::nullopt;
    // Braced initialisers run left to right, so the type is read from the content before the
    // content is moved away.
    ServedAsset served{asset->key, content_type_for(asset->key, *content), std::move(*content)};
    return served;
}

}  // namespace zarvo::assets
