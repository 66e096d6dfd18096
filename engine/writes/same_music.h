#pragma once
// When two runs of sound-shaping writes are the same music. Both the automatic
// loop search and the ordinary search's candidate ratings compare by this.
//
// Two runs are the same music when they agree write for write in (chip, port,
// register, data) and each pair of writes lies its run's steady distance apart,
// give or take kTimingBandMs (but at least one tick). Emulator loggers stamp
// each write with the emulated CPU's clock, so the same music in two passes
// lands a millisecond or so either side of one distance from write to write;
// the same notes at another tempo drift ever further from it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/formats/tick_clock.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

// How far a pair of writes may lie from the steady distance, either side.
inline constexpr uint32_t kTimingBandMs = 2;

// The band in ticks of `clock`: the whole ticks within kTimingBandMs and one
// more, as a logger rounds each stamp down to its tick, which moves a pair's
// distance by up to a tick more than the music moved.
uint32_t TimingBandTicks(TickClock clock);

// How many pairs the steady distance of two runs is taken from.
inline constexpr size_t kSteadySample = 64;

// The timing of two passes: the steady distance between their paired writes
// and how far a pair may stray from it.
struct PassTiming {
    uint32_t steady = 0;  // ticks, modulo 2^32
    uint32_t band = 0;    // ticks either side

    bool Admits(uint32_t distance) const { return uint64_t(uint32_t(distance - steady + band)) <= 2 * uint64_t(band); }
};

// The timing of the runs at `earlier` and `later`: the median distance of the
// pairs (earlier + k, later + k), k = 0, 1, ... up to kSteadySample, that agree
// in symbol, until the first that does not (the distance of the first pair when
// none agrees). Needs earlier < later < writes.size().
PassTiming TimingOfRuns(SoundWriteView writes, size_t earlier, size_t later, uint32_t band);

// The distance between two passes over a whole run, and how far its pairs
// stray from it.
struct SteadyDistance {
    uint32_t distance = 0;  // ticks: the median distance of the run's pairs
    uint32_t jitter = 0;    // ticks: twice the median of how far a pair lies from it (0 where the log repeats exactly)
};

// The steady distance of the run of `pairs` pairs (start + k, start + period +
// k), from up to kSteadyRunSample pairs spread evenly over it. Needs pairs > 0
// and start + period + pairs <= writes.size().
inline constexpr size_t kSteadyRunSample = 1024;
SteadyDistance SteadyDistanceOf(SoundWriteView writes, size_t start, size_t period, size_t pairs);

// Whether the writes at `earlier` and `later` agree and lie the steady distance apart.
inline bool Agree(SoundWriteView writes, size_t earlier, size_t later, const PassTiming& timing) {
    return writes.SameMusic(earlier, later) &&
           timing.Admits(writes.Ticks(later) - writes.Ticks(earlier));
}

// How many pairs (earlier + k, later + k), k = 0, 1, ..., up to `most`, agree
// (Agree) before the first that does not. Needs later + most <= writes.size()
// and earlier < later.
size_t AgreeingForward(SoundWriteView writes, size_t earlier, size_t later, size_t most, const PassTiming& timing);

// How many pairs (earlier - 1 - k, later - 1 - k), k = 0, 1, ..., up to `most`,
// agree before the first that does not. Needs most <= earlier < later <= writes.size().
size_t AgreeingBackward(SoundWriteView writes, size_t earlier, size_t later, size_t most, const PassTiming& timing);

// The number of pairs (earlier + k, later + k), k = 0, 1, ..., that are the same
// music (see above), counted until the first that is not or the end of the
// writes, with the timing band of `clock`. 0 unless earlier < later < writes.size().
size_t CountAgreeingWrites(SoundWriteView writes, size_t earlier, size_t later, TickClock clock);

}  // namespace vemto
