#pragma once
// Shared helpers of the tests: a temporary folder, whole-file reads and writes,
// and a ResultList that keeps its lines.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/formats/s98.h"
#include "window/job_words.h"
#include "engine/support/text.h"

#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace vemto::testing {

// The engine's UTF-16 form of a path.
inline std::u16string U16(const std::filesystem::path& path) {
#ifdef _WIN32
    return path.u16string();
#else
    return FromUtf8(path.string());
#endif
}

class TempDir {
public:
    TempDir() {
        static std::atomic<int> serial{0};
        path_ = std::filesystem::temp_directory_path() /
                ("vemto-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(ToUtf8(U16(entry.path().filename())));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const std::filesystem::path& path) {
    const auto bytes = ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}


#ifndef _WIN32
// Runs `job` in a child process; returns what it wrote to the pipe given to it.
// `status`, when given, receives the child's wait status.
template <class Job>
std::string InChild(Job&& job, int* status = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string said = job();
        [[maybe_unused]] const auto written = ::write(fds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(got));
    ::close(fds[0]);
    int waited = 0;
    ::waitpid(pid, &waited, 0);
    if (status != nullptr) *status = waited;
    return out;
}
#endif

// Keeps every line a job's events make, as UTF-8 for readable test failures.
class CollectedLines final : public JobLines {
public:
    void Append(std::u16string_view line) override { lines.push_back(ToUtf8(line)); }
    std::vector<std::string> lines;
};

}  // namespace vemto::testing
