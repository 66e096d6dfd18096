#include "engine/sound_writes.h"

#include "engine/command_stream.h"

namespace vemto {

namespace {

// First walk: how many writes there are, and the unknown command lines.
struct CountingVisitor {
    std::optional<UnknownCommandLines> unknown;
    size_t count = 0;

    void OnWrite(size_t, uint8_t port, uint8_t reg, uint8_t) {
        if (!IsTimerRegister(port, reg)) ++count;
    }
    void OnTicks(uint32_t) {}
    void OnUnknown(uint8_t command) {
        if (unknown) unknown->Report(command);
    }
};

// Second walk: the same writes, placed (and, in a single walk, the unknown command lines).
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
    SoundWriteTable table;
    // One walk into room for every write the stream can hold (3 bytes each);
    // only what is filled is touched. Else a counting walk sizes the table.
    if (table.writes.Allocate((bytes.size() - start) / 3)) {
        std::optional<UnknownCommandLines> unknown;
        if (unknownLines != nullptr) unknown.emplace(*unknownLines);
        FillingVisitor filling{table.writes.Span(), unknown ? &*unknown : nullptr};
        WalkCommandStream(bytes, start, filling);
        if (unknown) unknown->Finish();
        table.count = filling.filled;
        table.endTicks = filling.ticks;
        return table;
    }
    CountingVisitor counting;
    if (unknownLines != nullptr) counting.unknown.emplace(*unknownLines);
    WalkCommandStream(bytes, start, counting);
    if (counting.unknown) counting.unknown->Finish();

    if (!table.writes.Allocate(counting.count)) return std::nullopt;
    FillingVisitor filling{table.writes.Span()};
    WalkCommandStream(bytes, start, filling);
    table.count = filling.filled;
    table.endTicks = filling.ticks;
    return table;
}

}  // namespace vemto
