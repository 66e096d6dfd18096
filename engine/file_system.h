#pragma once
// The engine's only way to the file system: reading a whole input file and
// writing an output file that is either complete or not there at all.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/c_buffer.h"

namespace vemto {

// The platform path for a UTF-16 path (UTF-8 with escaped bytes restored on POSIX).
std::filesystem::path ToFileSystemPath(std::u16string_view path);

// How many names (hard links) the file at `path` has; 0 when that cannot be told.
uint32_t HardLinkCount(const std::filesystem::path& path);

// Whether the name `path` itself is a symbolic link (on Windows also a
// junction or any other reparse point); false when it cannot be told.
bool IsLink(const std::filesystem::path& path);

// Whether `path` names a folder (a link at `path` itself is followed).
bool IsFolder(std::u16string_view path);

// The regular files below the folder at `path`, its subfolders included, in
// name order: each folder's entries sorted by name, a subfolder's files where
// its name falls. Links are never followed, so the walk reaches nothing outside
// the folder and nothing twice. A folder or entry that cannot be read is
// passed over; a `path` that cannot be listed gives no files.
std::vector<std::u16string> FilesInFolderTree(std::u16string_view path);

enum class ReadStatus {
    Ok,
    CannotOpen,   // missing, unreadable, not a regular file, or a short read
    TooLarge,     // 2^31 bytes or more: the size does not fit a signed 32-bit count
    OutOfMemory,  // the buffer for the whole file could not be taken
};

struct FileContents {
    ReadStatus status = ReadStatus::CannotOpen;
    CBuffer<uint8_t> bytes;  // exactly the file's bytes when status is Ok
};

// Reads the whole regular file at `path` with one buffer sized from its length.
// Never blocks on a FIFO or device; anything but a regular file is CannotOpen.
FileContents ReadWholeFile(std::u16string_view path);

// An output file created with "wb" semantics (created, or emptied when it exists).
// Unless Commit() succeeds, the destructor closes the file and removes it, so a
// failed write never leaves a partial file behind.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Creates or empties the file; false when it cannot be opened (nothing is left then).
    // A name that is a symbolic link or one of several hard links is replaced by
    // a new regular file, never written through: it may lead to the input.
    bool Open(std::u16string_view path);
    // Appends bytes; a failure is remembered and makes Commit() fail.
    void Write(std::span<const uint8_t> bytes);
    void WriteByte(uint8_t byte);
    // Flushes and closes; on any write or close failure removes the file and returns false.
    bool Commit();

private:
    void Discard();

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    bool failed_ = false;
};

}  // namespace vemto
