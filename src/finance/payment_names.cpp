#include "finance/payment_names.hpp"

namespace zarvo {

PaymentNames::PaymentNames(const Database& db)
    : db_(db), member_lookup_(db.prepare("SELECT full_name FROM members WHERE id = ?1")) {
    Statement users = db.prepare("SELECT id, full_name FROM users");
    while (users.step()) users_.emplace(users.text(0), users.optional_text(1));
}

std::optional<std::string_view> PaymentNames::member(std::string_view member_id) {
    auto found = members_.find(member_id);
    if (found == members_.end()) {
        if (every_member_read_) return std::nullopt;
        if (++lookups_ > lookups_before_scan) {
            read_every_member();
            return member(member_id);
        }
        member_lookup_.reset();
        member_lookup_.bind(1, member_id);
        std::optional<std::string> name;
        if (member_lookup_.step()) name = member_lookup_.optional_text(0);
        found = members_.emplace(std::string(member_id), std::move(name)).first;
    }
    if (!found->second) return std::nullopt;
    return std::string_view(*found->second);
}

std::optional<std::string_view> PaymentNames::user(std::string_view user_id) const {
    const auto found = users_.find(user_id);
    if (found == users_.end() || !found->second) return std::nullopt;
    return std::string_view(*found->second);
}

void PaymentNames::read_every_member() {
    members_.clear();
    Statement every = db_.prepare("SELECT id, full_name FROM members");
    while (every.step()) members_.emplace(every.text(0), every.optional_text(1));
    every_member_read_ = true;
}

}  // namespace zarvo
