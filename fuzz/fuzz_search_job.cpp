// The whole search job, ordinary or automatic, on arbitrary file bytes and
// settings. The first four bytes choose the mode and the settings; the rest is
// the file, written to a scratch folder. The ordinary search runs twice, with
// and without the log, and must give the same lines and candidate files.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "engine/automatic/auto_loop_job.h"
#include "engine/search/search_job.h"
#include "engine/support/text.h"
#include "fuzz/fuzz_scratch.h"
#include "window/job_words.h"

namespace {

class Lines final : public vemto::JobLines {
public:
    void Append(std::u16string_view line) override {
        if (line.empty()) std::abort();  // every engine line says something
        lines.emplace_back(line);
    }
    std::vector<std::u16string> lines;
};

using vemto::fuzz::ReadAll;
using vemto::fuzz::ScratchFolder;

// The candidate files in the scratch folder, by name, with their bytes.
std::map<std::string, std::vector<uint8_t>> CandidateFiles() {
    std::map<std::string, std::vector<uint8_t>> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != "song.s98" && name != "song.s98.log") files[name] = ReadAll(entry.path());
    }
    return files;
}

void RemoveOutputs() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ignored)) {
        if (entry.path().filename() != "song.s98") std::filesystem::remove(entry.path(), ignored);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return -1;
    // start 1..64 s (0 now and then), length -2..13 s, channel 0-8 or none,
    // log flag (bit 0), automatic mode (bit 1), candidates rated (bit 2)
    vemto::SearchSettings settings;
    settings.startMs = (data[0] & 0x3F) * 1000 + (data[0] >> 6 == 3 ? 0 : 1000) - 1000 * (data[0] == 0xFF);
    settings.windowMs = (int32_t(data[1] & 0x0F) - 2) * 1000;
    settings.channel = data[2] % 10 == 9 ? vemto::NoChannelFilter : data[2] % 10;
    settings.writeLog = (data[3] & 1) != 0;
    settings.rateCandidates = (data[3] & 4) != 0;
    const bool automatic = (data[3] & 2) != 0;
    const std::vector<uint8_t> file(data + 4, data + size);

    const auto input = ScratchFolder() / "song.s98";
    vemto::fuzz::WriteInput(input, file);
    Lines lines;
    const std::u16string path = vemto::FromUtf8(input.string());
    const vemto::JobOutcome result = automatic ? vemto::RunAutoLoopSearch(path, path, settings.writeLog, lines)
                                                 : vemto::RunLoopSearch(path, path, settings, lines);
    if (ResultText(result).empty()) std::abort();
    // A loop file is the input's prefix, the end marker and the tag: its loop
    // offset lies inside it.
    const auto loopFile = ScratchFolder() / "song.s98.loop.s98";
    if (std::filesystem::exists(loopFile)) {
        const std::vector<uint8_t> bytes = ReadAll(loopFile);
        if (!automatic || bytes.size() < 0x1C) std::abort();
        if (vemto::fuzz::U32At(bytes, 0x18) >= bytes.size()) std::abort();
    }

    // A VGM loop file: its end-of-file field is its size, its loop offset lies
    // inside it, before the end command that ends its stream.
    const auto vgmLoopFile = ScratchFolder() / "song.s98.loop.vgm";
    if (std::filesystem::exists(vgmLoopFile)) {
        const std::vector<uint8_t> bytes = ReadAll(vgmLoopFile);
        if (!automatic || bytes.size() < 0x40) std::abort();
        const auto field = [&](size_t at) { return vemto::fuzz::U32At(bytes, at); };
        if (field(0x04) != bytes.size() - 4 || uint64_t(field(0x1C)) + 0x1C >= bytes.size()) std::abort();
    }

    // The log flag changes nothing but the log: the same text, lines and
    // candidate files without it (the table then stops at the window's end).
    if (!automatic) {
        const auto candidates = CandidateFiles();
        RemoveOutputs();
        vemto::SearchSettings flipped = settings;
        flipped.writeLog = !settings.writeLog;
        Lines flippedLines;
        const vemto::JobOutcome again = vemto::RunLoopSearch(path, path, flipped, flippedLines);
        if (ResultText(again) != ResultText(result) || again.SearchRan() != result.SearchRan()) std::abort();
        if (flippedLines.lines != lines.lines || CandidateFiles() != candidates) std::abort();
    }

    // The input is never written.
    if (ReadAll(input) != file) std::abort();
    RemoveOutputs();
    return 0;
}
