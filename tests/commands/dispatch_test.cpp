// The road every call takes: name lookup, argument reading in parameter order, and the
// reply texts, on a small table of its own so each reading rule is seen in isolation.
#include <gtest/gtest.h>

#include "commands/command_table.hpp"
#include "support/test_app.hpp"

namespace zarvo {
namespace {

// The record that the tests below send in and read back. Its first four members have no default in
// the JSON form, while is_system and created_at may be missing from a payload.
struct Note {
    std::string id;
    std::string name;
    std::string body;
    std::optional<std::string> lang;
    bool is_system = false;
    std::int64_t created_at = 0;

    // The order of this list matters twice: it is the key order of a written note and the position
    // order when a note arrives as an array. Moving a field breaks the exact texts expected below.
    static constexpr auto json_form() {
        return record_form("Note", field("id", &Note::id), field("name", &Note::name), field("body", &Note::body),
                           field("lang", &Note::lang), field_or_default("isSystem", &Note::is_system),
                           field_or_default("createdAt", &Note::created_at));
    }
};

// Counts entries into the three echo handlers, so a test can show that a refused call never
// reached its handler.
int calls = 0;

Result<std::int64_t> echo_amount(AppState&, const std::string&, std::int64_t amount) {
    ++calls;
    return amount;
}
// Takes one parameter of each optional and collection kind. An empty optional is written as an
// explicit null, so the reply shows how a left-out argument was read.
Result<Json> echo_kinds(AppState&, const std::string&, std::optional<std::int64_t> limit, bool blocked,
                        std::optional<double> weight, std::optional<std::string> note, std::vector<std::string> keys,
                        std::map<std::string, std::string> values) {
    ++calls;
    Json out = Json::object();
    out["limit"] = limit ? Json(*limit) : Json(nullptr);
    out["blocked"] = blocked;
    out["weight"] = weight ? Json(*weight) : Json(nullptr);
    out["note"] = note ? Json(*note) : Json(nullptr);
    out["keys"] = keys;
    out["values"] = to_json(values);
    return out;
}
Result<Note> echo_note(AppState&, const std::string&, const Note& note) {
    ++calls;
    return note;
}
// These three handlers cover the outcomes without a value: plain success, success with an empty
// optional, and a failure carrying its own text.
Result<void> nothing(AppState&) { return done; }
Result<std::optional<std::string>> absent(AppState&) { return std::optional<std::string>(); }
Result<void> refuse(AppState&, const std::string&) { return fail("لا يمكن"); }

class DispatchTest : public ::testing::Test {
protected:
    DispatchTest() {
        // The key names pair up by position with the handler's parameters after AppState. Reading
        // follows this order, which is why a bad token is reported before a bad amount.
        table.add("echo_amount", echo_amount, {"token", "amount"});
        table.add("echo_kinds", echo_kinds, {"token", "limit", "blocked", "weight", "note", "keys", "values"});
        table.add("echo_note", echo_note, {"token", "note"});
        table.add("nothing", nothing);
        table.add("absent_value", absent);
        table.add("refuse_it", refuse, {"token"});
        // The counter is global and outlives a fixture, so it starts again at zero for each test
        // run in the same process.
        calls = 0;
    }

    struct TextReply {
        bool ok = false;
        std::string body;
    };

    // Dispatches and copies the reply body into an ordinary string. An empty reply means the name
    // is not in the table, and the not-found text is then produced here from the name as it was
    // given.
    TextReply call(std::string_view name, std::string_view json) {
        const Json args = Json::parse(json);
        auto reply = table.dispatch(app.state(), name, args);
        if (!reply) return {false, command_not_found_text(name)};
        return {reply->ok, std::string(reply->body)};
    }
    std::string error(std::string_view name, std::string_view json) {
        auto reply = call(name, json);
        // EXPECT rather than ASSERT, because an ASSERT returns without a value and cannot be used
        // in a function that returns a string.
        EXPECT_FALSE(reply.ok) << reply.body;
        return reply.body;
    }

    testing::TestApp app;
    CommandTable table;
};

TEST_F(DispatchTest, NamesMatchWholeAndCaseSensitive) {
    EXPECT_EQ(error("Echo_amount", R"({"token":"t","amount":1})"), "Command Echo_amount not found");
    // The trailing space belongs to the name, so the lookup fails and the text shows two spaces
    // before "not found".
    EXPECT_EQ(error("echo_amount ", R"({"token":"t","amount":1})"), "Command echo_amount  not found");
    EXPECT_EQ(error("echo", "{}"), "Command echo not found");
    EXPECT_EQ(calls, 0);
}

TEST_F(DispatchTest, IntegersAreStrict) {
    struct Case {
        const char* amount;
        bool accepted;
        const char* reason;
    };
    // A number written with a fraction or an exponent is refused even when its value is whole: 1e3
    // is read as floating point and quoted back as 1000.0. The largest 64-bit value, ending in
    // 807, passes, and one more, ending in 808, is out of range.
    const Case cases[] = {
        {"12", true, ""},
        {"-5", true, ""},
        {"9223372036854775807", true, ""},
        {"12.5", false, "invalid type: floating point `12.5`, expected i64"},
        {"12.0", false, "invalid type: floating point `12.0`, expected i64"},
        {"1e3", false, "invalid type: floating point `1000.0`, expected i64"},
        {"\"12\"", false, "invalid type: string \"12\", expected i64"},
        {"9223372036854775808", false, "invalid value: integer `9223372036854775808`, expected i64"},
        {"true", false, "invalid type: boolean `true`, expected i64"},
        {"null", false, "invalid type: null, expected i64"},
    };
    for (const Case& c : cases) {
        // The amount is pasted in as raw JSON, so the parser sees the literal as written; the
        // string case therefore brings its own quotes.
        const auto reply = call("echo_amount", std::string(R"({"token":"t","amount":)") + c.amount + "}");
        EXPECT_EQ(reply.ok, c.accepted) << c.amount;
        if (c.accepted) {
            EXPECT_EQ(reply.body, Json::parse(c.amount).dump()) << c.amount;
        } else {
            EXPECT_EQ(reply.body, std::string("invalid args `amount` for command `echo_amount`: ") + c.reason);
        }
    }
}

TEST_F(DispatchTest, TokenIsReadFirstAndOnlyTheFirstFailureIsReported) {
    // Both arguments are bad here, a missing token and a string amount, yet the reply names the
    // token alone.
    EXPECT_EQ(error("echo_amount", R"({"amount":"x"})"),
              "invalid args `token` for command `echo_amount`: command echo_amount missing required key token");
    EXPECT_EQ(error("echo_amount", R"({"token":null,"amount":1})"),
              "invalid args `token` for command `echo_amount`: invalid type: null, expected a string");
    // An empty string is still a string, so the token passes at this stage and reading moves on to
    // the amount.
    EXPECT_EQ(error("echo_amount", R"({"token":"","amount":1.5})"),
              "invalid args `amount` for command `echo_amount`: invalid type: floating point `1.5`, expected i64");
    // A whole payload that is an array has no keys at all.
    EXPECT_EQ(error("echo_amount", R"(["t", 1])"),
              "invalid args `token` for command `echo_amount`: command echo_amount missing required key token");
    EXPECT_EQ(calls, 0);
}

TEST_F(DispatchTest, OptionalAndCollectionKinds) {
    // The limit is left out and comes back as null, the whole number 80 is accepted for a
    // floating-point parameter, and an empty note stays an empty string instead of turning into
    // null.
    auto reply = call("echo_kinds", R"({"token":"t","blocked":false,"weight":80,"note":"","keys":[],"values":{}})");
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(Json::parse(reply.body),
              Json::parse(R"({"limit":null,"blocked":false,"weight":80.0,"note":"","keys":[],"values":{}})"));

    // An explicit null for limit is accepted just like a missing key, and weight and note are both
    // absent.
    reply = call("echo_kinds", R"({"token":"t","limit":null,"blocked":true,"keys":["a"],"values":{"k":"v"}})");
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(Json::parse(reply.body)["note"], nullptr);

    EXPECT_EQ(error("echo_kinds", R"({"token":"t","limit":"300","blocked":true,"keys":[],"values":{}})"),
              "invalid args `limit` for command `echo_kinds`: invalid type: string \"300\", expected i64");
    EXPECT_EQ(error("echo_kinds", R"({"token":"t","blocked":1,"keys":[],"values":{}})"),
              "invalid args `blocked` for command `echo_kinds`: invalid type: integer `1`, expected a boolean");
    // The first element is fine and the second is not. The message names the argument, not the
    // position inside the list; the map case below likewise leaves out the entry's key.
    EXPECT_EQ(error("echo_kinds", R"({"token":"t","blocked":true,"keys":["a",2],"values":{}})"),
              "invalid args `keys` for command `echo_kinds`: invalid type: integer `2`, expected a string");
    EXPECT_EQ(error("echo_kinds", R"({"token":"t","blocked":true,"keys":[],"values":{"tax_percent":14}})"),
              "invalid args `values` for command `echo_kinds`: invalid type: integer `14`, expected a string");
}

TEST_F(DispatchTest, RecordsInObjectAndArrayForm) {
    // Extra keys are ignored; defaulted fields take their defaults; keys come back in declaration order.
    auto reply = call("echo_note", R"({"token":"t","note":{"body":"b","id":"1","name":"n","lang":null,"extra":5}})");
    ASSERT_TRUE(reply.ok) << reply.body;
    // Compared as exact text, because parsing first could hide a wrong key order: the payload gave
    // body, id, name and the reply gives id, name, body.
    EXPECT_EQ(reply.body, R"({"id":"1","name":"n","body":"b","lang":null,"isSystem":false,"createdAt":0})");

    // An optional field may be left out of the object form.
    EXPECT_TRUE(call("echo_note", R"({"token":"t","note":{"id":"1","name":"n","body":"b"}})").ok);

    const std::string prefix = "invalid args `note` for command `echo_note`: ";
    EXPECT_EQ(error("echo_note", R"({"token":"t","note":{"id":"1","name":"n"}})"), prefix + "missing field `body`");
    // A default covers a missing key, not a null one: isSystem may be left out, but null is
    // refused as a non-boolean.
    EXPECT_EQ(error("echo_note", R"({"token":"t","note":{"id":"1","name":"n","body":"b","isSystem":null}})"),
              prefix + "invalid type: null, expected a boolean");

    // Four elements fill id, name, body and lang by position, and the last two fields fall back to
    // their defaults.
    reply = call("echo_note", R"({"token":"t","note":["1","n","b",null]})");
    ASSERT_TRUE(reply.ok) << reply.body;
    EXPECT_EQ(Json::parse(reply.body)["createdAt"], 0);
    // In array form lang needs its place, even as null. Three elements stop short of it and are
    // refused, though the object form may omit the key.
    EXPECT_EQ(error("echo_note", R"({"token":"t","note":["1","n","b"]})"),
              prefix + "invalid length 3, expected struct Note with 6 elements");
    // The record has six fields, so a seventh element is refused instead of being ignored like an
    // extra object key.
    EXPECT_EQ(error("echo_note", R"({"token":"t","note":["1","n","b",null,true,5,7]})"),
              prefix + "invalid length 7, expected fewer elements in array");
    EXPECT_EQ(error("echo_note", R"({"token":"t","note":"x"})"),
              prefix + "invalid type: string \"x\", expected struct Note");
}

TEST_F(DispatchTest, RepliesCarryValuesAndErrorTextsUnchanged) {
    EXPECT_EQ(call("nothing", "{}").body, "null");
    // The payload is an array and so has no keys, which does no harm to a command that reads none.
    EXPECT_EQ(call("absent_value", "[]").body, "null");
    // The handler's own failure text arrives without the "invalid args" prefix, which belongs to
    // failures in reading arguments.
    EXPECT_EQ(error("refuse_it", R"({"token":"t"})"), "لا يمكن");
}

TEST_F(DispatchTest, RawBytePayloadSuppliesNoArgument) {
    // A null payload pointer stands for a call that came with raw bytes instead of JSON. A command
    // without parameters still succeeds; the one below fails on its first key, with a text
    // different from that for a missing key.
    auto reply = table.dispatch(app.state(), "nothing", Payload{nullptr});
    ASSERT_TRUE(reply && reply->ok);
    reply = table.dispatch(app.state(), "refuse_it", Payload{nullptr});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body,
              "invalid args `token` for command `refuse_it`: command refuse_it expected a value for key token but "
              "the IPC call used a bytes payload");
}

}  // namespace
}  // namespace zarvo

namespace zarvo {
namespace {

// The reply as an ordinary string, for comparing.
template <class T>
std::string text_of(const T& value) {
    return std::string(json_text(value));
}

// The reply text is written straight from the records; it must say exactly what the JSON
// tree would, for every kind of text stored data can hold.
TEST(ReplyText, MatchesTheJsonTreeAndReplacesInvalidUtf8) {
    // The notes mix escapes, control characters, multi-byte text, an empty optional beside an
    // empty string, and the largest 64-bit integer. The third name is built with its length, 6,
    // because a plain literal would end at the embedded zero byte.
    const std::vector<Note> notes = {
        {"1", "plain", "ascii", std::nullopt, true, -5},
        {"2", "quote \" back \\ slash / tab\t line\n cr\r bell\x07 del\x7f", "عربي ✓ 😀", std::string(""), false, 0},
        {"3", std::string("nul\0in", 6), "x", std::string("lang"), false, 9223372036854775807},
    };
    EXPECT_EQ(text_of(notes), dump_json(to_json(notes)));
    EXPECT_EQ(text_of(std::map<std::string, std::string>{{"b", "2"}, {"a\"", "1"}}), R"({"a\"":"1","b":"2"})");
    EXPECT_EQ(text_of(std::pair<std::int64_t, std::optional<std::string>>{3, std::nullopt}), "[3,null]");
    EXPECT_EQ(text_of(std::optional<double>(80.0)), "80.0");

    // Broken bytes in old data become U+FFFD instead of failing the reply.
    const std::string broken = "a\xff" "b\xc3";
    // Each broken byte gives one U+FFFD, which is the three bytes EF BF BD. The literals are split
    // before "b" because b is a hex digit and would otherwise be taken into the escape.
    EXPECT_EQ(text_of(broken), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
    EXPECT_EQ(Json::parse(text_of(broken)).get<std::string>(), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

// Long texts are scanned eight bytes at a time: a byte that needs escaping must be found at
// every place inside a word, and in the tail after the last whole word.
TEST(ReplyText, FindsEveryByteThatNeedsEscapingInLongTexts) {
    // The zero byte is built by count, since the literal "\0" would convert to an empty string.
    // The last entry is valid two-byte text, which has to pass through whole.
    const std::string specials[] = {"\"", "\\", "\n", std::string(1, '\x1f'), std::string(1, '\0'), "\xff", "é"};
    for (const std::string& special : specials) {
        // Nineteen bytes make two whole words and a tail of three: places 0 to 7, 8 to 15 and 16
        // to 18.
        for (std::size_t place = 0; place < 19; ++place) {
            std::string text(19, 'A');
            // The two-byte character replaces a single A, so that text grows to 20 bytes, and at
            // place 7 it lies across the border between the first two words.
            text.replace(place, 1, special);
            EXPECT_EQ(text_of(text), dump_json(Json(text))) << "byte at " << place;
        }
    }
}

// A list written row by row reads back as the same list, and big lists leave the ordinary heap.
TEST(ReplyText, RowByRowListsMatchTheirTree) {
    // A list finished without a row must still give both brackets.
    JsonArrayWriter empty;
    EXPECT_EQ(std::string(std::move(empty).finish().text), "[]");

    // 3 << 20 is 3,145,728 characters, so the three rows together pass nine million bytes.
    const std::string photo = "data:image/jpeg;base64," + std::string(3 << 20, 'Q');
    JsonArrayWriter rows;
    Json expected = Json::array();
    for (int i = 0; i < 3; ++i) {
        const Note note{std::to_string(i), "name " + std::to_string(i), photo, std::nullopt, i % 2 == 0, i};
        rows.add(note);
        expected.push_back(to_json(note));
    }
    // Finishing consumes the writer, hence the move; no row may be added to it afterwards.
    const JsonArrayText list = std::move(rows).finish();
    EXPECT_EQ(Json::parse(list.text), expected);
}

}  // namespace
}  // namespace zarvo
