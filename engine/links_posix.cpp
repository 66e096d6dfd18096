// What a name is, as far as links go, on POSIX systems.
#include <system_error>

#include "engine/file_system.h"

namespace vemto {

uint32_t HardLinkCount(const std::filesystem::path& path) {
    std::error_code error;
    const auto links = std::filesystem::hard_link_count(path, error);
    return error ? 0 : uint32_t(links);
}

bool IsLink(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

}  // namespace vemto
