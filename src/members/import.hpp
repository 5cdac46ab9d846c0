// Adding many members at once from the rows of a spreadsheet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

// One spreadsheet row as the import dialog sends it.
struct ImportRow {
    std::string full_name;
    std::string phone;
    std::optional<std::string> gender;
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    std::optional<std::int64_t> price;
    std::optional<std::int64_t> paid;
    std::optional<std::string> package_name;
    std::optional<std::string> qr_code;
    std::optional<std::string> birth_date;
    std::optional<std::string> notes;

    static constexpr auto json_form() {
        return record_form("ImportRow", field("fullName", &ImportRow::full_name), field("phone", &ImportRow::phone),
                           field_or_default("gender", &ImportRow::gender),
                           field_or_default("startDate", &ImportRow::start_date),
                           field_or_default("endDate", &ImportRow::end_date),
                           field_or_default("price", &ImportRow::price), field_or_default("paid", &ImportRow::paid),
                           field_or_default("packageName", &ImportRow::package_name),
                           field_or_default("qrCode", &ImportRow::qr_code),
                           field_or_default("birthDate", &ImportRow::birth_date),
                           field_or_default("notes", &ImportRow::notes));
    }
};

struct ImportResult {
    std::int64_t imported = 0;
    // [label, reason] in row order: the trimmed name, or the phone as sent when there is no name.
    std::vector<std::pair<std::string, std::string>> skipped;

    static constexpr auto json_form() {
        return record_form("ImportResult", field("imported", &ImportResult::imported),
                           field("skipped", &ImportResult::skipped));
    }
};

Result<ImportResult> import_members(AppState& state, const std::string& token, const std::vector<ImportRow>& rows,
                                    bool record_payments);

// The ASCII digits of the text, in order.
std::string digits_only(std::string_view text);

// The form in which two phone numbers are compared: the digits, Arabic-Indic and Persian ones
// read as ASCII, and of more than 10 only the last 10, so a number with the country code
// matches the same number with its leading zero.
std::string phone_key(std::string_view text);

}  // namespace zarvo
