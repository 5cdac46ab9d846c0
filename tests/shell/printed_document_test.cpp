// A document the page composed loads nothing from outside while the program prints it: the
// policy comes ahead of everything the document says, and the web process lets only the
// program's own resources and written-in pictures through, for the printed document alone.
#include <gtest/gtest.h>

#include <string>

#include "shell/printed_document.hpp"

namespace zarvo::shell {
namespace {

TEST(PrintedDocument, ThePolicyComesFirstAndTheDocumentWhole) {
    const std::string document = "<!doctype html><html dir=\"rtl\" lang=\"ar\"><head><title>T</title></head><body>x</body></html>";
    const std::string guarded = with_load_policy(document);
    EXPECT_TRUE(guarded.starts_with("<!doctype html><meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "));
    EXPECT_TRUE(guarded.ends_with(document));
    // A document that tries to close the meta element early has nothing to close: it comes after.
    EXPECT_EQ(guarded.find(document), guarded.find("\">") + 2);
}

TEST(PrintedDocument, OnlyTheProgramsOwnResourcesAndWrittenInPicturesLoad) {
    const struct {
        const char* uri;
        bool loads;
    } cases[] = {
        {"zarvo://app/logo.png", true},
        {"data:image/png;base64,AAAA", true},
        {"http://127.0.0.1:8080/logo.png", false},
        {"https://example.com/style.css", false},
        {"file:///etc/passwd", false},
        {"blob:zarvo://app/1234", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(printed_document_may_load(c.uri), c.loads) << c.uri;
}

TEST(PrintedDocument, IsKnownByItsAddressOnTheProgramsOrigin) {
    const struct {
        const char* uri;
        bool printed;
    } cases[] = {
        {"zarvo://app/printed-document", true},
        {"zarvo://app/members", false},
        {"zarvo://app/", false},
        {"zarvo://other/printed-document", false},
        {"http://127.0.0.1/printed-document", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_printed_document(c.uri, "zarvo://app"), c.printed) << c.uri;
}

}  // namespace
}  // namespace zarvo::shell
