#pragma once
// Where a log repeats itself: the automatic loop search over the sound-shaping
// writes, comparing them as same_music.h says.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/formats/tick_clock.h"
#include "engine/writes/same_music.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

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
