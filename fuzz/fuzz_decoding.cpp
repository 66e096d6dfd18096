// The two decoding passes and the lookup on arbitrary bytes: the counting pass
// counts exactly what the filling pass writes, every entry is a whole register
// write inside the file at its time, the one-walk decoding gives the same
// entries and lines (a prefix of them when it stops at a window's end), and
// the lookup returns an index within the table. The automatic mode's decoding
// of S98 (any device list) and VGM, and the gzip inflater, on the same bytes:
// every write inside the file, in stream order, nothing past a bound.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/writes/sound_writes.h"
#include "engine/formats/command_stream.h"
#include "engine/formats/s98_file.h"
#include "engine/formats/vgm.h"
#include "engine/search/event_table.h"
#include "engine/support/inflate.h"
#include "window/job_words.h"

namespace {

class Lines final : public vemto::JobLines {
public:
    void Append(std::u16string_view line) override { lines.emplace_back(line); }
    std::vector<std::u16string> lines;
};

bool Same(const vemto::PitchEvent& a, const vemto::PitchEvent& b) {
    return a.offset == b.offset && a.timeMs == b.timeMs && a.port == b.port && a.reg == b.reg && a.data == b.data;
}

// The time of the write at `at`: every tick before it, converted once.
uint32_t TimeOfWriteAt(const std::vector<uint8_t>& file, uint32_t dump, uint32_t at, uint32_t numerator,
                       uint32_t denominator) {
    struct Ticks {
        uint32_t at;
        uint32_t ticks = 0;
        uint32_t found = 0;
        void OnWrite(size_t offset, uint8_t, uint8_t, uint8_t) {
            if (offset == at) found = ticks;
        }
        void OnTicks(uint32_t n) { ticks += n; }
        void OnUnknown(uint8_t) {}
    } visitor{at};
    vemto::WalkCommandStream(file, dump, visitor);
    return vemto::TicksToMs(visitor.found, numerator, denominator);
}

}  // namespace

// The sound-shaping writes lie inside the file, in stream order.
void CheckSoundWrites(const std::optional<vemto::SoundWriteTable>& table, size_t fileSize) {
    if (!table) return;
    uint32_t previous = 0;
    for (const vemto::SoundWrite& w : table->Writes()) {
        if (w.offset >= fileSize || w.offset < previous) std::abort();
        previous = w.offset;
    }
}

void CheckAutomaticDecoding(std::vector<uint8_t>& file) {
    vemto::S98Image image{file, int32_t(file.size())};
    if (!vemto::CheckS98ImageForAnyDevices(image)) {
        const std::vector<vemto::Chip> chips = vemto::ReadS98Chips(image);
        if (chips.size() > vemto::kMaxS98Devices) std::abort();
        const uint32_t dump = vemto::ReadHeaderField(image, vemto::S98Field::DumpDataOffset).value_or(0);
        Lines lines;
        CheckSoundWrites(vemto::DecodeSoundWrites(file, dump, chips, vemto::S98TickClock(image), &lines), file.size());
        if (lines.lines.size() > vemto::kUnknownCommandLinesShown + 1) std::abort();
    }
    if (const auto layout = vemto::ReadVgmLayout(file)) {
        const bool tagOutside = layout->gd3 && layout->gd3->data() + layout->gd3->size() > file.data() + file.size();
        if (layout->dataStart > file.size() || tagOutside) std::abort();
        CheckSoundWrites(vemto::DecodeVgmSoundWrites(file, *layout, nullptr), file.size());
    }
    if (vemto::HasGzipMagic(file)) {
        constexpr size_t kLimit = 1 << 20;
        const vemto::InflatedBytes inflated = vemto::InflateGzip(file, kLimit);
        if (inflated.status != vemto::InflateStatus::Ok && inflated.bytes.Count() != 0) std::abort();
        if (inflated.bytes.Count() > kLimit) std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return -1;
    const int32_t channel = data[0] % 10 == 9 ? vemto::NoChannelFilter : data[0] % 10;
    const uint32_t numerator = data[1] % 4 == 0 ? 10 : data[1];
    const uint32_t denominator = data[2] % 4 == 0 ? 1000 : uint32_t(data[2]) * 7 + 1;
    std::vector<uint8_t> file(data + 3, data + size);
    // The stream begins at the dump-data offset when the file names one, else at 0.
    const uint32_t dump = file.size() >= 0x18 ? (uint32_t(file[0x14]) | uint32_t(file[0x15]) << 8) % (file.size() + 2) : 0;
    vemto::S98Image image{file, int32_t(file.size())};
    const std::span<const uint8_t> stream = std::span<const uint8_t>(file).subspan(std::min<size_t>(dump, file.size()));

    Lines lines;
    const int32_t count = vemto::CountPitchEvents(stream, channel, lines);
    if (count < 0) std::abort();
    const vemto::PitchEvent sentinel{0xFFFFFFFF, 0xFFFFFFFF, -1, -1, -1};
    std::vector<vemto::PitchEvent> table(size_t(count) + 2, sentinel);
    vemto::FillEventTable(image, dump, table, numerator, denominator, channel);
    for (size_t i = 0; i < table.size(); ++i) {
        const bool written = table[i].offset != sentinel.offset;
        if (written != (i < size_t(count))) std::abort();
        if (!written) continue;
        const uint32_t at = table[i].offset;
        if (at < dump || uint64_t(at) + 3 > file.size() || file[at] > 0x01) std::abort();
        if (i > 0 && table[i - 1].offset >= at) std::abort();
        if (!vemto::IsPitchRegister(file[at], file[at + 1], file[at + 2])) std::abort();
        if (!vemto::IsChannelRegister(file[at], file[at + 1], file[at + 2], channel)) std::abort();
        if (i < 8 && table[i].timeMs != TimeOfWriteAt(file, dump, at, numerator, denominator)) std::abort();
    }
    // One walk: the same entries and the same lines.
    std::vector<vemto::PitchEvent> oneWalk(stream.size() / 3, sentinel);
    Lines oneWalkLines;
    const int32_t target = int32_t(uint32_t(data[0]) * 37);
    const vemto::DecodedEvents decoded =
        vemto::DecodePitchEvents(image, dump, oneWalk, numerator, denominator, channel, target, std::nullopt, oneWalkLines);
    if (decoded.count != count) std::abort();
    if (decoded.firstAtOrAfter != vemto::FindEventAtTime(std::span(table).first(size_t(count)), target, count)) {
        std::abort();
    }
    for (size_t i = 0; i < size_t(count); ++i) {
        if (!Same(oneWalk[i], table[i])) std::abort();
    }
    if (oneWalkLines.lines != lines.lines) std::abort();
    // Stopping at a window's end: a prefix of the same entries, up to the first
    // entry from the target's on at or after the end time, and the same lines.
    const int32_t until = int32_t(uint32_t(data[1]) * 67);  // before the target or after it
    std::vector<vemto::PitchEvent> stopped(stream.size() / 3, sentinel);
    Lines stoppedLines;
    const vemto::DecodedEvents prefix =
        vemto::DecodePitchEvents(image, dump, stopped, numerator, denominator, channel, target, until, stoppedLines);
    const int32_t first = decoded.firstAtOrAfter;
    const int32_t end = first + vemto::FindEventAtTime(std::span(table).first(size_t(count)).subspan(size_t(first)),
                                                       until, count - first);
    if (prefix.firstAtOrAfter != first || prefix.count != std::min(count, end + 1)) std::abort();
    for (size_t i = 0; i < size_t(prefix.count); ++i) {
        if (!Same(stopped[i], table[i])) std::abort();
    }
    if (stoppedLines.lines != lines.lines) std::abort();
    for (const int32_t target : {0, 1, 1000, -1, int32_t(size * 10)}) {
        const int32_t index = vemto::FindEventAtTime(std::span(table).first(size_t(count)), target, count);
        if (index < 0 || index > count) std::abort();
    }
    CheckAutomaticDecoding(file);
    return 0;
}
