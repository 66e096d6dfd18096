/*
 * Turns an S98 command stream into a table of the register writes that pass the pitch and channel
 * tests. Callers either count first and then fill a table of that size, or do both in one walk
 * over a table with room to spare. Both ways hand a visitor to the same stream walker, and the
 * filling visitor adds up ticks to give each kept write its time.
 */
#include "engine/search/event_table.h"

#include <cassert>
#include <optional>

#include "engine/formats/command_stream.h"

namespace vemto {

namespace {

// Both visitors use this one test, so a counting walk and a filling walk over the same stream and
// channel agree on the number of entries.
bool IsKept(uint8_t port, uint8_t reg, uint8_t data, int32_t channel) {
    return IsPitchRegister(port, reg, data) && IsChannelRegister(port, reg, data, channel);
}

struct CountingVisitor {
    int32_t channel;
    UnknownCommandReport unknown;
    int32_t count = 0;

    void OnWrite(size_t, uint8_t port, uint8_t reg, uint8_t data) {
        if (IsKept(port, reg, data, channel)) ++count;
    }
    void OnTicks(uint32_t) {}
    void OnUnknown(uint8_t command) { unknown.Report(command); }
};

// Built by position in braces below, so the order of the leading fields matters.
struct FillingVisitor {
    std::span<PitchEvent> table;
    TickClock clock;
    int32_t channel;
    UnknownCommandReport* unknown = nullptr;  // the one-walk decoding reports them too
    uint32_t target = 0;                     // the one-walk decoding marks the first entry at or after it
    std::optional<uint32_t> until{};         // and may stop filling after the first entry from there on at or after this
    std::optional<size_t> firstAtOrAfter{};
    bool full = false;
    size_t filled = 0;
    uint32_t ticks = 0;
    uint32_t timeMs = 0;        // the time of `ticks`, computed when a write needs it
    bool timeIsCurrent = true;  // 0 ticks are 0 ms

    void OnWrite(size_t at, uint8_t port, uint8_t reg, uint8_t data) {
        // Being full stops only the storing: the walk goes on, so later unknown commands still
        // reach OnUnknown.
        if (full || !IsKept(port, reg, data, channel)) return;
        assert(filled < table.size() && "filling pass found more writes than the counting pass");
        if (filled >= table.size()) return;
        if (!timeIsCurrent) {
            // Converted from the total ticks, not added up wait by wait, and only once for writes
            // that share a moment.
            timeMs = clock.Ms(ticks);
            timeIsCurrent = true;
        }
        if (!firstAtOrAfter && timeMs >= target) firstAtOrAfter = filled;
        table[filled++] = PitchEvent{uint32_t(at), timeMs, int8_t(port), int8_t(reg), int8_t(data)};
        // Tested after storing, so the entry that reaches the limit is kept: with target 1000 and
        // until 3000, times 900, 1000, 2990, 3005, 3010 fill four entries.
        if (until && firstAtOrAfter && timeMs >= *until) full = true;
    }
    void OnTicks(uint32_t n) {
        ticks += n;
        timeIsCurrent = false;
    }
    void OnUnknown(uint8_t command) {
        if (unknown != nullptr) unknown->Report(command);
    }
};

}  // namespace

int32_t CountPitchEvents(std::span<const uint8_t> stream, int32_t channel, JobEvents& events) {
    CountingVisitor visitor{channel, UnknownCommandReport(events)};
    WalkCommandStream(stream, 0, visitor);
    visitor.unknown.Finish();
    return visitor.count;
}

void FillEventTable(const S98Image& image, uint32_t dumpOffset, std::span<PitchEvent> table,
                    uint32_t numerator, uint32_t denominator, int32_t channel) {
    // The unknown pointer stays null here, as the counting walk has already reported those
    // commands.
    FillingVisitor visitor{table, TickClock(numerator, denominator), channel};
    WalkCommandStream(image.bytes, dumpOffset, visitor);
}

DecodedEvents DecodePitchEvents(const S98Image& image, uint32_t dumpOffset, std::span<PitchEvent> table,
                                uint32_t numerator, uint32_t denominator, int32_t channel, int32_t targetMs,
                                std::optional<int32_t> untilMs, JobEvents& events) {
    UnknownCommandReport unknown(events);
    FillingVisitor visitor{table, TickClock(numerator, denominator), channel, &unknown, uint32_t(targetMs)};
    if (untilMs) visitor.until = uint32_t(*untilMs);
    WalkCommandStream(image.bytes, dumpOffset, visitor);
    unknown.Finish();
    const auto count = int32_t(visitor.filled);
    return {count, visitor.firstAtOrAfter ? int32_t(*visitor.firstAtOrAfter) : count};
}

int32_t FindEventAtTime(std::span<const PitchEvent> table, int32_t targetMs, int32_t count) {
    const uint32_t target = uint32_t(targetMs);
    int32_t index = 0;
    while (index < count && size_t(index) < table.size() && target > table[size_t(index)].timeMs) ++index;
    return index;
}

}  // namespace vemto
