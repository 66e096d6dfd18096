#include "engine/formats/tick_clock.h"

#include <cassert>

namespace vemto {

TickClock::TickClock(uint32_t numerator, uint32_t denominator) : numerator_(numerator), denominator_(denominator) {
    // Below 2^31 the product ticks * numerator * 1000 stays below 2^63, where
    // TicksToMs divides exactly.
    const uint64_t perTick = uint64_t(numerator) * 1000u;
    if (denominator != 0 && perTick < (uint64_t(1) << 31) && perTick % denominator == 0) {
        msPerTick_ = uint32_t(perTick / denominator);
    }
}

uint32_t TickClock::TicksWithin(uint32_t ms) const {
    const uint64_t perTick = uint64_t(numerator_) * 1000u;  // a tick is perTick / denominator ms
    if (perTick == 0) return UINT32_MAX;
    const uint64_t ticks = uint64_t(ms) * denominator_ / perTick;
    return ticks > UINT32_MAX ? UINT32_MAX : uint32_t(ticks);
}

uint32_t TicksToMs(uint32_t ticks, uint32_t numerator, uint32_t denominator) {
    assert(denominator != 0);
    uint64_t product = uint64_t(ticks) * uint64_t(numerator);
    product *= 1000u;
    // Signed division as the format's reference arithmetic does; the product
    // stays below 2^63 for any real file, so this rounds down.
    const int64_t quotient = int64_t(product) / int64_t(denominator);
    return uint32_t(uint64_t(quotient));
}

}  // namespace vemto
