/*
 * Keeps names in growing text buffers and answers lookups with views into them. Users are loaded
 * by the constructor; members are fetched one at a time through one reused statement until too
 * many lookups have missed, and then a full scan replaces the member table. An id that matches no
 * member is remembered as well, so asking for it again costs no second query.
 */
#include "finance/payment_names.hpp"

namespace zarvo {

namespace {

// The column's text without a copy, or nothing for NULL.
std::optional<std::string_view> name_column(const Statement& row, int column) {
    if (row.is_null(column)) return std::nullopt;
    return row.text_view(column);
}

}  // namespace

std::optional<std::string_view> PaymentNames::NameTable::text_of(const Name& name) const {
    if (!name.present) return std::nullopt;
    return std::string_view(names_).substr(name.offset, name.length);
}

std::optional<std::optional<std::string_view>> PaymentNames::NameTable::find(std::string_view id) const {
    const Name* name = ids_.find(id);
    if (!name) return std::nullopt;
    return text_of(*name);
}

std::optional<std::string_view> PaymentNames::NameTable::add(std::string_view id,
                                                             std::optional<std::string_view> name) {
    auto [slot, added] = ids_.find_or_add(id);
    if (added && name) {
        // The offset is taken before the append: with 10 bytes already held, a 4-byte name gets
        // offset 10 and length 4.
        slot = Name{true, names_.size(), name->size()};
        names_.append(*name);
    }
    return text_of(slot);
}

PaymentNames::PaymentNames(const Database& db)
    : db_(db), member_lookup_(db.prepare("SELECT full_name FROM members WHERE id = ?1")) {
    Statement users = db.prepare("SELECT id, full_name FROM users");
    while (users.step()) users_.add(users.text_view(0), name_column(users, 1));
}

std::optional<std::string_view> PaymentNames::member(std::string_view member_id) {
    if (const auto known = members_.find(member_id)) return *known;
    if (every_member_read_) return std::nullopt;
    // Only ids not yet remembered count: the first 500 are queried singly, and the 501st starts
    // the scan. The repeated call then ends at one of the two checks above.
    if (++lookups_ > lookups_before_scan) {
        read_every_member();
        return member(member_id);
    }
    member_lookup_.reset();
    member_lookup_.bind(1, member_id);
    return members_.add(member_id, member_lookup_.step() ? name_column(member_lookup_, 0) : std::nullopt);
}

std::optional<std::string_view> PaymentNames::user(std::string_view user_id) const {
    const auto known = users_.find(user_id);
    return known ? *known : std::nullopt;
}

void PaymentNames::read_every_member() {
    // Starting empty matters because `add` keeps an id's first name: an entry remembered earlier
    // would otherwise win over the scanned one.
    members_ = NameTable();
    Statement every = db_.prepare("SELECT id, full_name FROM members");
    while (every.step()) members_.add(every.text_view(0), name_column(every, 1));
    every_member_read_ = true;
}

}  // namespace zarvo
