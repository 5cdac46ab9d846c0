#include "system/backup.hpp"

namespace zarvo {

void auto_backup(Database&, const std::filesystem::path&) noexcept {}

}  // namespace zarvo
