// What a name is, as far as links go, from Windows itself: the C run time's
// stat (and with it std::filesystem::hard_link_count) always says 1, and it
// does not tell junctions and symbolic links from folders and files.
#include <windows.h>

#include "engine/file_system.h"

namespace vemto {

uint32_t HardLinkCount(const std::filesystem::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return known ? uint32_t(info.nNumberOfLinks) : 0;
}

bool IsLink(const std::filesystem::path& path) {
    // Symbolic links and junctions are both reparse points.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace vemto
