// The JSON text of a call, read as the desktop bridge and the development server read it:
// nesting is bounded before anything is built, a key given twice is refused by the argument
// that reads it, naming the key, and what is left reaches the command table unchanged.
#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "commands/json_parse.hpp"
#include "db/query.hpp"
#include "support/auth_helpers.hpp"
#include "support/test_app.hpp"

namespace zarvo::testing {
namespace {

// Reserves the full size first, so building texts of 100,000 pieces does not keep reallocating.
// Zero times gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// `levels` arrays, one inside the other.
std::string nested_arrays(std::size_t levels) { return repeated("[", levels) + repeated("]", levels); }

// What a screen receives for a call sent as text: the reader's error, or the command's reply.
Reply call_text(TestApp& app, std::string_view command, std::string_view text) {
    // A text that cannot be read ends here with the reader's error, and the command is not called.
    // Tests can therefore tell a refusal by the reader from one by the command.
    auto parsed = parse_call_json(text);
    if (!parsed) return Reply{false, Json(), parsed.error()};
    return app.call(command, *parsed);
}

// Works on its own copy of the text. After each replacement the search goes on behind the inserted
// token: with a match at 10 and a token of 64 characters it resumes at 74, so the inserted text is
// not searched again. A text without the placeholder comes back unchanged.
std::string with_token(std::string text, const std::string& token) {
    for (auto at = text.find("TOKEN"); at != std::string::npos; at = text.find("TOKEN", at + token.size())) {
        text.replace(at, 5, token);
    }
    return text;
}

TEST(CallJson, ReadsWhatTheStockParserReads) {
    // Chosen for what a hand-made reader tends to lose: key order (b before a), the largest
    // unsigned 64-bit number, escapes with a surrogate pair, empty keys and containers, and spaces
    // around a bare value.
    const char* texts[] = {
        R"({"b":1,"a":[true,false,null],"c":{"z":-5,"y":18446744073709551615,"x":12.5e3}})",
        R"("\"quoted\" \\ \u00e9 \ud83d\ude00 عربي")",
        R"([[],{},[{}],{"":""}])",
        "  7  ",
    };
    for (const char* text : texts) {
        const auto parsed = parse_call_json(text);
        ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.error();
        // Same values, same key order.
        EXPECT_EQ(parsed->dump(), Json::parse(text).dump()) << text;
    }

    // The column is where reading stopped, counted from 1. In the second case five characters are
    // read and the error is at column 6, one past the end; in the last, the byte that is not valid
    // UTF-8 is the third one.
    const struct {
        std::string text;
        const char* error;
    } broken[] = {
        {"", "parse error at line 1, column 1: "},
        {R"({"a":)", "parse error at line 1, column 6: "},
        {"{} x", "parse error at line 1, column 4: "},
        {"[\"\xff\"]", "parse error at line 1, column 3: "},
    };
    for (const auto& c : broken) {
        const auto parsed = parse_call_json(c.text);
        ASSERT_FALSE(parsed.ok()) << c.text;
        // Just the start is compared, so the parser's own wording after the position is free to
        // change.
        EXPECT_TRUE(parsed.error().starts_with(c.error)) << c.text << ": " << parsed.error();
    }
}

// The bound counts open arrays and objects together. 63 arrays inside one object make 64 levels
// and pass; 64 arrays inside it make 65 and do not.
TEST(CallJson, NestingDeeperThanTheBoundIsRefused) {
    const std::string too_deep = "JSON nested deeper than 64 levels";
    // The text that is never closed must give the depth error and not a parse error, which shows
    // that the bound acts before the end of the text is reached. Brackets inside a string are
    // plain characters and add no level.
    const struct {
        const char* what;
        std::string text;
        bool accepted;
    } cases[] = {
        {"64 levels, the outer object counted", R"({"a":)" + nested_arrays(63) + "}", true},
        {"65 levels", R"({"a":)" + nested_arrays(64) + "}", false},
        {"65 levels of objects", repeated(R"({"a":)", 65) + "0" + repeated("}", 65), false},
        {"100,000 levels, then a key", R"({"a":)" + nested_arrays(100000) + R"(,"b":0})", false},
        {"100,000 levels never closed", repeated("[", 100000), false},
        {"brackets inside a text", R"({"a":")" + repeated("[{", 100000) + R"("})", true},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_call_json(c.text);
        EXPECT_EQ(parsed.ok(), c.accepted) << c.what;
        // Asks for the error just when there is one: if a text was wrongly accepted, the
        // expectation above has already failed and there is no error to read.
        if (!c.accepted && !parsed.ok()) {
            EXPECT_EQ(parsed.error(), too_deep) << c.what;
        }
    }
}

TEST(CallJson, ADeepCallIsRefusedAndAShallowOneReachesTheCommand) {
    TestApp app;
    // Left without its two closing braces so that each call below can put another key inside "req"
    // before closing it.
    const std::string login = R"({"req":{"email":"nobody@club.test","password":"wrong-pass")";
    const Reply plain = call_text(app, "login", login + "}}");
    ASSERT_FALSE(plain.ok);
    // The baseline must be the command's own refusal of the sign-in. Were it an argument error,
    // the comparison that follows would not show that the command ran.
    ASSERT_EQ(plain.error.find("invalid args"), std::string::npos) << plain.error;

    // A page's own extra key is ignored whatever it holds, up to the bound.
    EXPECT_EQ(call_text(app, "login", login + R"(,"extra":)" + nested_arrays(60) + "}}").error, plain.error);
    EXPECT_EQ(call_text(app, "login", login + R"(,"extra":)" + nested_arrays(100000) + "}}").error,
              "JSON nested deeper than 64 levels");
    // needs_setup uses no arguments, yet the call is still refused: the text is read in full
    // before a command is chosen. With 60 arrays it runs and answers true, since this app has no
    // manager yet.
    EXPECT_TRUE(call_text(app, "needs_setup", R"({"x":)" + nested_arrays(100000) + "}").error.starts_with("JSON"));
    EXPECT_EQ(call_text(app, "needs_setup", R"({"x":)" + nested_arrays(60) + "}").value, true);
}

TEST(CallJson, AKeyGivenTwiceIsRefusedByTheArgumentThatReadsIt) {
    TestApp app;
    const std::string admin = sign_in_admin(app);
    // Adds up the tables that the commands below would write to, audit rows included, so one
    // number shows whether any of them got as far as writing.
    const auto rows_written = [&] {
        std::lock_guard<std::mutex> lock(app.state().db_lock);
        return query_i64(app.db(),
                         "SELECT (SELECT COUNT(*) FROM audit_logs) + (SELECT COUNT(*) FROM settings) + "
                         "(SELECT COUNT(*) FROM members)");
    };
    // Taken after the manager is created, because that writes an audit row of its own.
    const std::int64_t rows_before = rows_written();

    // The error names the argument being read and, inside it, the repeated key. When a whole
    // argument is repeated, as with "token" or the second "config", both names are the same. In
    // import_members the first row is correct and the second is not, so the whole import has to be
    // refused. A key given three times reads like one given twice.
    const struct {
        const char* command;
        const char* text;
        const char* error;
    } cases[] = {
        {"save_wa_config",
         R"({"token":"TOKEN","config":{"phoneNumberId":"1","phoneNumberId":"2","token":"t","templateName":"n",)"
         R"("templateLang":"ar"}})",
         "invalid args `config` for command `save_wa_config`: duplicate field `phoneNumberId`"},
        {"import_members",
         R"({"token":"TOKEN","rows":[{"fullName":"Ali","phone":"01012345678"},)"
         R"({"fullName":"Omar","phone":"01087654321","fullName":"Omar Said"}],"recordPayments":false})",
         "invalid args `rows` for command `import_members`: duplicate field `fullName`"},
        {"login", R"({"req":{"email":"manager@club.test","email":"other@club.test","password":"club-pass-2024"}})",
         "invalid args `req` for command `login`: duplicate field `email`"},
        // Refused for the repeat, before the missing password is noticed.
        {"login", R"({"req":{"email":"a@club.test","email":"a@club.test"}})",
         "invalid args `req` for command `login`: duplicate field `email`"},
        {"save_settings", R"({"token":"TOKEN","values":{"gym_name":"A","gym_name":"B","gym_name":"C"}})",
         "invalid args `values` for command `save_settings`: duplicate field `gym_name`"},
        {"get_wa_config", R"({"token":"TOKEN","token":"TOKEN"})",
         "invalid args `token` for command `get_wa_config`: duplicate field `token`"},
        {"save_wa_config", R"({"token":"TOKEN","config":{"phoneNumberId":"1"},"config":["1","t","n","ar"]})",
         "invalid args `config` for command `save_wa_config`: duplicate field `config`"},
    };
    for (const auto& c : cases) {
        const Reply reply = call_text(app, c.command, with_token(c.text, admin));
        EXPECT_FALSE(reply.ok) << c.text;
        EXPECT_EQ(reply.error, c.error) << c.text;
    }
    // The correct first import row was not saved, and the refused sign-ins were not logged as
    // failed ones.
    EXPECT_EQ(rows_written(), rows_before);
}

// Repeats are checked where a key is read, so unknown keys do not break a call, and the same name
// at another depth is not a repeat.
TEST(CallJson, AKeyThatNothingReadsMayComeTwice) {
    TestApp app;
    const std::string admin = sign_in_admin(app);
    // The address and password are those of the manager created above, so each call has to
    // succeed. In the last text "email" appears at three depths, and the one directly inside "req"
    // is used.
    const char* texts[] = {
        R"({"req":{"email":"manager@club.test","password":"club-pass-2024","remember":1,"remember":2}})",
        R"({"req":{"email":"manager@club.test","password":"club-pass-2024"},"screen":"a","screen":"b"})",
        // The same name inside another object is another key.
        R"({"req":{"email":"manager@club.test","password":"club-pass-2024","extra":{"email":1}},"email":2})",
    };
    for (const char* text : texts) {
        const Reply reply = call_text(app, "login", text);
        EXPECT_TRUE(reply.ok) << text << ": " << reply.error;
    }
}

TEST(PageCall, TheBridgeReadsNameAndArgumentsOrRefusesTheCall) {
    const std::string malformed = "malformed command call";
    // An empty name marks a call that must be refused, and the last column then holds the start of
    // the error instead of the arguments. Missing arguments become an empty object, while an array
    // is passed on as it is, since its shape is for the command to judge. The broken text has 15
    // characters, so its error is at column 16.
    const struct {
        const char* what;
        std::string text;
        std::string name;  // empty: refused
        std::string arguments_or_error;
    } cases[] = {
        {"name and arguments", R"({"cmd":"login","args":{"req":[1,2]}})", "login", R"({"req":[1,2]})"},
        {"no arguments", R"({"cmd":"needs_setup"})", "needs_setup", "{}"},
        {"arguments not an object", R"({"cmd":"x","args":[1]})", "x", "[1]"},
        {"name twice", R"({"cmd":"login","cmd":"logout","args":{}})", "", malformed},
        {"arguments twice", R"({"cmd":"login","args":{},"args":{}})", "", malformed},
        {"name not a text", R"({"cmd":5,"args":{}})", "", malformed},
        {"no name", R"({"args":{}})", "", malformed},
        {"not an object", R"(["login",{}])", "", malformed},
        {"too deep", R"({"cmd":"login","args":)" + nested_arrays(100000) + "}",
         "", malformed + ": JSON nested deeper than 64 levels"},
        {"broken", R"({"cmd":"login",)", "", malformed + ": parse error at line 1, column 16: "},
    };
    for (const auto& c : cases) {
        const auto call = read_page_call(c.text);
        if (c.name.empty()) {
            ASSERT_FALSE(call.ok()) << c.what;
            EXPECT_TRUE(call.error().starts_with(c.arguments_or_error)) << c.what << ": " << call.error();
        } else {
            // Stops the test before the result is dereferenced if the call was refused.
            ASSERT_TRUE(call.ok()) << c.what << ": " << call.error();
            EXPECT_EQ(call->name, c.name) << c.what;
            EXPECT_EQ(call->arguments.dump(), c.arguments_or_error) << c.what;
        }
    }
    // A refusal for a malformed call is the whole text, not a prefix of something longer.
    EXPECT_EQ(read_page_call(R"({"cmd":5})").error(), malformed);
}

}  // namespace
}  // namespace zarvo::testing
