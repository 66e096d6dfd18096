#pragma once
// What the automatic mode answers for an S98 or VGM log held in memory: the log
// decoded both ways as the job decodes it (every write by its bytes, and what
// the chips play decoded only as far as the choice asks; the seam check walks
// the log again when asked), and the loop FindLogLoop chooses of the two.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "engine/automatic/loop_choice.h"
#include "engine/writes/channel_timeline.h"
#include "engine/writes/sound_writes.h"
#include "tests/support/memory_log.h"

namespace vemto::testing {

struct AutomaticAnswer {
    LoopSearch search;  // Found: its loop indexes the table it was found in
    bool byBytes = false;  // found by the bytes, not moved: the passes repeat byte for byte from its start
    LoopWhy why;           // the rules that made the answer
    TickClock clock{1, 1000};
    uint32_t ticksPerSecond = 1000;
    // Found: the loop's first write and the cut (the second pass's first
    // write), by their ticks and file offsets.
    uint32_t startTicks = 0, cutTicks = 0;
    uint32_t startOffset = 0, cutOffset = 0;
    // The offset of every write the byte decoding keeps (timer writes aside), in order.
    std::vector<uint32_t> writeOffsets;

    bool Found() const { return search.outcome == LoopOutcome::Found; }
    uint32_t StartMs() const { return clock.Ms(startTicks); }
    uint32_t BodyTicks() const { return cutTicks - startTicks; }
    // The index in writeOffsets of the write at `offset`, or nothing.
    std::optional<size_t> WriteIndex(uint32_t offset) const {
        for (size_t i = 0; i < writeOffsets.size(); ++i) {
            if (writeOffsets[i] == offset) return i;
        }
        return std::nullopt;
    }
};

// The loop FindLogLoop chooses of the two decodings, put into `answer`.
inline AutomaticAnswer Answered(AutomaticAnswer answer, HeardTable& heard, const std::optional<PackedWriteTable>& bytes,
                                const SeamSound& seam) {
    EXPECT_TRUE(bytes.has_value());
    if (!bytes) return answer;
    for (size_t i = 0; i < bytes->Count(); ++i) answer.writeOffsets.push_back(bytes->Offset(i));
    const LogLoop found = FindLogLoop(HeardAndBytes{heard, *bytes, seam}, answer.clock);
    EXPECT_NE(found.search.outcome, LoopOutcome::OutOfMemory);
    answer.search = found.search;
    answer.byBytes = found.search.why.foundBy == Hearing::Bytes && found.search.why.moves.empty();
    answer.why = found.search.why;
    if (answer.Found()) {
        const SoundWrite& first = found.writes[found.search.loop.start];
        const SoundWrite& second = found.writes[found.search.loop.start + found.search.loop.period];
        answer.startTicks = first.ticks;
        answer.cutTicks = second.ticks;
        answer.startOffset = first.offset;
        answer.cutOffset = second.offset;
    }
    return answer;
}

inline AutomaticAnswer FindAutomaticLoop(std::span<const uint8_t> bytes) {
    const MemoryLog log(bytes);
    const LogSource& source = log.Source();
    AutomaticAnswer answer;
    answer.clock = log.Clock();
    answer.ticksPerSecond = log.Units().denominator / log.Units().numerator;
    const std::optional<PackedWriteTable> written = source.DecodeBytes(nullptr);
    const SeamHeardBy seam([&](HeardListener& listener, uint32_t last) { source.Hear(listener, last); });
    HeardTableBy heard([&](uint32_t through, size_t after) { return source.DecodeThrough(through, after); },
                       written && written->ticksWrap);
    return Answered(answer, heard, written, seam);
}

}  // namespace vemto::testing
