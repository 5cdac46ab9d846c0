// Photos for the few rows a list keeps. A member's photo (some 50 KB) is stored in the row
// itself, so a statement that groups or scores thousands of members without it is many times
// faster; the kept rows then take their photos one seek by id each.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "db/database.hpp"

namespace zarvo {

template <class Row>
void attach_member_photos(const Database& db, std::vector<Row>& rows, std::string Row::*member_id,
                          std::optional<std::string> Row::*photo) {
    Statement read = db.prepare("SELECT photo FROM members WHERE id = ?1");
    for (Row& row : rows) {
        read.reset();
        read.bind_all(row.*member_id);
        if (read.step()) row.*photo = read.optional_text(0);
    }
}

}  // namespace zarvo
