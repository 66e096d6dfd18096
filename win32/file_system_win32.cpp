// The file-system steps that differ between systems, from Windows itself: the
// C run time's stat does not tell junctions and symbolic links from folders
// and files.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include "engine/support/file_system.h"

namespace vemto {

bool IsLink(const std::filesystem::path& path) {
    // Symbolic links and junctions are both reparse points.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::FILE* CreateNewFile(const std::filesystem::path& path) {
    // CREATE_NEW: never an existing name, links included.
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) _close(fd);
    return file;
}

bool ReplaceWithFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // One rename on the same volume: `to` names the old file or the new one.
    // A read-only `to` is refused, as a write to it would be.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

MappedFile::MappedFile(const std::filesystem::path& path) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && uint64_t(size.QuadPart) <= SIZE_MAX) {
        size_ = size_t(size.QuadPart);
        if (size_ == 0) {
            mapped_ = true;  // a view of nothing cannot be made, nor is one needed
        } else if (const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr)) {
            data_ = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
            mapped_ = data_ != nullptr;
            CloseHandle(mapping);  // the view keeps the mapping
        }
    }
    CloseHandle(file);
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) UnmapViewOfFile(data_);
}

std::optional<std::span<const uint8_t>> MappedFile::Bytes() const {
    if (!mapped_) return std::nullopt;
    return std::span<const uint8_t>(static_cast<const uint8_t*>(data_), data_ == nullptr ? 0 : size_);
}

}  // namespace vemto
