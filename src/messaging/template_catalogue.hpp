// The message templates shipped with the program, in both languages, and the seed versions
// they arrived in. The seed writes them and a change of language recognises them again by
// their exact texts, so both read this one table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace zarvo {

struct SystemTemplate {
    std::string_view category;
    std::string_view title_ar;
    std::string_view body_ar;
    std::string_view title_en;
    std::string_view body_en;

    std::string_view title(bool english) const { return english ? title_en : title_ar; }
    std::string_view body(bool english) const { return english ? body_en : body_ar; }
};

// A group of templates added in one release. Each is written once, remembered by its own
// settings flag; `created_at_offset_ms` keeps a later version's templates after an earlier
// one's in their category even when both are written by the same start.
struct TemplateSeedVersion {
    int number;
    std::string_view flag;
    std::int64_t created_at_offset_ms;
    std::span<const SystemTemplate> templates;
};

// Every shipped template: version 1's first, then 2, 3 and 4, each in its own order.
std::span<const SystemTemplate> system_templates();

// The seed versions in ascending order, each a slice of `system_templates()`.
std::span<const TemplateSeedVersion> template_seed_versions();

}  // namespace zarvo
