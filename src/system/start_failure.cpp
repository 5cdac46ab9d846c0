/*
 * Turns a StartFailure into words: a single English line, or a text with an Arabic and an English
 * sentence. The kind selects the wording in both cases, and the path and the reason are put in.
 * For the longer text, each sentence is stored as two fragments that the path and reason go
 * between, and direction marks are added so that the mixed scripts display in order.
 */
#include "system/start_failure.hpp"

#include <system_error>

namespace zarvo {

namespace {

using Kind = StartFailure::Kind;

// The sentences of one kind of failure; the product's name goes before each, and the file and
// the reason where the sentence names them.
struct Sentences {
    // Each fragment carries its own spaces and punctuation, because the pieces are joined with
    // nothing between them. The one before the file starts with a space to part it from the
    // product name and ends with one ahead of the path.
    const char* arabic_before_file;
    const char* arabic_after_reason;
    const char* english_before_file;
    const char* english_after_reason;
};

// A new kind needs a case here and in start_failure_line; without one it falls to the default and
// is told as a file that could not be opened.
Sentences sentences_of(Kind kind) {
    switch (kind) {
    case Kind::folder_not_made:
        return {" مش قادر يعمل الفولدر بتاع ملف النادي ", ". راجع الفولدرات اللي فوقه وافتح البرنامج تاني.",
                " cannot make the folder for this club's file ", ". Check the folders above it, then start again."};
    case Kind::folder_not_writable:
        return {" مش قادر يكتب في فولدر ملف النادي ",
                "، وده المكان اللي الملف بيكتب فيه سجلّه. الملف فضل زي ما هو. شغّل البرنامج من الحساب اللي "
                "يملك الفولدر، أو اسمح للحساب ده يكتب فيه، وافتحه تاني.",
                " cannot write in the folder of this club's file ",
                ", where the file keeps its journal. The file was left as it is. Start the program from the "
                "account that owns the folder, or let this account write in it, then start again."};
    case Kind::file_not_writable:
        return {" مش قادر يكتب في ملف النادي ",
                ". الملف فضل زي ما هو. شغّل البرنامج من الحساب اللي يملك الملف، أو اسمح للحساب ده يكتب فيه، "
                "وافتحه تاني.",
                " cannot write this club's file ",
                ". The file was left as it is. Start the program from the account that owns the file, or let "
                "this account write it, then start again."};
    case Kind::not_a_club_file:
        return {" مش قادر يفتح ",
                ": ده مش ملف نادي. الملف فضل زي ما هو. انقله من مكانه أو حط ملف النادي مكانه، وافتح البرنامج "
                "تاني.",
                " cannot open ",
                ": it is not a club's file. It was left as it is. Move it away or put the club's file in its "
                "place, then start again."};
    case Kind::not_opened:
    default:
        return {" مش قادر يفتح ملف النادي ", ". راجع الملف ده والفولدر بتاعه وافتح البرنامج تاني.",
                " cannot open this club's file ", ". Check that file and its folder, then start again."};
    }
}

}  // namespace

std::string start_failure_line(const StartFailure& failure) {
    const std::string file = failure.file.string();
    switch (failure.kind) {
    case Kind::folder_not_made:
        return "cannot make the folder " + file + ": " + failure.reason;
    case Kind::folder_not_writable:
        return "cannot write in the folder " + file + ": " + failure.reason;
    case Kind::file_not_writable:
        return "cannot write " + file + ": " + failure.reason;
    case Kind::not_a_club_file:
        return "not a club's file " + file + ": " + failure.reason;
    case Kind::not_opened:
    default:
        // The reason stands alone here, without the path, so the database's message stays
        // unchanged.
        return failure.reason;
    }
}

std::string start_failure_text(const StartFailure& failure, std::string_view product) {
    const std::string name(product);
    const Sentences said = sentences_of(failure.kind);
    // The reason sits in brackets between path and closing fragment. For file_not_writable,
    // product "Club", file /data/a.db and reason "Permission denied", the English line begins:
    // Club cannot write this club's file /data/a.db (Permission denied). The file was left as it
    // is.
    const std::string reason = " (" + failure.reason + ")";
    return both_languages(name + said.arabic_before_file + isolated(failure.file) + reason + said.arabic_after_reason,
                          name + said.english_before_file + failure.file.string() + reason +
                              said.english_after_reason);
}

// Takes the error number as an argument, so the caller must save errno before another call can
// overwrite it.
std::string system_reason(int error) { return std::system_category().message(error); }

std::string both_languages(const std::string& arabic, const std::string& english) {
    // U+200F is the right-to-left mark. It is invisible and affects only the Arabic line, since
    // the newline ends that paragraph.
    return "\u200F" + arabic + "\n" + english;
}

// U+2066 opens a left-to-right isolate and U+2069 closes it. Without the pair, the slashes and
// dots of a path could be reordered by the Arabic around them. The marks are for display only: the
// result no longer works as a path.
std::string isolated(const std::filesystem::path& path) { return "\u2066" + path.string() + "\u2069"; }

}  // namespace zarvo
