// Build tool: packs the front-end's build output into the program.
//
//     pack_assets <front-end build folder> <output folder>
//
// Every file is Brotli-compressed (quality 11) into one blob, which the generated
// assembler file embeds with .incbin, and a generated C++ table points into it with a
// perfect-hash index over the keys. Without a built front-end a small placeholder page
// is packed instead, so the program always builds.
//
// The build runs it every time: it compares a fingerprint of the front-end folder (names,
// sizes, modification times, and this tool's own build) with the one stored beside its
// outputs and packs again only when they differ, so a front-end rebuilt at any moment,
// files removed included, never leaves the build with a stale or dangling dependency.
#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/asset_hash.hpp"

namespace fs = std::filesystem;

namespace {

// Turns a folder of files into a compressed blob, an assembler file that embeds it and a C++ table
// that indexes it. In main, collect reads the files in key order, compress_all fills in their
// compressed bytes, and the results are joined while their offsets are noted. After that,
// find_perfect_hash places the keys. Offsets, table rows and hash slots all refer to a file by its
// position in the same vector, so its order must not change once collect returns. The fingerprint
// is written last and lets a later run stop early.
struct PackedFile {
    std::string key;
    std::string content;
    std::string compressed;
};

const char* const placeholder_page = R"(<!doctype html>
<html lang="en" dir="ltr">
  <head>
    <meta charset="UTF-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1.0" />
    <title>Kestrum</title>
  </head>
  <body>
    <div id="root">
      <p>The interface has not been built into this program. Build the front-end and then the program again.</p>
    </div>
  </body>
</html>
)";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    // For an empty file this insertion sets the fail bit on the string stream, which is left
    // unchecked, so the result is simply an empty string.
    out << in.rdbuf();
    return out.str();
}

void write_file(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Gives one line for the tool's modification time, then one per file with its path, size and
// modification time. A missing folder is no error and leaves just the tool's line, so a folder
// that appears later changes the text.
std::string fingerprint(const fs::path& folder, const char* tool) {
    std::error_code error;
    std::vector<std::string> lines;
    if (fs::is_directory(folder, error)) {
        for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::follow_directory_symlink);
             it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file()) continue;
            lines.push_back(fs::relative(it->path(), folder).generic_string() + "\t" +
                            std::to_string(it->file_size()) + "\t" +
                            std::to_string(it->last_write_time().time_since_epoch().count()));
        }
    }
    // Directory iteration has no fixed order, so without sorting an unchanged folder could give a
    // different text and be packed again.
    std::sort(lines.begin(), lines.end());
    std::string text = "tool\t" + std::to_string(fs::last_write_time(fs::absolute(tool), error).time_since_epoch().count()) +
                       "\n";
    for (const auto& line : lines) text += line + "\n";
    return text;
}

std::vector<PackedFile> collect(const fs::path& folder) {
    std::vector<PackedFile> files;
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::follow_directory_symlink);
             it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file()) continue;
            const std::string relative = fs::relative(it->path(), folder).generic_string();
            // Keys are paths from the folder with forward slashes and a leading one, such as
            // /assets/app.js. The compressed part stays empty until compress_all.
            files.push_back({"/" + relative, read_file(it->path()), {}});
        }
    }
    // Covers a folder that exists but holds no files as well as a missing one, so later steps have
    // at least one entry to work with.
    if (files.empty()) files.push_back({"/index.html", placeholder_page, {}});
    // Makes the order of the blob and the table depend on the keys, not on how the file system
    // lists them.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return files;
}

// Workers share one counter and take the next index from it, so no two get the same file and the
// entries need no lock. The vector itself must not grow or shrink while they run. A worker that
// fails stops taking files, the others carry on, and the error is raised after all have been
// joined.
void compress_all(std::vector<PackedFile>& files) {
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto worker = [&] {
        for (std::size_t i = next++; i < files.size(); i = next++) {
            PackedFile& file = files[i];
            std::size_t size = BrotliEncoderMaxCompressedSize(file.content.size());
            // The library returns 0 when its bound doesn't fit the type, so a little more than the
            // input size is tried instead. If that is too small, the encoder reports failure.
            if (size == 0) size = file.content.size() + 1024;
            file.compressed.resize(size);
            // The size goes in as the room available and comes out as the bytes written, which is
            // why the buffer is cut down to it afterwards.
            const bool ok = BrotliEncoderCompress(
                BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, file.content.size(),
                reinterpret_cast<const std::uint8_t*>(file.content.data()), &size,
                reinterpret_cast<std::uint8_t*>(file.compressed.data()));
            if (!ok) {
                failed = true;
                return;
            }
            file.compressed.resize(size);
        }
    };
    // The hardware count may be reported as 0, and at least one worker is needed: 0 gives 1
    // thread, 4 gives 4 and 32 gives 8.
    const unsigned thread_count = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 8));
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < thread_count; ++i) threads.emplace_back(worker);
    for (auto& thread : threads) thread.join();
    if (failed) throw std::runtime_error("Brotli compression failed");
}

// A slot holds the position of a file, or -1 when no key lands there. An unknown key can still
// hash to a filled slot, so a lookup has to compare the key as well.
struct HashLayout {
    std::uint64_t seed = 0;
    std::vector<std::int32_t> slots;
};

// Tries seeds until every key has a slot of its own, and doubles the table after 200,000 failures.
// The size starts as the first power of two that is at least twice the file count, so 5 files
// start with 16 slots. The keys must all differ, because equal keys collide under every seed.
HashLayout find_perfect_hash(const std::vector<PackedFile>& files) {
    std::size_t slot_count = 1;
    while (slot_count < files.size() * 2) slot_count *= 2;
    for (;; slot_count *= 2) {
        for (std::uint64_t seed = 0; seed < 200000; ++seed) {
            HashLayout layout{seed, std::vector<std::int32_t>(slot_count, -1)};
            bool collided = false;
            for (std::size_t i = 0; i < files.size() && !collided; ++i) {
                // A lookup must use this same hash, seed and remainder, which is why the seed and
                // the slot count are written into the generated table.
                auto& slot = layout.slots[zarvo::assets::asset_key_hash(files[i].key, seed) % slot_count];
                if (slot >= 0) collided = true;
                slot = static_cast<std::int32_t>(i);
            }
            if (!collided) return layout;
        }
    }
}

// A C++ string literal of any bytes; octal escapes cannot run into the next character.
std::string cpp_literal(const std::string& text) {
    std::string out = "\"";
    // Reading bytes as unsigned matters twice: isalnum is undefined for negative values, and the
    // octal form must stay within three digits, so byte 195 becomes \303.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == ' ') {
            out += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
    }
    return out + "\"";
}

std::string assembler_literal(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Quotes and backslashes would end or alter the quoted path, so each gets a backslash in
        // front.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: pack_assets <front-end build folder> <output folder>\n";
        return 2;
    }
    try {
        const fs::path input = argv[1];
        const fs::path output = argv[2];
        fs::create_directories(output);

        const fs::path stamp = output / "fingerprint.txt";
        // Taken before the files are read. If one changes while packing is under way, the stored
        // text describes the older state and the next run packs again.
        const std::string current = fingerprint(input, "/proc/self/exe");
        std::error_code error;
        // A matching fingerprint isn't enough by itself: if any of the three outputs was deleted,
        // they are all made again.
        const bool outputs_exist = fs::exists(output / "asset_table.cpp", error) &&
                                   fs::exists(output / "assets_blob.S", error) && fs::exists(output / "assets.bin", error);
        if (outputs_exist && fs::exists(stamp, error) && read_file(stamp) == current) return 0;
        std::cout << "pack_assets: packing " << input.string() << "\n";

        std::vector<PackedFile> files = collect(input);
        compress_all(files);

        std::string blob;
        std::vector<std::size_t> offsets;
        for (const auto& file : files) {
            // The offset is the blob's length before the file is added, so compressed sizes of 100
            // and 40 give offsets 0 and 100.
            offsets.push_back(blob.size());
            blob += file.compressed;
        }
        // The assembler may run from another directory, so the path it is given has to be
        // absolute.
        const fs::path blob_path = fs::absolute(output / "assets.bin");
        write_file(blob_path, blob);

        std::ostringstream assembler;
        // The symbol's size is measured before the extra zero byte, so that byte isn't counted in
        // it. The last section line tells the linker that this object needs no executable stack.
        assembler << "/* Generated by pack_assets: the compressed front-end files, back to back. */\n"
                  << "    .section .rodata.zarvo_assets,\"a\"\n"
                  << "    .balign 16\n"
                  << "    .globl zarvo_asset_blob\n"
                  << "    .type zarvo_asset_blob, @object\n"
                  << "zarvo_asset_blob:\n"
                  << "    .incbin " << assembler_literal(blob_path.string()) << "\n"
                  << "    .size zarvo_asset_blob, . - zarvo_asset_blob\n"
                  << "    .byte 0\n"
                  << "    .section .note.GNU-stack,\"\",@progbits\n";
        write_file(output / "assets_blob.S", assembler.str());

        const HashLayout layout = find_perfect_hash(files);
        std::ostringstream table;
        table << "// Generated by pack_assets: the front-end files and their perfect-hash index.\n"
              << "#include \"shell/asset_table.hpp\"\n\n"
              << "extern \"C\" const unsigned char zarvo_asset_blob[];\n\n"
              << "namespace zarvo::assets::generated {\n\n"
              << "const StoredAsset entries[] = {\n";
        // Each row gives the key, the place in the blob, the compressed size and the original
        // size, in the order the hash slots count them.
        for (std::size_t i = 0; i < files.size(); ++i) {
            table << "    {" << cpp_literal(files[i].key) << ", zarvo_asset_blob + " << offsets[i] << ", "
                  << files[i].compressed.size() << ", " << files[i].content.size() << "},\n";
        }
        table << "};\n"
              << "const std::size_t entry_count = " << files.size() << ";\n"
              << "const std::int32_t slots[] = {";
        // Breaks the line before every sixteenth slot, starting with the first, which affects only
        // how the generated file reads.
        for (std::size_t i = 0; i < layout.slots.size(); ++i) {
            table << (i % 16 == 0 ? "\n    " : " ") << layout.slots[i] << ",";
        }
        table << "\n};\n"
              << "const std::size_t slot_count = " << layout.slots.size() << ";\n"
              << "const std::uint64_t hash_seed = " << layout.seed << "ULL;\n\n"
              << "}  // namespace zarvo::assets::generated\n";
        write_file(output / "asset_table.cpp", table.str());
        // Last, so an interrupted run packs again next time.
        write_file(stamp, current);
        return 0;
    } catch (const std::exception& error) {
        // Failures end with status 1, apart from wrong arguments, which give 2. The fingerprint is
        // not yet complete at this point, so the next run won't take the outputs as current.
        std::cerr << "pack_assets: " << error.what() << "\n";
        return 1;
    }
}
