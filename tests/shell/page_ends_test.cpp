// The page's process ending now and then is started again each time; ending three times within
// a minute is not.
#include <gtest/gtest.h>

#include <vector>

#include "shell/page_ends.hpp"

namespace zarvo::shell {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The two lists run in parallel, one verdict for each end, and comparing them whole also catches a
// missing or extra verdict.
struct Ends {
    const char* what;
    std::vector<milliseconds> at;  // since the first end
    std::vector<bool> started_again;
};

TEST(PageEnds, ThreeEndsWithinAMinuteStopTheRestarts) {
    // The limit is exclusive: with ends at 0 s and 30 s, a third at 59.999 s is refused but one at
    // 60 s is not, as the first no longer counts.
    const Ends cases[] = {
        {"one crash", {milliseconds(0)}, {true}},
        {"three in quick succession", {seconds(0), seconds(2), seconds(4)}, {true, true, false}},
        {"the third just inside the minute", {seconds(0), seconds(30), milliseconds(59'999)}, {true, true, false}},
        {"the third a minute after the first", {seconds(0), seconds(30), seconds(60)}, {true, true, true}},
        {"a fourth soon after giving up", {seconds(0), seconds(1), seconds(2), seconds(3)}, {true, true, false, false}},
        {"one every forty seconds, for ever", {seconds(0), seconds(40), seconds(80), seconds(120), seconds(160)},
         {true, true, true, true, true}},
        {"a quiet minute after giving up", {seconds(0), seconds(1), seconds(2), seconds(63)}, {true, true, false, true}},
    };
    // Offsets are added to this fixed point, so the cases span minutes without the test sleeping.
    const PageEnds::Clock::time_point first{seconds(1'000)};
    for (const Ends& ends : cases) {
        SCOPED_TRACE(ends.what);
        // Verdicts depend on earlier ends, so each case needs its own object; a shared one would
        // carry ends over.
        PageEnds page;
        std::vector<bool> started;
        for (const milliseconds after : ends.at) started.push_back(page.start_again_after(first + after));
        EXPECT_EQ(started, ends.started_again);
    }
}

}  // namespace
}  // namespace zarvo::shell
