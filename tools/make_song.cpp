// make_song: writes a music-like OPNA S98 file with a known loop.
//
// The song is an intro of its own followed by one body section repeated until
// the requested length. Every 16th note the FM channels may key a new note and
// the SSG channels play arpeggios with vibrato, so the stream holds the kinds of
// writes real logs do: pitch writes, key on/off, volume, and long runs of ticks.
//
//   make_song OUT.s98 [--intro SEC] [--body SEC] [--minutes M] [--seed N] [--version 1|3]

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "tests/support/s98_builder.h"

namespace {

struct SongShape {
    int introSeconds = 7;
    int bodySeconds = 24;
    double minutes = 3;
    uint32_t seed = 98;
    char version = '3';
};

constexpr int kTicksPerStep = 12;  // a 16th note at about 125 BPM with 10 ms ticks
constexpr uint16_t kFNumbers[12] = {618, 655, 694, 735, 779, 825, 874, 926, 981, 1040, 1102, 1167};

// One section: `steps` 16th notes drawn from `random`.
void AppendSection(vemto::testing::S98Builder& song, std::mt19937& random, int steps) {
    std::uniform_int_distribution<int> note(0, 11), octave(2, 5), chance(0, 99), period(200, 900);
    int ssgBase[3] = {period(random), period(random), period(random)};
    for (int step = 0; step < steps; ++step) {
        for (int ch = 0; ch < 6; ++ch) {
            if (chance(random) >= 30) continue;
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
        for (int tick = 0; tick < kTicksPerStep; tick += 2) {
            for (int ch = 0; ch < 3; ++ch) {
                const int vibrato = (tick / 2) % 3 - 1;  // a slow wobble around the note
                const int value = ssgBase[ch] + vibrato;
                song.Write(0, uint8_t(2 * ch), uint8_t(value & 0xFF));
                if (tick == 0) song.Write(0, uint8_t(2 * ch + 1), uint8_t(value >> 8));
            }
            song.Wait(2);
        }
    }
}

bool ParseArguments(int argc, char** argv, std::string& out, SongShape& shape) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--intro" && hasValue) shape.introSeconds = std::atoi(argv[++i]);
        else if (arg == "--body" && hasValue) shape.bodySeconds = std::atoi(argv[++i]);
        else if (arg == "--minutes" && hasValue) shape.minutes = std::atof(argv[++i]);
        else if (arg == "--seed" && hasValue) shape.seed = uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--version" && hasValue) shape.version = argv[++i][0];
        else if (out.empty() && arg.rfind("--", 0) != 0) out = arg;
        else return false;
    }
    return !out.empty() && shape.introSeconds >= 0 && shape.bodySeconds > 0 && shape.minutes > 0 &&
           (shape.version == '1' || shape.version == '3');
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    SongShape shape;
    if (!ParseArguments(argc, argv, out, shape)) {
        std::cerr << "usage: make_song OUT.s98 [--intro SEC] [--body SEC] [--minutes M] [--seed N] [--version 1|3]\n";
        return 2;
    }
    const int stepsPerSecond = 100 / kTicksPerStep;  // whole steps only: the body keeps its exact length
    auto song = shape.version == '1' ? vemto::testing::S98Builder::Version1()
                                     : vemto::testing::S98Builder::Version3({4});
    std::mt19937 intro(shape.seed + 1);
    AppendSection(song, intro, shape.introSeconds * stepsPerSecond);
    const int bodySteps = shape.bodySeconds * stepsPerSecond;
    const int totalSteps = int(shape.minutes * 60 * stepsPerSecond);
    for (int done = shape.introSeconds * stepsPerSecond; done < totalSteps; done += bodySteps) {
        std::mt19937 body(shape.seed);  // the same body every time: the loop
        AppendSection(song, body, bodySteps);
    }
    song.End();
    if (shape.version == '3') song.Tag("[S98]title=make_song\n");
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(song.Bytes().data()), std::streamsize(song.Bytes().size()));
    if (!file.flush()) {
        std::cerr << "make_song: cannot write " << out << '\n';
        return 1;
    }
    const double stepSeconds = kTicksPerStep / 100.0;
    std::cout << out << ": " << song.Bytes().size() << " bytes; body of " << bodySteps * stepSeconds
              << " s repeats from " << shape.introSeconds * stepsPerSecond * stepSeconds << " s\n";
    return 0;
}
