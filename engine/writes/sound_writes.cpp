#include "engine/writes/sound_writes.h"

#include <algorithm>
#include <array>
#include <memory>

#include "engine/formats/command_stream.h"
#include "engine/formats/vgm_walk.h"

namespace vemto {

namespace {

uint64_t ChipWriteSymbol(uint8_t source, uint8_t port, uint8_t reg, uint8_t data) {
    return uint64_t(source) << 24 | uint64_t(port) << 16 | uint64_t(reg) << 8 | data;
}

// A command's bytes as one number below 2^56: exact up to seven bytes (the
// command byte, never 0, leads, so lengths cannot be confused); longer ones (a
// DAC stream start) hashed, under their command byte.
uint64_t CommandSymbol(std::span<const uint8_t> bytes) {
    uint64_t value = 0;
    if (bytes.size() <= 7) {
        for (const uint8_t b : bytes) value = value << 8 | b;
        return value;
    }
    value = 0xCBF29CE484222325u;  // FNV-1a
    for (const uint8_t b : bytes) value = (value ^ b) * 0x100000001B3u;
    return (value & 0xFFFFFFFFFFFFu) | uint64_t(bytes[0]) << 48;
}

// What each register of each chip port is, worked out on its first write:
// whether it drives a timer and whether it sets a level (a DCSG byte by its
// data). A table of registers for each source and port that a log writes to,
// so that a write costs two look-ups.
class RegisterKinds {
public:
    static constexpr uint8_t kTimer = 1, kLevel = 2, kLevelByData = 4;

    [[gnu::always_inline]] uint8_t Of(uint8_t source, Chip chip, uint8_t port, uint8_t reg) {
        if (port > 3) [[unlikely]] return Work(chip, port, reg);  // only OPL4 and SCC port bytes get here
        std::unique_ptr<Registers>& registers = ports_[size_t(source) * 4 + port];
        if (!registers) [[unlikely]] registers = std::make_unique<Registers>();
        uint8_t& kind = (*registers)[reg];
        if (kind == 0) [[unlikely]] kind = uint8_t(kKnown | Work(chip, port, reg));
        return kind;
    }

private:
    static constexpr uint8_t kKnown = 0x80;
    using Registers = std::array<uint8_t, 256>;  // 0 until worked out

    static uint8_t Work(Chip chip, uint8_t port, uint8_t reg) {
        if (chip == Chip::Dcsg) return kLevelByData;
        return uint8_t((TimerRegisterRule(chip, port, reg).timer ? kTimer : 0) |
                       (IsLevelWrite(chip, port, reg, 0) ? kLevel : 0));
    }

    std::array<std::unique_ptr<Registers>, 256 * 4> ports_;  // by source and port: the few a log uses
};

// Collects the writes of either format into the table (or only counts them).
struct Collector {
    Collector(std::span<SoundWrite> room, UnknownCommandReport* lines) : writes(room), unknown(lines) {}

    std::span<SoundWrite> writes;  // empty when only counting
    UnknownCommandReport* unknown = nullptr;
    size_t count = 0;
    uint32_t ticks = 0;
    TimerFilter filter;
    RegisterKinds kinds;

    std::optional<OneBodyPast> stop;
    size_t atLoopTarget = SIZE_MAX;  // the index of the write at stop->loopTarget, once met
    size_t enough = SIZE_MAX;        // the count one body past the cut, once the cut is met

    void Add(size_t at, uint64_t symbol) {
        if (count < writes.size()) writes[count] = SoundWrite{uint32_t(at), ticks, symbol};
        if (stop) [[unlikely]] Mark(at);
        ++count;
    }
    void Mark(size_t at) {
        if (at == stop->loopTarget) atLoopTarget = count;
        // As many writes from the cut on as from the loop target up to it.
        if (at == stop->cut && atLoopTarget < count) enough = 2 * count - atLoopTarget;
    }
    bool Done() const { return count >= enough; }
    // Inlined into the walk: it runs once for every write of a log.
    [[gnu::always_inline]] void OnChipWrite(size_t at, uint8_t source, Chip chip, uint8_t port, uint8_t reg,
                                            uint8_t data) {
        const uint8_t kind = kinds.Of(source, chip, port, reg);
        uint8_t kept = data;
        if ((kind & RegisterKinds::kTimer) != 0) [[unlikely]] {
            const auto music = filter.Keep(source, chip, port, reg, data);
            if (!music) return;
            kept = *music;
        }
        const bool level = (kind & RegisterKinds::kLevel) != 0 ||
                           ((kind & RegisterKinds::kLevelByData) != 0 && IsLevelWrite(chip, port, reg, data));
        Add(at, ChipWriteSymbol(source, port, reg, kept) | (level ? kLevelWrite : 0));
    }
    void OnCommand(size_t at, std::span<const uint8_t> bytes) { Add(at, CommandSymbol(bytes)); }
    void OnWait(uint32_t n) { ticks += n; }
    void OnUnknown(uint8_t command) {
        if (unknown != nullptr) unknown->Report(command);
    }
};

// The S98 walk's writes, with the chip each command byte writes to.
struct S98Collector {
    Collector& collector;
    std::span<const Chip> chips;

    void OnWrite(size_t at, uint8_t command, uint8_t reg, uint8_t data) {
        collector.OnChipWrite(at, command, chips[command / 2], command % 2, reg, data);
    }
    void OnTicks(uint32_t n) { collector.OnWait(n); }
    void OnUnknown(uint8_t command) { collector.OnUnknown(command); }
    bool Done() const { return collector.Done(); }
};

// One walk into room for every write the stream can hold (`perWrite` bytes the
// shortest); only what is filled is touched. Else a counting walk, which
// reports the unknown commands, sizes the table.
template <class Walk>
std::optional<SoundWriteTable> Decode(size_t streamBytes, size_t perWrite, JobEvents* unknownCommands,
                                      CBuffer<SoundWrite>* room, std::optional<OneBodyPast> stop, Walk&& walk) {
    std::optional<UnknownCommandReport> unknown;
    if (unknownCommands != nullptr) unknown.emplace(*unknownCommands);
    UnknownCommandReport* reporting = unknown ? &*unknown : nullptr;
    SoundWriteTable table;
    if (room != nullptr && room->Count() >= streamBytes / perWrite) {
        table.writes = std::move(*room);
    } else if (!table.writes.Allocate(streamBytes / perWrite)) {
        Collector counting({}, reporting);
        walk(counting);
        reporting = nullptr;
        if (!table.writes.Allocate(counting.count)) {
            if (unknown) unknown->Finish();
            return std::nullopt;
        }
    }
    Collector filling(table.writes.Span(), reporting);
    filling.stop = stop;
    walk(filling);
    table.whole = !filling.Done();
    if (unknown) unknown->Finish();
    table.count = std::min(filling.count, table.writes.Count());
    table.endTicks = filling.ticks;
    return table;
}

}  // namespace

std::optional<uint8_t> TimerFilter::Keep(uint8_t source, Chip chip, uint8_t port, uint8_t reg, uint8_t data) {
    const RegisterRule rule = TimerRegisterRule(chip, port, reg);
    if (!rule.timer) return data;
    const uint8_t bits = data & rule.musicBits;
    if (rule.musicBits == 0 || bits == musicBits_[source]) return std::nullopt;
    musicBits_[source] = bits;
    return bits;
}

std::optional<SoundWriteTable> DecodeSoundWrites(std::span<const uint8_t> bytes, uint32_t dumpOffset,
                                                 std::span<const Chip> chips, JobEvents* unknownCommands,
                                                 CBuffer<SoundWrite>* room, std::optional<OneBodyPast> stop) {
    const size_t start = std::min<size_t>(dumpOffset, bytes.size());
    const uint8_t writeCommands = uint8_t(std::min(chips.size(), kMaxS98Devices) * 2);
    return Decode(bytes.size() - start, 3, unknownCommands, room, stop, [&](Collector& collector) {
        S98Collector s98{collector, chips};
        WalkCommandStream(bytes, start, s98, writeCommands);
    });
}

std::optional<SoundWriteTable> DecodeVgmSoundWrites(std::span<const uint8_t> bytes, const VgmLayout& layout,
                                                    JobEvents* unknownCommands, CBuffer<SoundWrite>* room,
                                                    std::optional<OneBodyPast> stop) {
    // The shortest write is two bytes (0x50 dd); a 0x8n DAC write is one byte.
    return Decode(bytes.size() - std::min<size_t>(layout.dataStart, bytes.size()), 1, unknownCommands, room, stop,
                  [&](Collector& collector) { WalkVgmStream(bytes, layout, collector); });
}

}  // namespace vemto
