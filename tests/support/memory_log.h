#pragma once
// A log held in memory, decoded as the engine decodes a file it loaded: its
// LogSource over the bytes, S98 or VGM told by the magic (an S98's timer 0
// read as 10/1000 s).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "engine/automatic/log_source.h"
#include "engine/formats/s98.h"
#include "engine/formats/vgm.h"
#include "tests/support/s98_builder.h"

namespace vemto::testing {

class MemoryLog {
public:
    explicit MemoryLog(std::span<const uint8_t> bytes) {
        source_.bytes = bytes;
        if (HasVgmMagic(bytes)) {
            const std::optional<VgmLayout> layout = ReadVgmLayout(bytes);
            EXPECT_TRUE(layout.has_value());
            source_.format = LogFormat::Vgm;
            if (layout) source_.layout = *layout;
            return;
        }
        std::vector<uint8_t> copy(bytes.begin(), bytes.end());
        chips_ = ReadS98Chips(S98Image{copy, int32_t(copy.size())});
        const uint32_t numerator = GetU32(copy, 0x04);
        const uint32_t denominator = GetU32(copy, 0x08);
        units_ = UnitClock{numerator == 0 ? 10 : numerator, denominator == 0 ? 1000 : denominator};
        source_.format = LogFormat::S98;
        source_.clock = TickClock(units_.numerator, units_.denominator);
        source_.dumpOffset = GetU32(copy, 0x14);
        source_.chips = chips_;
    }
    MemoryLog(const MemoryLog&) = delete;
    MemoryLog& operator=(const MemoryLog&) = delete;

    const LogSource& Source() const { return source_; }
    TickClock Clock() const { return source_.clock; }
    UnitClock Units() const { return units_; }

private:
    std::vector<Chip> chips_;  // the source's chips point here
    UnitClock units_;
    LogSource source_;
};

}  // namespace vemto::testing
