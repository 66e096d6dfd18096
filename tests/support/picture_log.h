#pragma once
// Logs for the loop picture's tests and samples: chip writes at chosen
// milliseconds (10 ms ticks), so that the marks' times are known exactly.

#include <cstdint>
#include <vector>

#include "tests/support/s98_builder.h"

namespace vemto::testing {

struct TimedWrite {
    uint32_t ms;  // a multiple of 10, in time order
    uint8_t command = 0;  // device × 2 + port
    uint8_t reg = 0xA0;
    uint8_t data = 0;
};

// An S98 log whose writes fall at their times, ending at `lengthMs`.
inline std::vector<uint8_t> TimedLog(S98Builder log, const std::vector<TimedWrite>& writes, uint32_t lengthMs) {
    uint32_t now = 0;
    const auto waitUntil = [&](uint32_t ms) {
        const uint32_t ticks = (ms - now) / 10;
        if (ticks == 1) log.Tick();
        if (ticks >= 2) log.Wait(ticks);
        now = ms;
    };
    for (const TimedWrite& write : writes) {
        waitUntil(write.ms);
        log.Write(write.command, write.reg, write.data);
    }
    waitUntil(lengthMs);
    return log.End().Bytes();
}

// A song that loops: one intro write at 0, then a body of 2 s with writes at
// 0, 250, 500 and 1000 ms into it, played from 1 s on until the log ends at
// 5.5 s (two passes and a quarter). `extraAtMs`, when not 0, adds one write
// there (a note too many).
inline constexpr uint32_t kLoopStartMs = 1000;
inline constexpr uint32_t kBodyMs = 2000;
inline constexpr uint32_t kSongLengthMs = 5500;

inline std::vector<TimedWrite> LoopingWrites(uint32_t extraAtMs = 0) {
    std::vector<TimedWrite> writes = {{0, 0, 0xA4, 0x22}};
    for (uint32_t pass = kLoopStartMs; pass < kSongLengthMs; pass += kBodyMs) {
        const uint8_t data[] = {0x11, 0x22, 0x33, 0x44};
        const uint32_t at[] = {0, 250, 500, 1000};
        for (int i = 0; i < 4; ++i) {
            if (pass + at[i] < kSongLengthMs) writes.push_back({pass + at[i], 0, 0xA0, data[i]});
        }
    }
    if (extraAtMs != 0) {
        size_t i = 0;
        while (i < writes.size() && writes[i].ms < extraAtMs) ++i;
        writes.insert(writes.begin() + std::ptrdiff_t(i), TimedWrite{extraAtMs, 0, 0xA1, 0x55});
    }
    return writes;
}

inline std::vector<uint8_t> LoopingLog(uint32_t extraAtMs = 0) {
    return TimedLog(S98Builder::Version1(), LoopingWrites(extraAtMs), kSongLengthMs);
}

}  // namespace vemto::testing
