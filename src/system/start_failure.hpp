// Why a start cannot go on with the club's file, and how it is said: one English line for
// whoever runs the program from a shell, and a text for the person in both languages (the
// language setting lives in the file that failed), naming the file and the system's reason.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zarvo {

struct StartFailure {
    enum class Kind {
        folder_not_made,      // the folder that is to hold the club's file is missing and cannot be made
        folder_not_writable,  // the file's folder, where its journal and log are written, is read-only here
        file_not_writable,    // this account cannot read and write the club's file
        not_a_club_file,      // something that is no database stands in the club file's place
        not_opened,           // the database refused the file: the open, a migration or a seed failed
    };
    Kind kind;
    std::filesystem::path file;  // the club's file, or the folder concerned
    std::string reason;          // the system's or the database's own words
};

// The setup step's error for `failure`, the text that follows "Failed to setup app: error
// encountered during setup hook: ": the database's own message for a file it refused.
std::string start_failure_line(const StartFailure& failure);

// What the person is told of `failure`, in each language on its own line.
std::string start_failure_text(const StartFailure& failure, std::string_view product);

// The system's words for `error` (an errno), such as "Permission denied".
std::string system_reason(int error);

// Both languages in one text. Each line takes its direction from its first strong letter, and
// the Arabic one begins with the Latin product name: a right-to-left mark ahead of it lays that
// line out right to left.
std::string both_languages(const std::string& arabic, const std::string& english);

// A path inside an Arabic line, kept left to right as a whole.
std::string isolated(const std::filesystem::path& path);

}  // namespace zarvo
