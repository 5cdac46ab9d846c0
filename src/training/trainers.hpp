// The trainer record as the trainers page sends and lists it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/json_codec.hpp"

namespace zarvo {

// The pay columns of `trainers` are left out on purpose: they belong to trainer pay.
struct Trainer {
    std::string id;
    std::string full_name;
    std::optional<std::string> specialty;
    std::optional<std::string> phone;
    std::optional<std::string> bio;
    std::int64_t active = 1;
    std::int64_t created_at = 0;

    static constexpr auto json_form() {
        return record_form("Trainer", field("id", &Trainer::id), field("fullName", &Trainer::full_name),
                           field("specialty", &Trainer::specialty), field("phone", &Trainer::phone),
                           field("bio", &Trainer::bio), field_or_default("active", &Trainer::active),
                           field_or_default("createdAt", &Trainer::created_at));
    }
};

}  // namespace zarvo
