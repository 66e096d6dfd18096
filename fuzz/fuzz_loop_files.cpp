// The check of a looping file and the split of a log of many songs, on
// arbitrary file bytes. The first four bytes are the search job's settings
// (so that its seeds serve here too): bit 1 of the fourth chooses the split,
// bit 0 the check's --fix and a boundary the user gives to the split. The rest
// is the file, written to a scratch folder. Whatever it holds, the job answers
// in words, never writes its input, and every file it writes is whole: a song
// or a loop file of the input's kind whose loop offset lies inside it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/check/loop_check.h"
#include "engine/split/log_split.h"
#include "engine/support/text.h"
#include "fuzz/fuzz_scratch.h"
#include "window/job_words.h"

namespace {

class NoEvents final : public vemto::JobEvents {
public:
    void OnUnknownCommand(uint8_t) override {}
    void OnMoreUnknownCommands(uint64_t) override {}
};

using vemto::fuzz::ReadAll;
using vemto::fuzz::ScratchFolder;
using vemto::fuzz::U32At;

// An output of vemto's: an S98 or VGM whose loop offset, where it has one, lies inside it.
void CheckOutput(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = ReadAll(path);
    if (bytes.size() >= 4 && bytes[0] == 'V' && bytes[1] == 'g' && bytes[2] == 'm') {
        if (bytes.size() < 0x40 || U32At(bytes, 0x04) != bytes.size() - 4) std::abort();
        if (U32At(bytes, 0x1C) != 0 && uint64_t(U32At(bytes, 0x1C)) + 0x1C >= bytes.size()) std::abort();
        return;
    }
    if (bytes.size() < 0x1C || bytes[0] != 'S' || bytes[1] != '9' || bytes[2] != '8') std::abort();
    if (U32At(bytes, 0x18) >= bytes.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return -1;
    const bool split = (data[3] & 2) != 0;
    const bool option = (data[3] & 1) != 0;
    const std::vector<uint8_t> file(data + 4, data + size);
    const auto input = ScratchFolder() / "song.vgm";
    vemto::fuzz::WriteInput(input, file);
    NoEvents events;
    const std::u16string path = vemto::FromUtf8(input.string());
    if (split) {
        const std::vector<double> at = option ? std::vector<double>{double(data[0] & 0x3F)} : std::vector<double>{};
        const vemto::SplitOutcome result = vemto::RunLogSplit(path, path, at, events);
        if (vemto::ResultText(result).empty()) std::abort();
    } else {
        const vemto::LoopCheckOutcome result = vemto::RunLoopCheck(path, path, option, events);
        if (vemto::ResultText(result).empty()) std::abort();
    }
    if (ReadAll(input) != file) std::abort();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder(), ignored)) {
        if (entry.path() == input) continue;
        CheckOutput(entry.path());
        std::filesystem::remove(entry.path(), ignored);
    }
    return 0;
}
