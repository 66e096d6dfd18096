#include "engine/support/file_system.h"

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <system_error>

#include "engine/support/text.h"

#ifdef _WIN32
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vemto {

namespace {

constexpr uint64_t kMaxImageSize = uint64_t(std::numeric_limits<int32_t>::max());

// Takes the buffer for a file of `size` bytes; on failure sets the status
// (TooLarge for a size that does not fit a signed 32-bit count) and returns false.
bool TakeBufferFor(uint64_t size, FileContents& result) {
    if (size > kMaxImageSize) {
        result.status = ReadStatus::TooLarge;
        return false;
    }
    if (!result.bytes.Allocate(size_t(size))) {
        result.status = ReadStatus::OutOfMemory;
        return false;
    }
    return true;
}

#ifndef _WIN32
// Owns a POSIX file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};
#endif

}  // namespace

std::filesystem::path ToFileSystemPath(std::u16string_view path) {
#ifdef _WIN32
    return std::filesystem::path(std::wstring(path.begin(), path.end()));
#else
    return std::filesystem::path(ToUtf8(path));
#endif
}

#ifdef _WIN32
FileContents ReadWholeFile(std::u16string_view path) {
    FileContents result;
    const std::filesystem::path native = ToFileSystemPath(path);
    std::FILE* file = _wfopen(native.c_str(), L"rb");
    if (file == nullptr) return result;
    struct FileCloser {
        std::FILE* f;
        ~FileCloser() { std::fclose(f); }
    } closer{file};
    struct _stat64 info{};
    if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return result;
    if (!TakeBufferFor(uint64_t(info.st_size), result)) return result;
    auto span = result.bytes.Span();
    if (std::fread(span.data(), 1, span.size(), file) != span.size()) {
        result.bytes = CBuffer<uint8_t>();
        return result;
    }
    result.status = ReadStatus::Ok;
    return result;
}
#else
FileContents ReadWholeFile(std::u16string_view path) {
    FileContents result;
    const std::filesystem::path native = ToFileSystemPath(path);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    FileDescriptor fd(::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) return result;
    struct stat info{};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return result;
    if (!TakeBufferFor(uint64_t(info.st_size), result)) return result;
    auto span = result.bytes.Span();
    size_t done = 0;
    while (done < span.size()) {
        const ssize_t got = ::read(fd.Get(), span.data() + done, span.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {  // an error, or the file shrank since its size was taken
            result.bytes = CBuffer<uint8_t>();
            return result;
        }
        done += size_t(got);
    }
    result.status = ReadStatus::Ok;
    return result;
}
#endif

bool IsFolder(std::u16string_view path) {
    std::error_code error;
    return std::filesystem::is_directory(ToFileSystemPath(path), error);
}

namespace {

// A folder's entries, sorted by name; empty when it cannot be listed.
std::vector<std::filesystem::path> SortedEntries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) entries.push_back(it->path());
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.filename().native() < b.filename().native(); });
    return entries;
}

std::u16string FromFileSystemPath(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::wstring& native = path.native();
    return std::u16string(native.begin(), native.end());
#else
    return FromUtf8(path.native());
#endif
}

}  // namespace

std::vector<std::u16string> FilesInFolderTree(std::u16string_view path) {
    std::vector<std::u16string> files;
    // An explicit stack of folders being listed, so that depth costs no call stack.
    struct Level {
        std::vector<std::filesystem::path> entries;
        size_t next = 0;
    };
    std::vector<Level> stack;
    stack.push_back({SortedEntries(ToFileSystemPath(path)), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.entries.size()) {
            stack.pop_back();
            continue;
        }
        const std::filesystem::path entry = level.entries[level.next++];
        if (IsLink(entry)) continue;
        std::error_code error;
        const auto status = std::filesystem::symlink_status(entry, error);
        if (error) continue;
        if (std::filesystem::is_directory(status)) {
            stack.push_back({SortedEntries(entry), 0});  // invalidates `level`
        } else if (std::filesystem::is_regular_file(status)) {
            files.push_back(FromFileSystemPath(entry));
        }
    }
    return files;
}

namespace {

OutputWriteHook& WriteHook() {
    static OutputWriteHook hook = nullptr;
    return hook;
}
uint64_t writesSoFar = 0;

// Twelve random letters and digits: the part of a temporary name no other
// run guesses.
std::string RandomPart() {
    static std::random_device device;
    static uint64_t serial = 0;
    constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string part;
    uint64_t bits = (uint64_t(device()) << 32) ^ device() ^ (++serial * 0x9E3779B97F4A7C15u);
    for (int i = 0; i < 12; ++i) {
        part.push_back(kAlphabet[bits % 36]);
        bits /= 36;
    }
    return part;
}

// ".NAME.RANDOM.tmp" beside `path`: hidden, ending in no output's extension,
// with at most the first 64 characters of the final name so that it fits
// wherever the final name does.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& path) {
    const std::u16string name = std::u16string(FileNamePart(FromFileSystemPath(path)).substr(0, 64));
    const std::u16string temporary = u"." + name + u"." + FromUtf8(RandomPart()) + u".tmp";
    return path.parent_path() / ToFileSystemPath(temporary);
}

}  // namespace

namespace {

// Reads the file back (mapped, which costs no copy; else whole) and checks it.
// The mapping ends before the file can be renamed, as Windows wants.
bool CheckWritten(const std::filesystem::path& path, const ContentCheck& check) {
    {
        const MappedFile mapped(path);
        if (const auto bytes = mapped.Bytes()) return check(*bytes);
    }
    const FileContents written = ReadWholeFile(FromFileSystemPath(path));
    return written.status == ReadStatus::Ok && check(written.bytes.Span());
}

}  // namespace

void SetOutputWriteHook(OutputWriteHook hook) {
    WriteHook() = hook;
    writesSoFar = 0;
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(std::u16string_view path) {
    Discard();
    path_ = ToFileSystemPath(path);
    failed_ = false;
    // A read-only output stays as it is, as a write to it would fail.
    if (IsReadOnlyFile(path_)) return false;
    // A clash with a name that exists (a leftover of a killed run) takes another name.
    for (int attempt = 0; attempt < 16 && file_ == nullptr; ++attempt) {
        temporary_ = TemporaryNameFor(path_);
        file_ = CreateNewFile(temporary_);
        if (file_ == nullptr && !std::filesystem::exists(std::filesystem::symlink_status(temporary_))) break;
    }
    return file_ != nullptr;
}

bool OutputFile::Passes() {
    if (WriteHook() != nullptr && !WriteHook()(writesSoFar++)) failed_ = true;
    return !failed_;
}

void OutputFile::Write(std::span<const uint8_t> bytes) {
    if (file_ == nullptr || failed_ || bytes.empty() || !Passes()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

void OutputFile::WriteByte(uint8_t byte) {
    if (file_ == nullptr || failed_ || !Passes()) return;
    if (std::fputc(byte, file_) == EOF) failed_ = true;
}

bool OutputFile::Commit() { return Commit(nullptr); }

bool OutputFile::Commit(const ContentCheck& check) {
    if (file_ == nullptr) return false;
    if (std::fflush(file_) != 0 || std::ferror(file_) != 0) failed_ = true;
    const int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) failed_ = true;
    if (!failed_ && check && !CheckWritten(temporary_, check)) failed_ = true;
    if (!failed_ && ReplaceWithFile(temporary_, path_)) return true;
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    return false;
}

void OutputFile::Discard() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
}

}  // namespace vemto
