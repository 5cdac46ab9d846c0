// Sales leads: people who asked about prices at the desk, followed up until they join or decline.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/json_codec.hpp"

namespace zarvo {

// A lead as the leads page reads and saves it. The counters, times and the creator's name are
// written by the back end; a save reads them and leaves them alone.
struct Lead {
    std::string id;  // empty: a new lead with a fresh id
    std::string name;
    std::string phone;
    std::optional<std::string> source;
    std::optional<std::string> interest;  // a package id
    std::string status = "new";           // "new", "contacted", "trial", "won" or "lost"
    std::optional<std::string> note;
    std::optional<std::string> next_follow_up;  // "YYYY-MM-DD" as the page sends it
    std::optional<std::string> lost_reason;
    std::optional<std::string> member_id;  // the member the lead became
    std::optional<std::int64_t> last_contact;
    std::int64_t contacts = 0;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    std::optional<std::string> user_name;  // who recorded it; null when that user is gone

    static constexpr auto json_form() {
        return record_form("Lead", field_or_default("id", &Lead::id), field("name", &Lead::name),
                           field("phone", &Lead::phone), field("source", &Lead::source),
                           field("interest", &Lead::interest), field_or_default("status", &Lead::status),
                           field("note", &Lead::note), field("nextFollowUp", &Lead::next_follow_up),
                           field("lostReason", &Lead::lost_reason), field("memberId", &Lead::member_id),
                           field("lastContact", &Lead::last_contact), field_or_default("contacts", &Lead::contacts),
                           field_or_default("createdAt", &Lead::created_at),
                           field_or_default("updatedAt", &Lead::updated_at), field("userName", &Lead::user_name));
    }
};

// The most recently worked leads the list shows, newest first.
inline constexpr std::int64_t max_listed_leads = 3000;

}  // namespace zarvo
