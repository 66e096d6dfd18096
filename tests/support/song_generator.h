#pragma once
// Generates music-like OPNA S98 files with a known loop: an intro of its own,
// then one body section repeated to the requested length. Every 16th note the
// FM channels may key a new note and the SSG channels play with vibrato, so the
// stream holds the writes real logs do: pitch, key on/off, volume, and ticks.

#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/s98_builder.h"

namespace vemto::testing {

struct SongShape {
    int introSteps = 56;   // 16th notes of 0.12 s
    int bodySteps = 192;
    int totalSteps = 1500;
    uint32_t seed = 98;
    char version = '3';
    int ssgTicks = 2;     // the SSG tones are rewritten every this many ticks
    int fmPercent = 30;   // the chance that an FM channel keys a new note on a step
};

inline constexpr int kTicksPerStep = 12;  // 10 ms ticks: a 16th note is 0.12 s
inline constexpr double kStepSeconds = kTicksPerStep / 100.0;

// One section of `steps` 16th notes drawn from `random`.
inline void AppendSongSection(S98Builder& song, std::mt19937& random, int steps, int ssgTicks = 2,
                              int fmPercent = 30) {
    static constexpr uint16_t kFNumbers[12] = {618, 655, 694, 735, 779, 825, 874, 926, 981, 1040, 1102, 1167};
    std::uniform_int_distribution<int> note(0, 11), octave(2, 5), chance(0, 99), period(200, 900);
    int ssgBase[3] = {period(random), period(random), period(random)};
    for (int step = 0; step < steps; ++step) {
        for (int ch = 0; ch < 6; ++ch) {
            if (chance(random) >= fmPercent) continue;
            const uint8_t port = ch < 3 ? 0 : 1;
            const uint8_t slot = uint8_t(ch % 3);
            const uint16_t f = kFNumbers[note(random)];
            song.Write(0, 0x28, uint8_t(slot | (port << 2)));                                   // key off
            song.Write(port, uint8_t(0x40 + slot), uint8_t(chance(random) & 0x1F));            // volume
            song.Write(port, uint8_t(0xA4 + slot), uint8_t((octave(random) << 3) | (f >> 8)));  // block, F high
            song.Write(port, uint8_t(0xA0 + slot), uint8_t(f & 0xFF));                          // F low
            song.Write(0, 0x28, uint8_t(0xF0 | slot | (port << 2)));                            // key on
        }
        if (chance(random) < 25) {
            for (int& base : ssgBase) base = period(random);
        }
        for (int tick = 0; tick < kTicksPerStep; tick += ssgTicks) {
            for (int ch = 0; ch < 3; ++ch) {
                const int value = ssgBase[ch] + (tick / 2) % 3 - 1;  // a slow wobble around the note
                song.Write(0, uint8_t(2 * ch), uint8_t(value & 0xFF));
                if (tick == 0) song.Write(0, uint8_t(2 * ch + 1), uint8_t(value >> 8));
            }
            if (ssgTicks == 1) song.Tick();
            else song.Wait(uint32_t(ssgTicks));
        }
    }
}

// The whole file: intro, body repeated up to totalSteps, end marker and (version 3) a tag.
inline std::vector<uint8_t> MakeSong(const SongShape& shape) {
    S98Builder song = shape.version == '1' ? S98Builder::Version1() : S98Builder::Version3({4});
    std::mt19937 intro(shape.seed + 1);
    AppendSongSection(song, intro, shape.introSteps, shape.ssgTicks, shape.fmPercent);
    for (int done = shape.introSteps; done < shape.totalSteps; done += shape.bodySteps) {
        std::mt19937 body(shape.seed);  // the same body every time: the loop
        AppendSongSection(song, body, shape.bodySteps, shape.ssgTicks, shape.fmPercent);
    }
    song.End();
    if (shape.version == '3') song.Tag("[S98]title=make_song\n");
    return song.Bytes();
}

}  // namespace vemto::testing
