#pragma once
// Where a log repeats itself: the automatic loop search over the sound-shaping
// writes, and the comparison it makes, which also rates ordinary candidates.
//
// Two runs of writes are the same music when they agree write for write in
// (chip, port, register, data) and the time between the two runs stays within
// a band of kTimingBandMs (but at least one tick): loggers quantise time to
// their tick, so two passes of the same music differ by a tick here and there,
// while the same notes at another tempo drift out of any such band.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/search/event_table.h"
#include "engine/automatic/sound_writes.h"

namespace vemto {

// How wide the band of time distances between two runs may grow.
inline constexpr uint32_t kTimingBandMs = 2;

// The band in ticks of `clock`: kTimingBandMs, but never less than one tick.
uint32_t TimingBandTicks(TickClock clock);
// A body shorter than this is no loop (a held note rewritten every tick repeats
// with any period; one second is the shortest body a song has).
inline constexpr uint32_t kMinimumBodyMs = 1000;
// The repeated part of the second pass must cover at least 3/4 of a body: a
// recording is often stopped a few seconds before its second pass ends.
inline constexpr uint32_t kCoverageNumerator = 3;
inline constexpr uint32_t kCoverageDenominator = 4;
// The repetition must hold until at most this long before the end of the log
// (what follows is a fade-out or the recording being stopped).
inline constexpr uint32_t kMaximumTailMs = 20000;
// A log with no sound-shaping write for this long before its end has ended:
// the song fell silent, so it does not loop, unless the silence is a rest of
// the music: the repetition reaches the last write, and in the pass before, the
// music rested at least as long after the same write.
inline constexpr uint32_t kSilentEndMs = 4000;

// The number of pairs (earlier + k, later + k), k = 0, 1, ..., that are the same
// music (see above), counted until the first that is not or the end of the
// writes, with the timing band of `clock`. 0 unless earlier < later < writes.size().
size_t CountAgreeingWrites(std::span<const SoundWrite> writes, size_t earlier, size_t later, TickClock clock);

struct FoundLoop {
    size_t start = 0;   // L: index of the first write of the first pass
    size_t period = 0;  // P: writes in one body; the second pass begins at L + P
    size_t pairs = 0;   // writes from L on that agree with the writes P later
};

enum class LoopOutcome { Found, NotFound, OutOfMemory };

struct LoopSearch {
    LoopOutcome outcome = LoopOutcome::NotFound;
    FoundLoop loop;
};

// Finds the loop of a log: the shortest period P and the earliest start L from
// which the writes repeat themselves up to near the end of the log (within
// kMaximumTailMs), the second pass covering at least 3/4 of a body of at least
// kMinimumBodyMs. `endTicks` is the tick count at the end of the stream. Takes
// linear time per anchor and a constant number of anchors near the end of the
// log; OutOfMemory when its working table cannot be allocated.
LoopSearch FindLoop(std::span<const SoundWrite> writes, uint32_t endTicks, TickClock clock);

}  // namespace vemto
