#pragma once
// A place in a log as the answers give it, and the log's clock that gives
// its seconds exactly.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/formats/vgm.h"

namespace vemto {

// A place in a log: its time in the log's own units (S98 ticks, VGM samples)
// and in seconds, and the offset of the command there.
struct FilePoint {
    uint32_t units = 0;
    double seconds = 0;
    uint32_t offset = 0;
};

// Seconds as whole milliseconds, rounded (0 for none or fewer), as the
// answers' words and pictures show the points.
inline uint32_t MsOf(double seconds) {
    return seconds <= 0 ? 0 : uint32_t(std::llround(std::min(seconds * 1000.0, double(UINT32_MAX))));
}

// A log's clock, exactly: seconds = units × numerator / denominator.
struct UnitClock {
    uint32_t numerator = 1;
    uint32_t denominator = kVgmSampleRate;

    double Seconds(uint64_t units) const { return double(units) * numerator / denominator; }
    FilePoint Point(uint32_t units, uint32_t offset) const { return {units, Seconds(units), offset}; }
};

}  // namespace vemto
