#include "engine/event_table.h"

#include <cassert>

#include "engine/byte_reader.h"
#include "engine/texts.h"
#include "engine/text.h"

namespace vemto {

namespace {

// Decodes the variable-length tick count after 0xFE: 7 bits a byte, least
// significant group first, bit 7 set on every byte but the last. Bits that fall
// outside 32 bits are dropped. False when the end of the bytes cuts it short.
bool ReadTickCount(ByteReader& reader, uint32_t& value) {
    value = 0;
    unsigned shift = 0;
    for (;;) {
        uint8_t byte = 0;
        if (!reader.ReadU8(byte)) return false;
        if (shift < 32) value |= uint32_t(byte & 0x7F) << shift;
        if (shift < 32) shift += 7;
        if ((byte & 0x80) == 0) return true;
    }
}

// One walk over the command stream from `start`, shared by both passes so
// that they see exactly the same writes. The end of the bytes, and a command
// that it cuts short, end the walk like an end marker.
template <class Visitor>
void WalkCommandStream(std::span<const uint8_t> bytes, size_t start, Visitor& visitor) {
    ByteReader reader(bytes, start);
    for (;;) {
        const size_t at = reader.Offset();
        uint8_t command = 0;
        if (!reader.ReadU8(command)) return;
        switch (S98Command(command)) {
            case S98Command::WritePort0:
            case S98Command::WritePort1: {
                uint8_t reg = 0;
                uint8_t data = 0;
                if (!reader.ReadU8(reg) || !reader.ReadU8(data)) return;
                visitor.OnWrite(at, command, reg, data);
                break;
            }
            case S98Command::WaitOneTick:
                visitor.OnTicks(1);
                break;
            case S98Command::WaitTicks: {
                uint32_t count = 0;
                if (!ReadTickCount(reader, count)) return;
                visitor.OnTicks(count + 2);  // wraps in 32 bits, as the tick count does
                break;
            }
            case S98Command::EndOfStream:
                return;
            default:
                // Unknown command: reported, then passed over one byte at a time.
                visitor.OnUnknown(command);
                break;
        }
    }
}

bool IsKept(uint8_t port, uint8_t reg, uint8_t data, int32_t channel) {
    return IsPitchRegister(port, reg, data) && IsChannelRegister(port, reg, data, channel);
}

struct CountingVisitor {
    int32_t channel;
    ResultList& results;
    int32_t count = 0;
    uint32_t unknownShown = 0;
    uint64_t unknownLeftOut = 0;

    void OnWrite(size_t, uint8_t port, uint8_t reg, uint8_t data) {
        if (IsKept(port, reg, data, channel)) ++count;
    }
    void OnTicks(uint32_t) {}
    void OnUnknown(uint8_t command) {
        if (unknownShown == kUnknownCommandLinesShown) {
            ++unknownLeftOut;
            return;
        }
        ++unknownShown;
        results.Append(std::u16string(texts::kUnknownCommand) + HexByteText(command));
    }
    void ReportLeftOut() const {
        if (unknownLeftOut == 0) return;
        results.Append(std::u16string(texts::kMoreUnknownCommandsHead) + DecimalText(int64_t(unknownLeftOut)) +
                       std::u16string(texts::kMoreUnknownCommandsTail));
    }
};

struct FillingVisitor {
    std::span<PitchEvent> table;
    uint32_t numerator;
    uint32_t denominator;
    int32_t channel;
    size_t filled = 0;
    uint32_t ticks = 0;
    uint32_t timeMs = 0;        // the time of `ticks`, computed when a write needs it
    bool timeIsCurrent = true;  // 0 ticks are 0 ms

    void OnWrite(size_t at, uint8_t port, uint8_t reg, uint8_t data) {
        if (!IsKept(port, reg, data, channel)) return;
        assert(filled < table.size() && "filling pass found more writes than the counting pass");
        if (filled >= table.size()) return;
        if (!timeIsCurrent) {
            timeMs = TicksToMs(ticks, numerator, denominator);
            timeIsCurrent = true;
        }
        table[filled++] = PitchEvent{uint32_t(at), timeMs, int8_t(port), int8_t(reg), int8_t(data)};
    }
    void OnTicks(uint32_t n) {
        ticks += n;
        timeIsCurrent = false;
    }
    void OnUnknown(uint8_t) {}
};

// PitchRegisterList as a 256-entry set, built from the list at compile time,
// so that the per-write test is one lookup instead of a scan of the list.
struct RegisterSet {
    bool member[256] = {};
};

constexpr RegisterSet MakePitchRegisterSet() {
    RegisterSet set;
    for (const uint8_t listed : PitchRegisterList) {
        if (listed == 0xFF) break;
        set.member[listed] = true;
    }
    return set;
}

constexpr RegisterSet kPitchRegisters = MakePitchRegisterSet();

}  // namespace

bool IsPitchRegister(uint8_t, uint8_t reg, uint8_t) { return kPitchRegisters.member[reg]; }

bool IsChannelRegister(uint8_t port, uint8_t reg, uint8_t, int32_t channel) {
    if (channel == NoChannelFilter) return true;
    if (channel < 0 || channel > 8) return false;
    const ChannelRegisters& row = ChannelRegisterTable[channel];
    return port == row.port && (reg == row.regA || reg == row.regB);
}

int32_t CountPitchEvents(std::span<const uint8_t> stream, int32_t channel, ResultList& results) {
    CountingVisitor visitor{channel, results};
    WalkCommandStream(stream, 0, visitor);
    visitor.ReportLeftOut();
    return visitor.count;
}

void FillEventTable(const S98Image& image, uint32_t dumpOffset, std::span<PitchEvent> table,
                    uint32_t numerator, uint32_t denominator, int32_t channel) {
    FillingVisitor visitor{table, numerator, denominator, channel};
    WalkCommandStream(image.bytes, dumpOffset, visitor);
}

uint32_t TicksToMs(uint32_t ticks, uint32_t numerator, uint32_t denominator) {
    assert(denominator != 0);
    uint64_t product = uint64_t(ticks) * uint64_t(numerator);
    product *= 1000u;
    // Signed division as the format's reference arithmetic does; the product
    // stays below 2^63 for any real file, so this rounds down.
    const int64_t quotient = int64_t(product) / int64_t(denominator);
    return uint32_t(uint64_t(quotient));
}

int32_t FindEventAtTime(std::span<const PitchEvent> table, int32_t targetMs, int32_t count) {
    const uint32_t target = uint32_t(targetMs);
    int32_t index = 0;
    while (index < count && size_t(index) < table.size() && target > table[size_t(index)].timeMs) ++index;
    return index;
}

}  // namespace vemto
