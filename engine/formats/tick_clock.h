#pragma once
// Time in a log: ticks of numerator/denominator seconds (an S98 timer; VGM
// samples are ticks of 1/44100 s) turned into milliseconds.

#include <cstdint>
#include <optional>

namespace vemto {

// The time of `ticks` ticks of numerator/denominator seconds, in milliseconds,
// computed in 64 bits and cut to 32.
uint32_t TicksToMs(uint32_t ticks, uint32_t numerator, uint32_t denominator);

// TicksToMs for one timer, by a single multiplication when a tick is a whole
// number of milliseconds (1 ms and 10 ms ticks are the usual ones): the same
// results without a 64-bit division per write.
class TickClock {
public:
    TickClock(uint32_t numerator, uint32_t denominator);
    // The milliseconds of `ticks` ticks, exactly as TicksToMs computes them.
    uint32_t Ms(uint32_t ticks) const {
        if (msPerTick_) return uint32_t(uint64_t(ticks) * *msPerTick_);
        return TicksToMs(ticks, numerator_, denominator_);
    }
    // The whole ticks that fit in `ms` milliseconds (rounded down).
    uint32_t TicksWithin(uint32_t ms) const;

private:
    uint32_t numerator_;
    uint32_t denominator_;
    std::optional<uint32_t> msPerTick_;
};

}  // namespace vemto
