#pragma once
// Where a log repeats itself: the automatic loop search over the sound-shaping
// writes, comparing them as same_music.h says and judging what it finds by
// the rules of loop_rules.h.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/automatic/loop_rules.h"
#include "engine/formats/tick_clock.h"
#include "engine/writes/same_music.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

enum class LoopOutcome { Found, NotFound, OutOfMemory };

struct LoopSearch {
    LoopOutcome outcome = LoopOutcome::NotFound;
    LoopCandidate loop;  // Found: the loop; NotFound: the repetition the rules refused, where there was one
    NoLoopReason reason = NoLoopReason::NoRepetition;  // NotFound: why
    uint32_t fromMs = 0;
    uint32_t atMs = 0;
    uint32_t bodyMs = 0;  // PassIncomplete, Breaks: the body of the repetition
    bool playedThrough = false;  // EndsInSilence: whole passes repeated, then the log fell silent
    LoopWhy why;  // the rule that accepted the loop, or refused the best candidate
};

// Finds the loop of a log: the candidate that the rules accept with the most
// pairs (then the shortest period), extended back as far as the music
// repeats. `endTicks` is the tick count at the end of the stream,
// `soundEndTicks` where the music last sounded (SoundWriteTable), `hearing`
// how the table was decoded. Takes linear time per anchor and a constant
// number of anchors near the end of the log; NotFound with its reason when
// no repetition is a loop, OutOfMemory when its working table cannot be
// allocated.
LoopSearch FindLoop(SoundWriteView writes, uint32_t endTicks, uint32_t soundEndTicks, TickClock clock,
                    Hearing hearing = Hearing::Notes);

}  // namespace vemto
