// The exercise counts read from a program document's text, checked against a full parse of the
// same text: the lists count from the text alone, and a count that drifts from what the
// document holds would show a program as done, or never done.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "training/program_data.hpp"

namespace zarvo::testing {
namespace {

using Counts = std::optional<std::vector<std::int64_t>>;

// The counts as the document reads once parsed whole.
Counts parsed_counts(const std::string& text) {
    // With a null callback and exceptions switched off, malformed text comes back as a discarded
    // value instead of throwing. The next line can then give the same "no counts" answer for bad
    // JSON and for a top value of another kind, such as a bare 5.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    // The parser keeps the last value when an object repeats a key, so a document whose second
    // "days" is 5 finds 5 here and has no counts, even if the first one was a good array.
    const auto days = document.find("days");
    if (days == document.end() || !days->is_array()) return std::nullopt;
    std::vector<std::int64_t> counts;
    for (const nlohmann::json& day : *days) {
        // A day that isn't an object gets its own end iterator as a filler. The next line tests
        // is_object again before anything else, so that filler is never dereferenced.
        const auto exercises = day.is_object() ? day.find("exercises") : day.end();
        const bool listed = day.is_object() && exercises != day.end() && exercises->is_array();
        // A day without an exercise array still adds a 0, which keeps each count at its day's
        // position. Leaving such days out would shift the later ones: a number, a day with one
        // exercise and a boolean must read 0, 1, 0.
        counts.push_back(listed ? static_cast<std::int64_t>(exercises->size()) : 0);
    }
    return counts;
}

// Turns counts into text so that a failed comparison prints both sides readably. Each number is
// followed by a space, so 3 and 0 give "[3 0 ]", while "none" keeps a document without a day list
// apart from "[]", a list with zero days.
std::string describe(const Counts& counts) {
    if (!counts) return "none";
    std::string text = "[";
    for (const std::int64_t count : *counts) text += std::to_string(count) + " ";
    return text + "]";
}

// A text and the counts it must give: nullopt when it isn't valid JSON or has no day array at the
// top, an empty vector when that array is there but empty.
struct Case {
    std::string document;
    Counts expected;
};

const std::vector<Case>& cases() {
    // Built on the first call and kept until the process ends, so the reference handed out stays
    // valid for the whole loop over it.
    static const std::vector<Case> table = {
        // Plain shapes.
        {R"({"days":[{"exercises":[1,2,3]},{"exercises":[]},{}]})", std::vector<std::int64_t>{3, 0, 0}},
        {R"({"days":[]})", std::vector<std::int64_t>{}},
        {" \n\t{ \"days\" :\r\n [ { \"exercises\" : [ {\"name\" : \"a\"} ,\n {\"name\":\"b\"} ] } ] } \r\n",
         std::vector<std::int64_t>{2}},
        {R"({"days":[{"exercises":[[1,2,3],{"a":[1,2]},"s",null,true,false,-1.5e3,0,-0,12.25E-2]}]})",
         std::vector<std::int64_t>{10}},
        // Texts that look like structure.
        {R"({"days":[{"title":"exercises: [1,2]","exercises":[{"name":"\"exercises\":[1,2,3]"}]}]})",
         std::vector<std::int64_t>{1}},
        {R"({"days":[{"title":"a\\\"b\\\\","exercises":[{"notes":"\\\\\"],{\\"},"x"]}]})",
         std::vector<std::int64_t>{2}},
        {R"({"title":"{[\"days\":[","days":[{"exercises":["]}","[{"]}]})", std::vector<std::int64_t>{2}},
        // Only the top object's "days" and each day's own "exercises" count.
        {R"({"days":[{"exercises":[{"name":"x","exercises":[1,2,3,4]},{"sets":[{"exercises":[1]}]}]}]})",
         std::vector<std::int64_t>{2}},
        {R"({"plan":{"days":[{"exercises":[1]}]}})", std::nullopt},
        {R"({"meta":{"days":[]},"days":[{"days":[1,2],"exercises":[1,2]}],"extra":[{"days":[]}]})",
         std::vector<std::int64_t>{2}},
        {R"({"days":[{"cardio":{"exercises":[1,2,3]},"exercises":[1]}]})", std::vector<std::int64_t>{1}},
        {R"([{"days":[{"exercises":[1]}]}])", std::nullopt},
        // Days and exercises of the wrong kind.
        {R"({"days":[5,"x",null,[{"exercises":[1]}],{"exercises":[1]},true]})",
         std::vector<std::int64_t>{0, 0, 0, 0, 1, 0}},
        {R"({"days":[{"exercises":{"a":1}},{"exercises":"[1,2]"},{"exercises":null},{"exercises":7}]})",
         std::vector<std::int64_t>{0, 0, 0, 0}},
        {R"({"days":{"0":{"exercises":[1]}}})", std::nullopt},
        {R"({"days":null})", std::nullopt},
        {R"({"days":"[]"})", std::nullopt},
        {"null", std::nullopt},
        {"5", std::nullopt},
        {R"("days")", std::nullopt},
        {"{}", std::nullopt},
        // Keys spelled with escapes are the same keys; a key given twice counts by its last value.
        {R"({"d\u0061ys":[{"\u0065xercises":[1,2]}]})", std::vector<std::int64_t>{2}},
        {R"({"days\u0000":[{"exercises":[1]}]})", std::nullopt},
        {R"({"days":[{"exercises":[1]}],"days":[{"exercises":[1,2]},{}]})", std::vector<std::int64_t>{2, 0}},
        {R"({"days":[{"exercises":[1]}],"days":5})", std::nullopt},
        {R"({"days":[{"exercises":[1,2],"exercises":[1]}]})", std::vector<std::int64_t>{1}},
        {R"({"days":[{"exercises":[1,2],"exercises":"x"}]})", std::vector<std::int64_t>{0}},
        // Strings and numbers at the edges of the grammar that still parse.
        {R"({"days":[{"exercises":["\uD83D\uDE00","\u0000","\/\b\f\n\r\t","تمرين 😀"]}]})",
         std::vector<std::int64_t>{4}},
        {R"({"days":[{"exercises":[1e-400,123456789012345678901234567890,-0.0e+0,1E308]}]})",
         std::vector<std::int64_t>{4}},
        // Not JSON.
        {"not json", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {R"({"days":[})", std::nullopt},
        {R"({"days":[{"exercises":[1,2,]}]})", std::nullopt},
        {R"({"days":[],})", std::nullopt},
        {R"({,"days":[]})", std::nullopt},
        {R"({"days":[1 2]})", std::nullopt},
        {R"({"days" [1]})", std::nullopt},
        {R"({'days':[]})", std::nullopt},
        {R"({days:[]})", std::nullopt},
        {R"({"days":[]}x)", std::nullopt},
        {R"({"days":[]} {})", std::nullopt},
        {R"({"days":[{"exercises":[01]}]})", std::nullopt},
        {R"({"days":[{"exercises":[1.]}]})", std::nullopt},
        {R"({"days":[{"exercises":[.5]}]})", std::nullopt},
        {R"({"days":[{"exercises":[+1]}]})", std::nullopt},
        {R"({"days":[{"exercises":[-]}]})", std::nullopt},
        {R"({"days":[{"exercises":[1e]}]})", std::nullopt},
        {R"({"days":[{"exercises":[1e400]}]})", std::nullopt},
        {R"({"days":[{"exercises":[-2.5E+999]}]})", std::nullopt},
        {R"({"days":[{"exercises":[tru]}]})", std::nullopt},
        {R"({"days":[{"exercises":[NaN]}]})", std::nullopt},
        {R"({"days":[{"exercises":["abc]}]})", std::nullopt},
        {R"({"days":[{"exercises":["\q"]}]})", std::nullopt},
        {R"({"days":[{"exercises":["\u12G4"]}]})", std::nullopt},
        {R"({"days":[{"exercises":["\uD800"]}]})", std::nullopt},
        {R"({"days":[{"exercises":["\uDC00\uD800"]}]})", std::nullopt},
        {R"({"days":[{"exercises":["\uD800\u0041"]}]})", std::nullopt},
        {"{\"days\":[{\"exercises\":[\"tab\there\"]}]}", std::nullopt},
        {"{\"days\":[{\"exercises\":[\"\xC0\xAF\"]}]}", std::nullopt},
        {"{\"days\":[{\"exercises\":[\"\xED\xA0\x80\"]}]}", std::nullopt},
        {"{\"days\":[{\"exercises\":[\"\xE2\x82\"]}]}", std::nullopt},
        {R"({"days":[{"exercises":[1]}]} // note)", std::nullopt},
    };
    return table;
}

// The counter is compared with the full parse and also with the answer written in the table. The
// second comparison is needed because the parse would not expose a misreading that both sides
// share.
TEST(ProgramDataTest, CountsMatchAFullParseOfTheDocument) {
    for (const Case& c : cases()) {
        // The assertions below sit on the same lines for all the cases, so the trace is what tells
        // which document failed.
        SCOPED_TRACE(c.document);
        const Counts counted = exercise_counts_by_day(c.document);
        EXPECT_EQ(describe(counted), describe(parsed_counts(c.document)));
        EXPECT_EQ(describe(counted), describe(c.expected));

        // Stays 0 when there are no counts, so a malformed document must give a weekly total of 0
        // rather than an error.
        std::int64_t total = 0;
        if (counted) {
            for (const std::int64_t count : *counted) total += count;
        }
        EXPECT_EQ(exercises_per_week(c.document), total);
    }
}

TEST(ProgramDataTest, DeepNestingAndLongDocumentsAreReadWithoutTrouble) {
    // Nesting far past any call's depth bound sits inside an exercise and counts as one.
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');
    // The whole tower of brackets is one element of the exercise list and the named object is the
    // other, hence 2. A counter that also added up inner arrays would give far more.
    const std::string nested = R"({"days":[{"exercises":[)" + deep + R"(,{"name":"x"}]}]})";
    EXPECT_EQ(describe(exercise_counts_by_day(nested)), "[2 ]");
    // Here 20,000 brackets open and none closes. The text ends inside the tower, so it must be
    // given up as malformed instead of reporting what was counted so far.
    EXPECT_EQ(describe(exercise_counts_by_day(R"({"days":[{"exercises":[)" + std::string(20000, '['))), "none");

    // A document near the size bound: 7 days of 300 exercises with Arabic notes.
    std::string days;
    for (int day = 0; day < 7; ++day) {
        std::string exercises;
        for (int ex = 0; ex < 300; ++ex) {
            // Commas go before each item but the first, here and for the days below. A trailing
            // comma would make the document invalid, and the counter and the parse would then
            // agree on "none".
            if (ex) exercises += ',';
            exercises += R"({"name":"سكوات \"أمامي\"","sets":"3×12","rest":"60 s","weight":null,"notes":"ركز"})";
        }
        if (day) days += ',';
        days += R"({"day":"السبت","title":"Legs","exercises":[)" + exercises + "]}";
    }
    const std::string big = R"({"days":[)" + days + R"(],"meals":[],"macros":{"calories":0},"tips":[]})";
    // Guards the test's own premise: if the sample exercise is ever shortened, the test stops here
    // instead of passing on a small document.
    ASSERT_GT(big.size(), 200'000u);
    EXPECT_EQ(describe(exercise_counts_by_day(big)), describe(parsed_counts(big)));
    // 7 days of 300 exercises make 2,100. The fixed number backs up the comparison above, which
    // would also hold if both sides gave "none".
    EXPECT_EQ(exercises_per_week(big), 2100);
}

}  // namespace
}  // namespace zarvo::testing
