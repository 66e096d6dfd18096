#pragma once
// Generates one OPNA S98 log that holds many songs one after another, as a
// logger left running through a game's sound test writes it: each song an
// intro of its own and a body played 2.2 times (two passes and the start of a
// third, where the logger moved on), every FM channel keyed off at its end,
// then a gap of waits only before the next. Each song draws its notes from
// its own seeds, so no two songs share a body.

#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/s98_builder.h"
#include "tests/support/song_generator.h"

namespace vemto::testing {

struct SongSetShape {
    int songs = 0;              // how many; 0: none (make_song then writes one song alone)
    double songSeconds = 180;   // intro + 2.2 passes of the body
    double introSeconds = 7;
    double gapSeconds = 3;
    SongShape song;             // seed of the first song, density, timer
};

inline constexpr double kSongSetPasses = 2.2;

// The body's length in 16th notes when the intro and 2.2 passes fill the song.
inline int SongSetBodySteps(const SongSetShape& set) {
    return int((set.songSeconds - set.introSeconds) / kSongSetPasses / kStepSeconds);
}

// Keys off the six FM channels: the song's last notes do not ring into the gap.
inline void KeyOffAll(S98Builder& log) {
    for (uint8_t ch = 0; ch < 6; ++ch) log.Write(0, 0x28, uint8_t((ch % 3) | ((ch / 3) << 2)));
}

inline std::vector<uint8_t> MakeSongSet(const SongSetShape& set) {
    S98Builder log = set.song.version == '1' ? S98Builder::Version1() : S98Builder::Version3({4});
    if (set.song.tickMs == 1) log.Timer(1, 1000);
    const int introSteps = int(set.introSeconds / kStepSeconds);
    const int bodySteps = SongSetBodySteps(set);
    const int tailSteps = int(bodySteps * (kSongSetPasses - 2));
    const uint32_t gapTicks = uint32_t(set.gapSeconds * 1000 / set.song.tickMs);
    for (int i = 0; i < set.songs; ++i) {
        const uint32_t seed = set.song.seed + 2 * uint32_t(i);  // MakeSong uses seed and seed + 1
        std::mt19937 intro(seed + 1);
        AppendSongSection(log, intro, introSteps, set.song);
        for (int pass = 0; pass < 2; ++pass) {
            std::mt19937 body(seed);
            AppendSongSection(log, body, bodySteps, set.song);
        }
        std::mt19937 tail(seed);  // the same draws: the body's first steps again
        AppendSongSection(log, tail, tailSteps, set.song);
        KeyOffAll(log);
        if (i + 1 < set.songs && gapTicks >= 2) log.Wait(gapTicks);
    }
    log.End();
    if (set.song.version == '3') log.Tag("[S98]title=make_song songs\n");
    return log.Bytes();
}

}  // namespace vemto::testing
