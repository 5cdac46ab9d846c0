// The memory behind reply texts: a text keeps every byte however it grows (on the heap, into a
// kept block, by a lengthened mapping), takes its envelope in place, and the blocks kept
// between calls stay within their bounds whichever thread lets a text go.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/json_codec.hpp"
#include "commands/reply_text.hpp"

namespace zarvo {
namespace {

// A text of `bytes` bytes that no two places of repeat in a short cycle, so a misplaced copy shows.
std::string pattern(std::size_t bytes, unsigned seed) {
    std::string text(bytes, ' ');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : text) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>('!' + (state >> 16) % 90);
    }
    return text;
}

// Written a piece at a time, as the JSON writers do.
ReplyText written(const std::string& text, std::size_t piece) {
    ReplyText out;
    for (std::size_t at = 0; at < text.size(); at += piece) out.append(std::string_view(text).substr(at, piece));
    return out;
}

TEST(ReplyTextMemory, ATextKeepsEveryByteAsItGrowsFromTheHeapIntoMappedBlocks) {
    trim_reply_pool();
    // Below the mapping threshold, across it, and far past it (lengthened mappings), in pieces
    // of one byte, of a typical field and of a photo.
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, reply_mapping_threshold - 40,
                                    reply_mapping_threshold + 1, 9 * reply_mapping_threshold + 7}) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{37}, std::size_t{48'000}}) {
            if (piece == 1 && bytes > reply_mapping_threshold) continue;  // slow and says nothing more
            SCOPED_TRACE(std::to_string(bytes) + " bytes in pieces of " + std::to_string(piece));
            const std::string expected = pattern(bytes, static_cast<unsigned>(bytes + piece));
            const ReplyText text = written(expected, piece);
            ASSERT_EQ(text.size(), expected.size());
            EXPECT_TRUE(std::string_view(text) == expected);
            EXPECT_EQ(text.c_str()[text.size()], '\0');
        }
    }
    // A text grown again after its block came from the pool keeps its bytes too.
    const std::string first = pattern(3 * reply_mapping_threshold, 1);
    { const ReplyText gone = written(first, 4096); }
    ASSERT_GT(reply_pool_figures().blocks, 0u);
    const std::string second = pattern(20 * reply_mapping_threshold, 2);
    EXPECT_TRUE(std::string_view(written(second, 65'536)) == second);
}

TEST(ReplyTextMemory, CopiesMovesAndComparisonsBehaveAsAStringsDo) {
    const ReplyText empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(std::string(empty.c_str()), "");
    EXPECT_TRUE(empty == "");

    ReplyText small = "null";
    ReplyText copy = small;
    copy += ",x";
    EXPECT_TRUE(small == "null");
    EXPECT_TRUE(copy == "null,x");

    const std::string big = pattern(2 * reply_mapping_threshold, 3);
    ReplyText moved = written(big, 1000);
    const char* bytes = moved.data();
    ReplyText taken = std::move(moved);
    EXPECT_EQ(taken.data(), bytes);  // a move hands the block over
    EXPECT_TRUE(moved.empty());
    moved = taken;  // and a copy makes a block of its own
    EXPECT_NE(moved.data(), taken.data());
    EXPECT_TRUE(std::string_view(moved) == big);
}

// The envelope goes around the text where it lies, big or small, even when the text ends
// exactly at its block's end; a head bigger than the room before the text is written the slow
// way with the same result.
TEST(ReplyTextMemory, AFrameGoesAroundTheTextInPlaceOrElseTheSlowWay) {
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{5}, std::size_t{4000}, 3 * reply_mapping_threshold}) {
        SCOPED_TRACE(bytes);
        const std::string body = pattern(bytes, 4);
        ReplyText text = written(body, 512);
        const char* before = text.data();
        text.frame("{\"ok\":true,\"value\":", "}");
        EXPECT_TRUE(std::string_view(text) == "{\"ok\":true,\"value\":" + body + "}");
        if (bytes > 0) {
            EXPECT_EQ(text.data() + 19, before);
        }
    }

    // Filled to the last byte its capacity allows: the tail still fits after it.
    ReplyText full;
    full.reserve(2 * reply_mapping_threshold);
    const std::string filler = pattern(full.capacity(), 5);
    full.append(filler);
    ASSERT_EQ(full.size(), full.capacity());
    const char* before = full.data();
    full.frame("[", "]");
    EXPECT_EQ(full.data() + 1, before);
    EXPECT_TRUE(std::string_view(full) == "[" + filler + "]");
    full += "more";  // past the capacity by the tail: the next append moves the text on
    EXPECT_TRUE(std::string_view(full) == "[" + filler + "]more");

    const std::string long_head = pattern(4096, 6);
    ReplyText text = written(pattern(100, 7), 10);
    text.frame(long_head, "!");
    EXPECT_TRUE(std::string_view(text) == long_head + pattern(100, 7) + "!");
}

TEST(ReplyTextMemory, ThePoolKeepsABoundedAmountAndNoBlockTooBigToKeep) {
    trim_reply_pool();
    EXPECT_EQ(reply_pool_figures().bytes, 0u);
    {
        // A list with every photo: far past what a block may be to be kept.
        ReplyText huge;
        huge.reserve(reply_pool_block_limit + reply_mapping_threshold);
        huge.append(pattern(1000, 8));
    }
    EXPECT_EQ(reply_pool_figures().bytes, 0u);

    // Many big texts let go at once: the pool keeps no more than its limit.
    {
        std::vector<ReplyText> texts(12);
        for (ReplyText& text : texts) text.reserve(reply_pool_block_limit / 2);
    }
    const ReplyPoolFigures kept = reply_pool_figures();
    EXPECT_GT(kept.blocks, 0u);
    EXPECT_LE(kept.bytes, reply_pool_limit);

    // A text of a size the pool holds takes a kept block instead of new memory.
    {
        ReplyText again;
        again.reserve(reply_pool_block_limit / 2);
        EXPECT_EQ(reply_pool_figures().blocks, kept.blocks - 1);
    }
    EXPECT_EQ(reply_pool_figures().blocks, kept.blocks);
    trim_reply_pool();
    EXPECT_EQ(reply_pool_figures().blocks, 0u);
}

TEST(ReplyTextMemory, OnceNoBigTextIsAliveThePoolKeepsOnlyAModestAmount) {
    trim_reply_pool();
    {
        // A burst of big replies: those let go while another is still being written or sent stay
        // for the next one of the burst.
        std::vector<ReplyText> texts(4);
        for (ReplyText& text : texts) text.reserve(reply_pool_block_limit / 2);
        texts.resize(1);
        EXPECT_GE(reply_pool_figures().bytes, 3 * (reply_pool_block_limit / 2));
    }
    // The last one gone, the desk has its answers: the pool gives back all but a modest amount.
    const ReplyPoolFigures kept = reply_pool_figures();
    EXPECT_GT(kept.blocks, 0u);
    EXPECT_LE(kept.bytes, reply_pool_idle_limit);
    trim_reply_pool();
}

// Texts written on several threads and let go on others, as the desktop's workers hand their
// replies to the window's thread.
TEST(ReplyTextMemory, TextsWrittenAndLetGoOnDifferentThreadsKeepTheirBytes) {
    constexpr int writers = 6, rounds = 8;
    std::vector<std::vector<ReplyText>> made(writers);
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([w, &made] {
            for (int r = 0; r < rounds; ++r) {
                const std::size_t bytes = (r % 3 + 1) * reply_mapping_threshold + static_cast<std::size_t>(w * 1000);
                made[w].push_back(written(pattern(bytes, static_cast<unsigned>(w * rounds + r)), 8192));
                if (r % 2) made[w].erase(made[w].begin());  // let one go while the others write
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    threads.clear();
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([w, &made] {
            const std::vector<ReplyText> texts = std::move(made[(w + 1) % writers]);
            (void)texts;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_LE(reply_pool_figures().bytes, reply_pool_limit);

    const std::string expected = pattern(2 * reply_mapping_threshold, 99);
    EXPECT_TRUE(std::string_view(written(expected, 3000)) == expected);
}

struct Row {
    std::string id;
    std::optional<std::string> note;
    std::int64_t amount = 0;

    static constexpr auto json_form() {
        return record_form("Row", field("id", &Row::id), field("note", &Row::note), field("amount", &Row::amount));
    }
};

struct Report {
    std::int64_t from = 0;
    std::vector<Row> days;
    JsonArrayText rows;
    std::optional<std::string> user;
    JsonArrayText others;

    static constexpr auto json_form() {
        return record_form("Report", field("from", &Report::from), field("days", &Report::days),
                           field("rows", &Report::rows), field("user", &Report::user), field("others", &Report::others));
    }
};

JsonArrayText list_of(std::size_t count, std::size_t room_before, const std::string& tag) {
    JsonArrayWriter writer(room_before);
    for (std::size_t i = 0; i < count; ++i) {
        writer.add(Row{tag + std::to_string(i), i % 3 ? std::optional<std::string>("نص \"" + tag + "\"") : std::nullopt,
                       static_cast<std::int64_t>(i) - 7});
    }
    return std::move(writer).finish();
}

// A record written around its big list reads exactly as the record written whole: a list on
// the heap, a list in a mapped block with room for the fields before it, and fields before it
// too long for that room.
TEST(ReplyTextMemory, ARecordWrittenAroundItsListIsTheRecordWrittenWhole) {
    struct Case {
        std::size_t rows, days, room;
    };
    for (const Case c : {Case{0, 0, 0}, Case{3, 2, 0}, Case{40'000, 30, 64 << 10}, Case{40'000, 3'000, 1 << 10}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.days) + " days");
        Report report;
        report.from = -5;
        for (std::size_t d = 0; d < c.days; ++d) report.days.push_back(Row{"d" + std::to_string(d), std::nullopt, 1});
        report.rows = list_of(c.rows, c.room, "r");
        report.user = "staff";
        report.others = list_of(c.rows / 100, 0, "o");
        const std::string whole(json_text(report));
        EXPECT_EQ(Json::parse(whole)["rows"].size(), c.rows);
        const JsonArrayText around = json_text_around(report, &Report::rows);
        EXPECT_TRUE(std::string_view(around.text) == whole);
    }
}

}  // namespace
}  // namespace zarvo
