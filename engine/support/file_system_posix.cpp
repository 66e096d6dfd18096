// The file-system steps that differ between systems, on POSIX systems.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "engine/support/file_system.h"

namespace vemto {

bool IsLink(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, error));
}

std::FILE* CreateNewFile(const std::filesystem::path& path) {
    // O_EXCL: never an existing name, and never through a link at the name.
    // Mode 0666 less the umask: the permissions of any new file.
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) ::close(fd);
    return file;
}

bool ReplaceWithFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    // rename() swaps the name in one step: whoever opens `to` finds the old
    // file or the new one. A link at `to` is itself replaced, not followed.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool IsReadOnlyFile(const std::filesystem::path& path) {
    struct stat info{};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

MappedFile::MappedFile(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    struct stat info{};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        size_ = size_t(info.st_size);
        if (size_ == 0) {
            mapped_ = true;  // nothing to map
        } else {
            void* data = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            if (data != MAP_FAILED) {
                data_ = data;
                mapped_ = true;
            }
        }
    }
    ::close(fd);  // the mapping stays
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) ::munmap(data_, size_);
}

std::optional<std::span<const uint8_t>> MappedFile::Bytes() const {
    if (!mapped_) return std::nullopt;
    return std::span<const uint8_t>(static_cast<const uint8_t*>(data_), data_ == nullptr ? 0 : size_);
}

}  // namespace vemto
