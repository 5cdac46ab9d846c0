// The window's page for a page that keeps stopping carries the page's address, typed text and
// all, as data: whatever was typed, its Reload button leads back to that very address.
#include <gtest/gtest.h>

#include <string>

#include "commands/json_codec.hpp"
#include "shell/stopped_page.hpp"

namespace zarvo::shell {
namespace {

constexpr Wording crashed{"وقفت فجأة", "it stopped unexpectedly"};
constexpr std::string_view address_opening = "<script type=\"application/json\" id=\"address\">";

// What a browser reads as the address: the data element's text up to the first "</script"
// (in any case), which ends a script element wherever it stands, read as JSON.
std::string address_read_back(const std::string& page) {
    const std::size_t start = page.find(address_opening);
    if (start == std::string::npos) return "<no address element>";
    std::string lowered = page;
    for (char& character : lowered) character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    const std::size_t from = start + address_opening.size();
    const std::size_t end = lowered.find("</script", from);
    return Json::parse(page.substr(from, end - from)).get<std::string>();
}

int count_of(const std::string& page, std::string_view part) {
    int count = 0;
    for (std::size_t at = page.find(part); at != std::string::npos; at = page.find(part, at + 1)) ++count;
    return count;
}

TEST(StoppedPage, TheReloadButtonLeadsBackToTheAddressWhateverWasTypedIntoIt) {
    const std::string origin = "zarvo://app/";
    const std::string addresses[] = {
        origin + "kiosk",
        origin + "members?new&name=Sa'eed",
        origin + "members?new&name=\"Nour\"&note=a\\b",
        origin + "members?q=</script><script>location.replace('https://evil.test')</script>",
        origin + "members?q=</SCRIPT ><!--",
        origin + "members?new&name=محمد عبد الله",
        origin + "members?q=\u2028\u2029\n\t",
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        for (const bool english : {true, false}) {
            const std::string page = stopped_page(crashed, english, address);
            EXPECT_EQ(address_read_back(page), address);
            // No element of the address's making: the page's own two scripts, and no comment.
            EXPECT_EQ(count_of(page, "<script"), 2) << page;
            EXPECT_EQ(count_of(page, "<!--"), 0) << page;
        }
    }
}

TEST(StoppedPage, BothLanguagesSayWhyTheInterfacesOwnFirst) {
    struct Case {
        const char* what;
        std::optional<bool> english;
        const char* first;
    };
    const Case cases[] = {
        {"English interface", true, "The screen has stopped"},
        {"Arabic interface", false, "الشاشة وقفت"},
        {"language not known yet", std::nullopt, "الشاشة وقفت"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string page = stopped_page(crashed, c.english, "zarvo://app/");
        const std::size_t arabic = page.find("الشاشة وقفت");
        const std::size_t english = page.find("The screen has stopped");
        ASSERT_NE(arabic, std::string::npos);
        ASSERT_NE(english, std::string::npos);
        EXPECT_EQ(std::min(arabic, english), page.find(c.first));
        EXPECT_NE(page.find("three times within a minute: it stopped unexpectedly."), std::string::npos);
        EXPECT_NE(page.find("وقفت ٣ مرات في أقل من دقيقة: وقفت فجأة."), std::string::npos);
    }
}

}  // namespace
}  // namespace zarvo::shell
