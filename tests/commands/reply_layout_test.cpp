// A big envelope laid out for the page: its head and its slices put back together give the
// envelope's value, whatever strings, nesting and spacing its rows hold; an envelope with nothing
// to slice is its own head and is not copied into one.
#include <gtest/gtest.h>

#include <string>

#include "commands/json_codec.hpp"
#include "commands/reply_layout.hpp"

namespace zarvo {
namespace {

// The head the page is given: the layout's, or the envelope in a head's frame when it has none.
Json head_of(const std::string& envelope, const ReplyLayout& layout) {
    return Json::parse(layout.head.empty() ? R"({"keys":[],"lists":[],"envelope":)" + envelope + "}" : layout.head);
}

// What the page does with a layout: the head's envelope, each slice's rows pushed onto its list.
Json joined(const std::string& envelope, const ReplyLayout& layout) {
    Json head = head_of(envelope, layout);
    Json value = head["envelope"]["value"];
    for (std::size_t index = 0; index < layout.slices.size(); ++index) {
        const ReplySlice& slice = layout.slices[index];
        EXPECT_EQ(head["lists"][index], slice.list);
        const Json rows = Json::parse("[" + envelope.substr(slice.begin, slice.end - slice.begin) + "]");
        const Json& key = head["keys"][slice.list];
        Json& target = key.is_null() ? value : value[key.get<std::string>()];
        for (const Json& row : rows) target.push_back(row);
    }
    return value;
}

TEST(ReplyLayout, HeadAndSlicesGiveBackTheValue) {
    const std::string tricky = R"({"name":"a \"quoted\" ] name \\","note":"}{[,","n":-1.5e3,"ok":true,"x":null})";
    const struct {
        const char* what;
        std::string envelope;
        std::size_t slices;
    } cases[] = {
        {"the reply itself a list", R"({"ok":true,"value":[1,2,3,4,5]})", 3},
        {"rows that hold brackets, quotes and escapes",
         "{\"ok\":true,\"value\":{\"rows\":[" + tricky + "," + tricky + "," + tricky + "],\"total\":3}}", 2},
        {"two long lists beside short ones and nested lists",
         R"({"ok":true,"value":{"a":[[1],[2],[3]],"short":[1,2],"b":[{"c":[1,2,3,4]},{},{},{}],"n":{"d":[1,2,3,4]}}})", 4},
        {"spacing the writers never use", "{ \"ok\" : true , \"value\" : { \"a\" : [ 1 , 2 , 3 ] } }", 2},
        {"an exact number of slices", R"({"ok":true,"value":[1,2,3,4]})", 2},
        {"no list longer than one slice", R"({"ok":true,"value":{"a":[1,2],"b":"[1,2,3]"}})", 0},
        {"an empty list and an empty object", R"({"ok":true,"value":{"a":[],"b":{}}})", 0},
        {"a failed call", R"({"ok":false,"error":"NOT_FOUND"})", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ReplyLayout layout = lay_out_reply(c.envelope, 2);
        EXPECT_EQ(layout.slices.size(), c.slices);
        EXPECT_EQ(layout.head.empty(), c.slices == 0);
        const Json whole = Json::parse(c.envelope);
        EXPECT_EQ(head_of(c.envelope, layout)["envelope"].value("ok", false), whole.value("ok", false));
        if (whole.contains("value")) {
            EXPECT_EQ(joined(c.envelope, layout), whole["value"]);
        }
    }
}

TEST(ReplyLayout, AnEnvelopeThatCannotBeReadGoesAsOnePiece) {
    for (const std::string broken : {R"({"ok":true,"value":[1,2,3)", R"({"ok":true,"value":"unended)", "", "[1,2,3]"}) {
        SCOPED_TRACE(broken);
        const ReplyLayout layout = lay_out_reply(broken, 2);
        EXPECT_TRUE(layout.slices.empty());
        EXPECT_TRUE(layout.head.empty());
    }
}

}  // namespace
}  // namespace zarvo
