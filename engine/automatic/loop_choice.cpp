#include "engine/automatic/loop_choice.h"

#include <algorithm>
#include <optional>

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

// The byte loop moved back to where the notes start repeating at the same
// distance, when that is more than kByteSeamLeewayMs earlier and the seam
// there corresponds; only the heard table's pairs before the byte loop are
// compared, as the bytes already agree from it on.
std::optional<LogLoop> HeardEarlier(const LogLoop& bytes, std::span<const SoundWrite> heard, TickClock clock,
                                    const ChannelTimeline& sound) {
    const FoundLoop& b = bytes.search.loop;
    const size_t later = WriteAt(heard, bytes.writes[b.start + b.period].offset);
    const size_t earlier = WriteAt(heard, bytes.writes[b.start].offset);
    if (later >= heard.size() || earlier >= later) return std::nullopt;
    const PassTiming timing = TimingOfRuns(heard, earlier, later, TimingBandTicks(clock));
    size_t back = 0;
    while (back < earlier && Agree(heard, earlier - 1 - back, later - 1 - back, timing)) ++back;
    const size_t start = earlier - back;
    const uint32_t byteStart = bytes.writes[b.start].ticks;
    if (heard[start].ticks >= byteStart || byteStart - heard[start].ticks <= clock.TicksWithin(kByteSeamLeewayMs)) {
        return std::nullopt;
    }
    size_t forward = 0;
    while (later + forward < heard.size() && Agree(heard, earlier + forward, later + forward, timing)) ++forward;
    const LogLoop moved{LoopSearch{LoopOutcome::Found, FoundLoop{start, later - earlier, back + forward, timing}},
                        heard, false};
    if (!SeamCorresponds(moved, bytes, sound)) return std::nullopt;
    return moved;
}

}  // namespace

LogLoop FindLogLoop(const HeardAndBytes& log, TickClock clock) {
    const SoundWriteTable& heardTable = log.heard;
    const SoundWriteTable& byteTable = log.bytes;
    const LogLoop bytes{FindLoop(byteTable.Writes(), byteTable.endTicks,
                                 ByteMusicEndTicks(byteTable.Writes(), byteTable.endTicks, clock), clock,
                                 Comparison::Bytes),
                        byteTable.Writes(), true};
    if (bytes.search.outcome == LoopOutcome::OutOfMemory) return bytes;
    // A loop of what the driver writes after the music ended is no loop.
    if (bytes.search.outcome == LoopOutcome::Found && StartTicks(bytes) < heardTable.soundEndTicks) {
        if (std::optional<LogLoop> earlier = HeardEarlier(bytes, heardTable.Writes(), clock, log.sound)) return *earlier;
        return bytes;
    }
    return LogLoop{FindLoop(heardTable.Writes(), heardTable.endTicks, heardTable.soundEndTicks, clock),
                   heardTable.Writes(), false};
}

}  // namespace vemto
