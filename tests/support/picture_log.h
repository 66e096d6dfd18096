#pragma once
// Logs for the loop picture's tests and samples: chip writes at chosen
// milliseconds (10 ms ticks), so that the marks' times are known exactly, and
// notes that really sound on the chip's model.

#include <algorithm>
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

// Notes on an OPNA, as TimedWrites. The chip starts with every total level at
// 0, its loudest, and algorithm 0, whose carrier is slot 4: a channel keyed
// on sounds until it is keyed off. FM channels 0-5 (FM1-FM6); SSG channel 0-2
// sounds while its level is up (the mixer starts with tone and noise on).
inline void FmNote(std::vector<TimedWrite>& writes, uint32_t onMs, uint32_t offMs, uint8_t channel, uint16_t fnumber,
                   uint8_t block = 4) {
    const uint8_t port = channel < 3 ? 0 : 1;
    const uint8_t within = channel % 3;
    const uint8_t key = uint8_t(channel < 3 ? channel : channel + 1);  // 0x28's channel bits: 4-6 for FM4-FM6
    writes.push_back({onMs, port, uint8_t(0xA4 + within), uint8_t(block << 3 | fnumber >> 8)});
    writes.push_back({onMs, port, uint8_t(0xA0 + within), uint8_t(fnumber)});
    writes.push_back({onMs, 0, 0x28, uint8_t(0xF0 | key)});
    writes.push_back({offMs, 0, 0x28, key});
}

inline void SsgNote(std::vector<TimedWrite>& writes, uint32_t onMs, uint32_t offMs, uint8_t channel, uint16_t period) {
    writes.push_back({onMs, 0, uint8_t(2 * channel), uint8_t(period)});
    writes.push_back({onMs, 0, uint8_t(2 * channel + 1), uint8_t(period >> 8)});
    writes.push_back({onMs, 0, uint8_t(0x08 + channel), 15});
    writes.push_back({offMs, 0, uint8_t(0x08 + channel), 0});
}

// Writes in time order; those at one time keep the order they were made in.
inline void InTimeOrder(std::vector<TimedWrite>& writes) {
    std::stable_sort(writes.begin(), writes.end(), [](const TimedWrite& a, const TimedWrite& b) { return a.ms < b.ms; });
}

// A song that loops, on an OPNA: a pickup note on FM3 at 0, then a body of
// 2 s played from 1 s on until the log ends at 5.5 s (two passes and a
// quarter). The body starts notes at 0 (FM1), 250 (FM2), 500 (FM1), 750
// (SSG A) and 1000 ms (FM3) into it, each keyed off (or its level set to 0)
// before the next note of its channel; a note the log's end cuts short is
// not. The pickup sounds as the body's last note does, so that around the cut
// the two passes agree throughout. `extraAtMs`, when not 0, adds a note on FM4 there,
// 100 ms long (a note too many).
inline constexpr uint32_t kLoopStartMs = 1000;
inline constexpr uint32_t kBodyMs = 2000;
inline constexpr uint32_t kSongLengthMs = 5500;

struct LoopingNote {
    uint32_t atMs, lengthMs;  // into the body
    bool ssg;
    uint8_t channel;
    uint16_t pitch;  // F-number (block 4) or tone period
};
inline constexpr LoopingNote kLoopingBody[] = {
    {0, 200, false, 0, 618}, {250, 200, false, 1, 735}, {500, 400, false, 0, 825},
    {750, 200, true, 0, 284}, {1000, 800, false, 2, 926}};

inline std::vector<TimedWrite> LoopingWrites(uint32_t extraAtMs = 0) {
    std::vector<TimedWrite> writes;
    const auto play = [&](uint32_t on, const LoopingNote& note) {
        if (on >= kSongLengthMs) return;
        const uint32_t off = std::min(on + note.lengthMs, kSongLengthMs);
        if (note.ssg) SsgNote(writes, on, off, note.channel, note.pitch);
        else FmNote(writes, on, off, note.channel, note.pitch);
        if (off == kSongLengthMs) writes.pop_back();  // the log ends first
    };
    play(0, kLoopingBody[4]);
    for (uint32_t pass = kLoopStartMs; pass < kSongLengthMs; pass += kBodyMs) {
        for (const LoopingNote& note : kLoopingBody) play(pass + note.atMs, note);
    }
    if (extraAtMs != 0) play(extraAtMs, LoopingNote{0, 100, false, 3, 1040});
    InTimeOrder(writes);
    return writes;
}

inline std::vector<uint8_t> LoopingLog(uint32_t extraAtMs = 0) {
    return TimedLog(S98Builder::Version1(), LoopingWrites(extraAtMs), kSongLengthMs);
}

}  // namespace vemto::testing
