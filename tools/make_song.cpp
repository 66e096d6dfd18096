// make_song: writes a music-like OPNA S98 file with a known loop.
//
//   make_song OUT.s98 [--intro SEC] [--body SEC] [--minutes M] [--seed N] [--version 1|3] [--dense] [--tick-ms 1|10]
//             [--looping] [--songs N [--gap SEC]] [--vgm|--vgz]
//
// --dense writes about twice as many writes a second, as busy real logs hold:
// the SSG tones every tick and FM notes on twice as many steps. --vgm writes
// the same music as a VGM (YM2608 writes, waits in samples), --vgz as a VGZ.
// --tick-ms 1 writes the S98 with a 1 ms timer (the same music, ten times the
// ticks). --looping writes a looping file as a ripper leaves it: the intro and
// the body once, the loop offset (VGM: and the loop samples) at the body;
// --minutes is then unused, the song lasts intro + body. --songs N writes one
// log of N songs of --minutes each (an intro of --intro s, then 2.2 passes of
// a body), each from its own seeds, parted by --gap s of waits (default 3);
// --body is then unused.

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/support/gzip.h"
#include "tests/support/song_generator.h"
#include "tests/support/song_set.h"
#include "tests/support/vgm_from_s98.h"

namespace {

using vemto::testing::kStepSeconds;

enum class Kind { S98, Vgm, Vgz };

bool ParseArguments(int argc, char** argv, std::string& out, vemto::testing::SongSetShape& set, Kind& kind) {
    vemto::testing::SongShape& shape = set.song;
    double intro = 7, body = 24, minutes = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--intro" && hasValue) intro = std::atof(argv[++i]);
        else if (arg == "--body" && hasValue) body = std::atof(argv[++i]);
        else if (arg == "--minutes" && hasValue) minutes = std::atof(argv[++i]);
        else if (arg == "--seed" && hasValue) shape.seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--version" && hasValue) shape.version = argv[++i][0];
        else if (arg == "--dense") shape.ssgTicks = 1, shape.fmPercent = 60;
        else if (arg == "--tick-ms" && hasValue) shape.tickMs = std::atoi(argv[++i]);
        else if (arg == "--looping") shape.looping = true;
        else if (arg == "--songs" && hasValue) set.songs = std::atoi(argv[++i]);
        else if (arg == "--gap" && hasValue) set.gapSeconds = std::atof(argv[++i]);
        else if (arg == "--vgm") kind = Kind::Vgm;
        else if (arg == "--vgz") kind = Kind::Vgz;
        else if (out.empty() && arg.rfind("--", 0) != 0) out = arg;
        else return false;
    }
    shape.introSteps = int(intro / kStepSeconds);
    shape.bodySteps = int(body / kStepSeconds);
    shape.totalSteps = int(minutes * 60 / kStepSeconds);
    set.songSeconds = minutes * 60;
    set.introSeconds = intro;
    if (set.songs < 0 || set.gapSeconds < 0 || (set.songs > 0 && vemto::testing::SongSetBodySteps(set) <= 0)) return false;
    return !out.empty() && shape.introSteps >= 0 && shape.bodySteps > 0 && shape.totalSteps > 0 &&
           (shape.version == '1' || shape.version == '3') && (shape.tickMs == 1 || shape.tickMs == 10);
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    vemto::testing::SongSetShape set;
    const vemto::testing::SongShape& shape = set.song;
    Kind kind = Kind::S98;
    if (!ParseArguments(argc, argv, out, set, kind)) {
        std::cerr << "usage: make_song OUT.s98 [--intro SEC] [--body SEC] [--minutes M] [--seed N] [--version 1|3] "
                     "[--dense] [--tick-ms 1|10] [--looping] [--songs N [--gap SEC]] [--vgm|--vgz]\n";
        return 2;
    }
    std::vector<uint8_t> bytes = set.songs > 0 ? vemto::testing::MakeSongSet(set) : vemto::testing::MakeSong(shape);
    if (kind != Kind::S98) bytes = vemto::testing::VgmFromS98(bytes);
    if (kind == Kind::Vgz) bytes = vemto::testing::Gzip(bytes);
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file.flush()) {
        std::cerr << "make_song: cannot write " << out << '\n';
        return 1;
    }
    if (set.songs > 0) {
        std::cout << out << ": " << bytes.size() << " bytes; " << set.songs << " songs of " << set.songSeconds
                  << " s, bodies of " << vemto::testing::SongSetBodySteps(set) * kStepSeconds << " s from "
                  << shape.introSteps * kStepSeconds << " s, " << set.gapSeconds << " s apart\n";
        return 0;
    }
    std::cout << out << ": " << bytes.size() << " bytes; body of " << shape.bodySteps * kStepSeconds
              << (shape.looping ? " s loops from " : " s repeats from ") << shape.introSteps * kStepSeconds << " s\n";
    return 0;
}
