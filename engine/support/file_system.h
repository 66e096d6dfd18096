#pragma once
// The engine's only way to the file system: reading a whole input file and
// writing an output file that is either complete or not there at all.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/support/c_buffer.h"

namespace vemto {

// The platform path for a UTF-16 path (UTF-8 with escaped bytes restored on POSIX).
std::filesystem::path ToFileSystemPath(std::u16string_view path);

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

// Creates a file at the new name `path` for writing; null when the name exists
// (a link included, which is never followed) or the file cannot be made.
std::FILE* CreateNewFile(const std::filesystem::path& path);

// Puts the file `from` in the place of `to` in one step, replacing whatever `to`
// names (a link itself, never what it leads to); false when it cannot.
bool ReplaceWithFile(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether `path` names an existing regular file (not through a link) that this
// process may not write.
bool IsReadOnlyFile(const std::filesystem::path& path);

// A whole regular file mapped read-only into memory, for as long as this lives.
class MappedFile {
public:
    // Maps the file at `path`; Bytes() is nothing when it cannot be mapped.
    explicit MappedFile(const std::filesystem::path& path);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::optional<std::span<const uint8_t>> Bytes() const;

private:
    void* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};

// Called before each write of any OutputFile with how many writes came before;
// a false answer makes that write fail. Lets tests cut an output at any write.
using OutputWriteHook = bool (*)(uint64_t writesBefore);
void SetOutputWriteHook(OutputWriteHook hook);

// Judges an output's bytes as read back from the disk: true when they are right.
using ContentCheck = std::function<bool(std::span<const uint8_t> bytes)>;

// An output file that appears whole under its name or not at all. It is
// written to a new temporary file in the same folder (".NAME.XXXXXXXXXXXX.tmp",
// created exclusively, never through a link) and renamed over the final name
// only when complete and closed: at every moment the final name holds what it
// held before or the whole new file, even when the process is killed. Unless
// Commit() succeeds, the destructor removes the temporary file.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Starts the file that will take the name `path`; false when its temporary
    // file cannot be made, or `path` is an existing file that may not be written.
    bool Open(std::u16string_view path);
    // Appends bytes; a failure is remembered and makes Commit() fail.
    void Write(std::span<const uint8_t> bytes);
    void WriteByte(uint8_t byte);
    // Flushes, closes and renames the file over its final name; on any failure
    // removes the temporary file, leaves the final name as it was and returns false.
    bool Commit();
    // The same, reading the closed file back first: only when `check` passes
    // its bytes does it get its name.
    bool Commit(const ContentCheck& check);

private:
    bool Passes();
    void Discard();

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;       // the final name
    std::filesystem::path temporary_;  // where the bytes go until Commit()
    bool failed_ = false;
};

}  // namespace vemto
