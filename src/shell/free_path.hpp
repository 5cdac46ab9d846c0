// A file name that no file in the folder has yet: "name.ext", else "name (2).ext", and so on.
// Saved downloads and printed PDFs never overwrite what the desk saved before.
#pragma once

#include <filesystem>
#include <string>

namespace zarvo::shell {

inline std::filesystem::path free_path(const std::filesystem::path& folder, const std::string& stem,
                                       const std::string& extension) {
    std::error_code ignored;
    std::filesystem::path candidate = folder / (stem + extension);
    for (int n = 2; std::filesystem::exists(candidate, ignored); ++n) {
        candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
    }
    return candidate;
}

}  // namespace zarvo::shell
