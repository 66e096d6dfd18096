#include "engine/automatic/sound_writes.h"

#include "engine/formats/command_stream.h"

namespace vemto {

namespace {

// Without room for every write the stream can hold: how many writes there are
// (and the unknown command lines).
struct CountingVisitor {
    UnknownCommandLines* unknown = nullptr;
    size_t count = 0;

    void OnWrite(size_t, uint8_t port, uint8_t reg, uint8_t) {
        if (!IsTimerRegister(port, reg)) ++count;
    }
    void OnTicks(uint32_t) {}
    void OnUnknown(uint8_t command) {
        if (unknown != nullptr) unknown->Report(command);
    }
};

// The writes, placed (and the unknown command lines, when no count came first).
struct FillingVisitor {
    std::span<SoundWrite> writes;
    UnknownCommandLines* unknown = nullptr;
    size_t filled = 0;
    uint32_t ticks = 0;

    void OnWrite(size_t at, uint8_t port, uint8_t reg, uint8_t data) {
        if (IsTimerRegister(port, reg) || filled == writes.size()) return;
        writes[filled++] = SoundWrite{uint32_t(at), ticks, uint32_t(port) << 16 | uint32_t(reg) << 8 | data};
    }
    void OnTicks(uint32_t n) { ticks += n; }
    void OnUnknown(uint8_t command) {
        if (unknown != nullptr) unknown->Report(command);
    }
};

}  // namespace

bool IsTimerRegister(uint8_t port, uint8_t reg) { return port == 0 && reg >= 0x24 && reg <= 0x27; }

std::optional<SoundWriteTable> DecodeSoundWrites(std::span<const uint8_t> bytes, uint32_t dumpOffset,
                                                 ResultList* unknownLines) {
    const size_t start = std::min<size_t>(dumpOffset, bytes.size());
    std::optional<UnknownCommandLines> unknown;
    if (unknownLines != nullptr) unknown.emplace(*unknownLines);
    UnknownCommandLines* reporting = unknown ? &*unknown : nullptr;
    SoundWriteTable table;
    // One walk into room for every write the stream can hold (3 bytes each);
    // only what is filled is touched. Else a counting walk, which reports the
    // unknown commands, sizes the table.
    if (!table.writes.Allocate((bytes.size() - start) / 3)) {
        CountingVisitor counting{reporting};
        WalkCommandStream(bytes, start, counting);
        reporting = nullptr;
        if (!table.writes.Allocate(counting.count)) {
            if (unknown) unknown->Finish();
            return std::nullopt;
        }
    }
    FillingVisitor filling{table.writes.Span(), reporting};
    WalkCommandStream(bytes, start, filling);
    if (unknown) unknown->Finish();
    table.count = filling.filled;
    table.endTicks = filling.ticks;
    return table;
}

}  // namespace vemto
