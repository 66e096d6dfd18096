#pragma once
// When two runs of sound-shaping writes are the same music. Both the automatic
// loop search and the ordinary search's candidate ratings compare by this.
//
// Two runs are the same music when they agree write for write in (chip, port,
// register, data) and the time between the two runs stays within a band of
// kTimingBandMs (but at least one tick): loggers quantise time to their tick,
// so two passes of the same music differ by a tick here and there, while the
// same notes at another tempo drift out of any such band.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/formats/tick_clock.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

// How wide the band of time distances between two runs may grow.
inline constexpr uint32_t kTimingBandMs = 2;

// The band in ticks of `clock`: kTimingBandMs, but never less than one tick.
uint32_t TimingBandTicks(TickClock clock);

// The time distances between the pairs of two runs seen so far, lowest and highest.
class TimingBand {
public:
    explicit TimingBand(uint32_t width) : width_(width) {}

    // True, widening the band, when `distance` keeps it within its width.
    // Distances are tick differences modulo 2^32, close to one another.
    bool Admit(uint32_t distance);

private:
    uint32_t width_;
    bool empty_ = true;
    uint32_t low_ = 0;
    uint32_t high_ = 0;
};

// Whether the writes at `earlier` and `later` agree and their distance fits the band.
inline bool Agree(std::span<const SoundWrite> writes, size_t earlier, size_t later, TimingBand& band) {
    return writes[earlier].symbol == writes[later].symbol && band.Admit(writes[later].ticks - writes[earlier].ticks);
}

// The number of pairs (earlier + k, later + k), k = 0, 1, ..., that are the same
// music (see above), counted until the first that is not or the end of the
// writes, with the timing band of `clock`. 0 unless earlier < later < writes.size().
size_t CountAgreeingWrites(std::span<const SoundWrite> writes, size_t earlier, size_t later, TickClock clock);

}  // namespace vemto
