#pragma once
// Generates music-like OPNA S98 files with a known loop: an intro of its own,
// then one body section repeated to the requested length (or, looping, played
// once with the loop offset at its start, as a ripper's file has it). Every 16th note the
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
    int tickMs = 10;      // the S98 timer: 10 or 1 ms a tick (the music plays at the same speed)
    bool looping = false; // the intro and the body once, the loop offset at the body
};

inline constexpr int kTicksPerStep = 12;  // 10 ms ticks: a 16th note is 0.12 s
inline constexpr double kStepSeconds = kTicksPerStep / 100.0;

// One section of `steps` 16th notes drawn from `random`.
inline void AppendSongSection(S98Builder& song, std::mt19937& random, int steps, const SongShape& shape) {
    const int ssgTicks = shape.ssgTicks, fmPercent = shape.fmPercent;
    const uint32_t tickScale = shape.tickMs == 1 ? 10 : 1;  // file ticks in one 10 ms tick
    static constexpr uint16_t kFNumbers[12] = {618, 655, 694, 735, 779, 825, 874, 926, 981, 1040, 1102, 1167};
    std::uniform_int_distribution<int> note(0, 11), octave(2, 5), chance(0, 99), period(200, 900);
    int ssgBase[3] = {period(random), period(random), period(random)};
    for (int step = 0; step < steps; ++step) {
        // A looping file's sections open with a note on every FM channel, so
        // that nothing the intro left sounding is heard into the body: the
        // seam sounds as the first pass did, as a ripper's loop point does.
        const bool everyChannel = shape.looping && step == 0;
        for (int ch = 0; ch < 6; ++ch) {
            if (chance(random) >= fmPercent && !everyChannel) continue;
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
            const uint32_t ticks = uint32_t(ssgTicks) * tickScale;
            if (ticks == 1) song.Tick();
            else song.Wait(ticks);
        }
    }
}

// The whole file: intro, body repeated up to totalSteps (looping: once, with
// the loop offset at it), end marker and (version 3) a tag.
inline std::vector<uint8_t> MakeSong(const SongShape& shape) {
    S98Builder song = shape.version == '1' ? S98Builder::Version1() : S98Builder::Version3({4});
    if (shape.tickMs == 1) song.Timer(1, 1000);
    std::mt19937 intro(shape.seed + 1);
    AppendSongSection(song, intro, shape.introSteps, shape);
    const int lastStep = shape.looping ? shape.introSteps + 1 : shape.totalSteps;
    if (shape.looping) song.Field(0x18, song.Here());
    for (int done = shape.introSteps; done < lastStep; done += shape.bodySteps) {
        std::mt19937 body(shape.seed);  // the same body every time: the loop
        AppendSongSection(song, body, shape.bodySteps, shape);
    }
    song.End();
    if (shape.version == '3') song.Tag("[S98]title=make_song\n");
    return song.Bytes();
}

}  // namespace vemto::testing
