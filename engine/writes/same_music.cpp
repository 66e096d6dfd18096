#include "engine/writes/same_music.h"

#include <algorithm>

namespace vemto {

bool TimingBand::Admit(uint32_t distance) {
    if (empty_) {
        low_ = high_ = distance;
        empty_ = false;
        return true;
    }
    const uint32_t low = std::min(low_, distance);
    const uint32_t high = std::max(high_, distance);
    if (high - low > width_) return false;
    low_ = low;
    high_ = high;
    return true;
}

uint32_t TimingBandTicks(TickClock clock) { return std::max<uint32_t>(1, clock.TicksWithin(kTimingBandMs)); }

size_t CountAgreeingWrites(std::span<const SoundWrite> writes, size_t earlier, size_t later, TickClock clock) {
    if (earlier >= later || later >= writes.size()) return 0;
    TimingBand band(TimingBandTicks(clock));
    size_t count = 0;
    while (later + count < writes.size() && Agree(writes, earlier + count, later + count, band)) ++count;
    return count;
}

}  // namespace vemto
