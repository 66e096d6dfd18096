#include "engine/automatic/loop_choice.h"

#include <algorithm>

namespace vemto {
namespace {

// A byte loop may start this much later than the loop heard and still be the
// answer: the passes of a rip may sound the same a little before they repeat
// byte for byte, and the ripper's point is where the bytes repeat.
constexpr uint32_t kByteSeamLeewayMs = 1000;

uint32_t StartTicks(const LogLoop& loop) { return loop.writes[loop.search.loop.start].ticks; }

// The index of the first write at or after file offset `offset`.
size_t WriteAt(std::span<const SoundWrite> writes, uint32_t offset) {
    return size_t(std::lower_bound(writes.begin(), writes.end(), offset,
                                   [](const SoundWrite& w, uint32_t o) { return w.offset < o; }) -
                  writes.begin());
}

// Whether a loop heard earlier than the byte loop keeps its seam on the
// corresponding write: its body holds as many writes as the byte loop's, it
// starts and is cut on the same write, and the chips sound alike at both.
bool SeamCorresponds(const LogLoop& heard, const LogLoop& bytes, const ChannelTimeline& sound) {
    const FoundLoop& h = heard.search.loop;
    const uint32_t startOffset = heard.writes[h.start].offset;
    const uint32_t cutOffset = heard.writes[h.start + h.period].offset;
    const size_t start = WriteAt(bytes.writes, startOffset);
    const size_t cut = WriteAt(bytes.writes, cutOffset);
    if (cut >= bytes.writes.size() || cut - start != bytes.search.loop.period) return false;
    if (!SameSymbol(bytes.writes[start].symbol, bytes.writes[cut].symbol)) return false;
    return sound.SoundsAlike(startOffset, cutOffset);
}

}  // namespace

LogLoop FindLogLoop(const HeardAndBytes& log, TickClock clock) {
    const SoundWriteTable& heardTable = log.heard;
    const SoundWriteTable& byteTable = log.bytes;
    const LogLoop heard{FindLoop(heardTable.Writes(), heardTable.endTicks, heardTable.soundEndTicks, clock),
                        heardTable.Writes(), false};
    if (heard.search.outcome == LoopOutcome::OutOfMemory) return heard;
    const LogLoop bytes{FindLoop(byteTable.Writes(), byteTable.endTicks,
                                 ByteMusicEndTicks(byteTable.Writes(), byteTable.endTicks, clock), clock, Comparison::Bytes),
                        byteTable.Writes(), true};
    if (bytes.search.outcome == LoopOutcome::OutOfMemory) return bytes;
    if (bytes.search.outcome != LoopOutcome::Found) return heard;
    // A loop of what the driver writes after the music ended is no loop.
    if (StartTicks(bytes) >= heardTable.soundEndTicks) return heard;
    if (heard.search.outcome != LoopOutcome::Found) return bytes;
    const uint32_t leeway = clock.TicksWithin(kByteSeamLeewayMs);
    if (StartTicks(bytes) - StartTicks(heard) <= leeway || StartTicks(bytes) < StartTicks(heard)) return bytes;
    return SeamCorresponds(heard, bytes, log.sound) ? heard : bytes;
}

}  // namespace vemto
