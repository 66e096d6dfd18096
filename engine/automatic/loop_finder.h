#pragma once
// Where a log repeats itself: the automatic loop search over the sound-shaping
// writes, comparing them as same_music.h says and judging what it finds as
// loop_acceptance.h says.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/automatic/loop_acceptance.h"
#include "engine/formats/tick_clock.h"
#include "engine/writes/same_music.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

struct FoundLoop {
    size_t start = 0;   // L: index of the first write of the first pass
    size_t period = 0;  // P: writes in one body; the second pass begins at L + P
    size_t pairs = 0;   // writes from L on that agree with the writes P later
    PassTiming timing;  // the distance between the passes
};

enum class LoopOutcome { Found, NotFound, OutOfMemory };

// Why a log has no loop, for the line that tells the user.
enum class NoLoopReason {
    NoRepetition,    // no run of writes repeats for a body of kMinimumBodyMs
    EndsInSilence,   // the song ended at atMs and the log is silent after it
    PassIncomplete,  // the music repeats from fromMs, but the log ends before a pass is complete
    Breaks,          // the repetition from fromMs breaks at atMs with other writes
};

struct LoopSearch {
    LoopOutcome outcome = LoopOutcome::NotFound;
    FoundLoop loop;
    NoLoopReason reason = NoLoopReason::NoRepetition;  // NotFound: why
    uint32_t fromMs = 0;
    uint32_t atMs = 0;
    uint32_t bodyMs = 0;  // PassIncomplete, Breaks: the body of the repetition
    bool playedThrough = false;  // EndsInSilence: whole passes repeated, then the log fell silent
};

// How the writes of the table were decoded, and so which rules judge a repetition.
enum class Comparison {
    Heard,  // Hearing::Notes: JudgeRepetition, silence is what the chips play
    Bytes,  // Hearing::Bytes: JudgeByteRepetition, silence is no write
};

// Finds the loop of a log: the repetition that the loop rules accept with the
// most pairs (then the shortest period), extended back as far as the music
// repeats. `endTicks` is the tick count at the end of the stream,
// `soundEndTicks` where the music last sounded (SoundWriteTable). Takes linear
// time per anchor and a constant number of anchors near the end of the log;
// NotFound with its reason when no repetition is a loop, OutOfMemory when its
// working table cannot be allocated.
// With Comparison::Bytes, `soundEndTicks` is ByteMusicEndTicks.
LoopSearch FindLoop(std::span<const SoundWrite> writes, uint32_t endTicks, uint32_t soundEndTicks, TickClock clock,
                    Comparison comparison = Comparison::Heard);

}  // namespace vemto
