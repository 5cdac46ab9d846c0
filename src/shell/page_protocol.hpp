// The page protocol: the application's pages (zarvo://app/...) answered from the front-end files
// the program carries (assets.hpp). No page is served before the setup step has returned: a
// request that comes sooner is held, and answered once it has.
#pragma once

#include <webkit2/webkit2.h>

#include <vector>

namespace zarvo::shell {

struct PageRequests {
    bool answering = false;  // once the setup step has returned
    std::vector<WebKitURISchemeRequest*> held{};
};

// Serves the application's scheme in `context` through `requests`, which outlives the context.
void serve_app_pages(WebKitWebContext* context, PageRequests& requests);

// From now on every request is answered, the held ones at once.
void answer_page_requests(PageRequests& requests);

// At the program's end: the held requests go unanswered.
void drop_held_page_requests(PageRequests& requests);

}  // namespace zarvo::shell
