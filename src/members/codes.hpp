// Member card codes: printed batches of free codes and handing the lowest free one to a member.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/json_codec.hpp"
#include "system/app_state.hpp"
#include "system/result.hpp"

namespace zarvo {

struct QrCodeRow {
    std::string code;
    std::string batch_id;
    std::int64_t created_at = 0;
    std::optional<std::string> assigned_member_id;  // absent while the code is free
    std::string code_format;

    static constexpr auto json_form() {
        return record_form("QrCodeRow", field("code", &QrCodeRow::code), field("batchId", &QrCodeRow::batch_id),
                           field("createdAt", &QrCodeRow::created_at),
                           field("assignedMemberId", &QrCodeRow::assigned_member_id),
                           field("codeFormat", &QrCodeRow::code_format));
    }
};

struct QrBatchRow {
    std::string batch_id;
    std::int64_t created_at = 0;  // the newest code's
    std::int64_t count = 0;       // free and assigned together
    std::string code_format;      // the smallest format of its codes in text order

    static constexpr auto json_form() {
        return record_form("QrBatchRow", field("batchId", &QrBatchRow::batch_id),
                           field("createdAt", &QrBatchRow::created_at), field("count", &QrBatchRow::count),
                           field("codeFormat", &QrBatchRow::code_format));
    }
};

// The largest number of codes one call makes or registers.
inline constexpr std::int64_t max_codes_per_batch = 5000;

// Without `codes`, makes `count` new numbered codes. With `codes`, registers exactly those
// (trimmed, blanks dropped, repeats once, at most `max_codes_per_batch`; `count` unused),
// skipping codes that already exist. Either way one transaction and one audit row, and
// the result is the rows inserted.
Result<std::vector<QrCodeRow>> generate_qr_codes(AppState& state, const std::string& token, std::int64_t count,
                                                 const std::optional<std::string>& batch_id,
                                                 const std::string& format,
                                                 const std::optional<std::vector<std::string>>& codes);
Result<std::string> generate_unique_qr_for_member(AppState& state, const std::string& token,
                                                  const std::string& member_id);
Result<std::int64_t> check_qr_stock(AppState& state, const std::string& token);
Result<std::vector<QrBatchRow>> get_qr_batches(AppState& state, const std::string& token);
Result<std::vector<QrCodeRow>> get_qr_codes_by_batch(AppState& state, const std::string& token,
                                                     const std::string& batch_id);
Result<void> delete_qr_batch(AppState& state, const std::string& token, const std::string& batch_id);

}  // namespace zarvo
