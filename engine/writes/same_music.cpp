/*
 * Measures how far apart two runs of writes lie in time and counts how many of their pairs agree.
 * CountAgreeingWrites joins the steps: TimingOfRuns takes a median distance from the leading pairs
 * that match in symbol, and AgreeingForward counts pairs while they match and stay within the band
 * around it. Medians keep a few stray stamps from shifting the distance.
 */
#include "engine/writes/same_music.h"

#include <algorithm>
#include <array>

namespace vemto {

namespace {

// Keeps 2 * band within 32 bits whatever the clock.
constexpr uint32_t kWidestBand = uint32_t(1) << 30;

}  // namespace

uint32_t TimingBandTicks(TickClock clock) {
    // Capped before the addition, so the band runs from 1 to 2^30 ticks.
    return std::min(clock.TicksWithin(kTimingBandMs), kWidestBand - 1) + 1;
}

PassTiming TimingOfRuns(SoundWriteView writes, size_t earlier, size_t later, uint32_t band) {
    // Distances are taken relative to the first pair's, so that the median is
    // right where tick counts wrap around 2^32.
    const uint32_t first = writes.Ticks(later) - writes.Ticks(earlier);
    std::array<int64_t, kSteadySample> offsets{};
    size_t count = 0;
    while (count < kSteadySample && later + count < writes.size() &&
           writes.SameMusic(earlier + count, later + count)) {
        const uint32_t distance = writes.Ticks(later + count) - writes.Ticks(earlier + count);
        // The signed cast makes a shorter distance negative instead of huge, so that it sorts
        // below the first pair's.
        offsets[count] = int64_t(int32_t(distance - first));
        ++count;
    }
    if (count == 0) return {first, band};
    // For an even count this is the upper of the two middle values: distances 100, 101, 99, 101
    // give offsets 0, 1, -1, 1 and a steady distance of 101.
    const auto middle = offsets.begin() + std::ptrdiff_t(count / 2);
    std::nth_element(offsets.begin(), middle, offsets.begin() + std::ptrdiff_t(count));
    return {first + uint32_t(*middle), band};
}

SteadyDistance SteadyDistanceOf(SoundWriteView writes, size_t start, size_t period, size_t pairs) {
    const size_t samples = std::min(pairs, kSteadyRunSample);
    std::array<int64_t, kSteadyRunSample> offsets{};
    // Relative to the first pair, so that the median is right where tick counts wrap.
    const uint32_t first = writes.Ticks(start + period) - writes.Ticks(start);
    for (size_t i = 0; i < samples; ++i) {
        // Spreads the samples from the first pair to the last: 2047 pairs give k = 2 * i, ending
        // at 2046. Taking i directly when all pairs fit also avoids dividing by zero for a single
        // pair.
        const size_t k = samples == pairs ? i : i * (pairs - 1) / (samples - 1);
        offsets[i] = int64_t(int32_t(writes.Ticks(start + period + k) - writes.Ticks(start + k) - first));
    }
    const auto middle = offsets.begin() + std::ptrdiff_t(samples / 2);
    const auto end = offsets.begin() + std::ptrdiff_t(samples);
    std::nth_element(offsets.begin(), middle, end);
    // Copied, because the next loop overwrites the offsets with their distances from it. Offsets
    // -1, 0, 0, 1, 2 have median 0, then distances whose median is 1, so the jitter is 2.
    const int64_t median = *middle;
    for (auto it = offsets.begin(); it != end; ++it) *it = *it > median ? *it - median : median - *it;
    std::nth_element(offsets.begin(), middle, end);
    return {first + uint32_t(median), uint32_t(std::min<int64_t>(2 * *middle, INT32_MAX))};
}

size_t AgreeingForward(SoundWriteView writes, size_t earlier, size_t later, size_t most, const PassTiming& timing) {
    size_t count = 0;
    writes.WithReader([&](const auto& read) {
        // The test against `most` comes first, as it keeps both indices within the writes.
        while (count < most && read.SameMusic(earlier + count, later + count) &&
               timing.Admits(read.ticks(later + count) - read.ticks(earlier + count))) {
            ++count;
        }
    });
    return count;
}

size_t AgreeingBackward(SoundWriteView writes, size_t earlier, size_t later, size_t most, const PassTiming& timing) {
    size_t count = 0;
    writes.WithReader([&](const auto& read) {
        // Since `most` is at most `earlier`, the lowest index reached is 0.
        while (count < most && read.SameMusic(earlier - 1 - count, later - 1 - count) &&
               timing.Admits(read.ticks(later - 1 - count) - read.ticks(earlier - 1 - count))) {
            ++count;
        }
    });
    return count;
}

size_t CountAgreeingWrites(SoundWriteView writes, size_t earlier, size_t later, TickClock clock) {
    // Has to come first: TimingOfRuns reads both writes at once, and the subtraction below relies
    // on `later` lying inside the writes.
    if (earlier >= later || later >= writes.size()) return 0;
    const PassTiming timing = TimingOfRuns(writes, earlier, later, TimingBandTicks(clock));
    return AgreeingForward(writes, earlier, later, writes.size() - later, timing);
}

}  // namespace vemto
