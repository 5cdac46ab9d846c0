// A file name that no file in the folder has when asked: "name.ext", else "name (2).ext", and so
// on. Saved downloads take it, and so do prints sent straight into a PDF folder; a print through
// the dialog is offered the plain name, and the person chooses. A file that appears in the folder
// between the asking and the writing is not seen.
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
