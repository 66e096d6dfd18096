// The whole search job on arbitrary file bytes and settings. The first four
// bytes choose the settings; the rest is the file, written to a scratch folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "engine/search_job.h"
#include "engine/text.h"

namespace {

class NoLines final : public vemto::ResultList {
public:
    void Append(std::u16string_view line) override {
        if (line.empty()) std::abort();  // every engine line says something
    }
};

const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        const char* shm = "/dev/shm";
        auto base = std::filesystem::exists(shm) ? std::filesystem::path(shm) : std::filesystem::temp_directory_path();
        auto path = base / ("vemto-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ScratchFolder(), ignored);
        });
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return -1;
    // start 1..64 s (0 now and then), length -2..13 s, channel 0-8 or none, log flag
    vemto::SearchSettings settings;
    settings.startMs = (data[0] & 0x3F) * 1000 + (data[0] >> 6 == 3 ? 0 : 1000) - 1000 * (data[0] == 0xFF);
    settings.windowMs = (int32_t(data[1] & 0x0F) - 2) * 1000;
    settings.channel = data[2] % 10 == 9 ? vemto::NoChannelFilter : data[2] % 10;
    settings.writeLog = (data[3] & 1) != 0;
    const std::vector<uint8_t> file(data + 4, data + size);

    const auto input = ScratchFolder() / "song.s98";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    }
    NoLines lines;
    const std::u16string path = vemto::FromUtf8(input.string());
    const vemto::SearchResult result = vemto::RunLoopSearch(path, path, settings, lines);
    if (result.text.empty()) std::abort();

    // The input is never written.
    std::ifstream in(input, std::ios::binary);
    const std::vector<uint8_t> after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (after != file) std::abort();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ignored)) {
        std::filesystem::remove(entry.path(), ignored);
    }
    return 0;
}
