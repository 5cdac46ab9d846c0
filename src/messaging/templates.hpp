// The message template record, as the messages page lists, edits and saves it.
#pragma once

#include <cstdint>
#include <string>

#include "commands/json_codec.hpp"

namespace zarvo {

// `isSystem` and `createdAt` are only ever written by the back end: a save ignores what the
// page sends for them, so the page may leave them out.
struct Template {
    std::string id;  // empty: a new template, given an id on saving
    std::string category;
    std::string title;
    std::string body;
    bool is_system = false;
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        return record_form("Template", field("id", &Template::id), field("category", &Template::category),
                           field("title", &Template::title), field("body", &Template::body),
                           field_or_default("isSystem", &Template::is_system),
                           field_or_default("createdAt", &Template::created_at));
    }
};

}  // namespace zarvo
