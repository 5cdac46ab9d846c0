// Where a big envelope's long lists lie, so that the page can take one a slice of rows at a time:
// each slice is parsed in a task of its own and no one task holds the page for the whole reply.
//
// The lists are the reply itself when it is a list, or the reply's top-level fields that are
// lists, of more rows than one slice holds. The envelope is read as the JSON writers wrote it;
// one that cannot be read that way is laid out as one piece, with no slices.
//
// The page reads every head alike: {"keys":[…],"lists":[…],"envelope":…}. A reply with no long
// list is its own head: its layout's head is left empty, and whoever hands the reply over gives
// {"keys":[],"lists":[],"envelope":<the envelope>} instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

// Rows in one slice: a few milliseconds of parsing each on a busy machine.
inline constexpr std::size_t reply_slice_rows = 3000;

struct ReplySlice {
    std::size_t list;   // which of the layout's lists the rows belong to
    std::size_t begin;  // the rows' bytes in the envelope, without the list's brackets
    std::size_t end;
};

struct ReplyLayout {
    // {"keys":[…],"lists":[…],"envelope":…}: the lists' keys in the reply (null for the reply
    // itself), the list of each slice in order, and the envelope with every long list emptied.
    // Empty when there is no slice.
    std::string head;
    std::vector<ReplySlice> slices;
};

ReplyLayout lay_out_reply(std::string_view envelope, std::size_t rows_per_slice = reply_slice_rows);

}  // namespace zarvo
