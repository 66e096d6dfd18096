#pragma once
// Test tones as hardware loggers record them: a chip set up once, then one
// note per segment (keyed on for 5 s, silent for 1 s), each segment first
// changing one timbre setting (a waveform, a patch) and then writing the very
// same bytes as every other. What is heard differs from segment to segment;
// the writes of each segment after its timbre write repeat exactly.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/s98_builder.h"

namespace vemto::testing {

enum class ToneChip { Opl2, Opl3, Opll, Opz };

struct ToneWrite {
    uint8_t port, reg, data;
};

struct ToneShape {
    const char* what;
    ToneChip chip;
    std::vector<ToneWrite> setup;
    std::vector<ToneWrite> (*timbre)(int segment);  // the write(s) that differ
    std::vector<ToneWrite> keyOn, keyOff;
    int segments;
};

// "OPZ" as an S98 four-letter device code: a chip vemto has no model of.
inline constexpr uint32_t kS98OpzDevice = 0x004F505A;

inline const ToneShape kToneShapes[] = {
    {"OPL2, the carrier's waveform 0-3", ToneChip::Opl2,
     {{0, 0x01, 0x20}, {0, 0x20, 0x01}, {0, 0x23, 0x01}, {0, 0x40, 0x10}, {0, 0x43, 0x00}, {0, 0x60, 0xF0},
      {0, 0x63, 0xF0}, {0, 0x80, 0x77}, {0, 0x83, 0x77}, {0, 0xC0, 0x01}},
     [](int s) { return std::vector<ToneWrite>{{0, 0xE3, uint8_t(s)}}; },
     {{0, 0xE0, 0x00}, {0, 0xA0, 0x93}, {0, 0xB0, 0x36}}, {{0, 0xB0, 0x16}}, 4},
    {"OPL3 in OPL3 mode, the carrier's waveform 0-7", ToneChip::Opl3,
     {{1, 0x05, 0x01}, {1, 0x04, 0x00}, {0, 0x20, 0x0F}, {0, 0x23, 0x21}, {0, 0x40, 0x00}, {0, 0x43, 0x00},
      {0, 0x60, 0x0F}, {0, 0x63, 0xF0}, {0, 0x80, 0xFF}, {0, 0x83, 0x0F}},
     [](int s) { return std::vector<ToneWrite>{{0, 0xC0, 0x11}, {0, 0xE0, 0x00}, {0, 0xE3, uint8_t(s)}}; },
     {{0, 0xA0, 0x93}, {0, 0xB0, 0x36}}, {{0, 0xB0, 0x16}}, 8},
    {"OPLL, one byte of the user patch", ToneChip::Opll,
     {{0, 0x00, 0x21}, {0, 0x01, 0x21}, {0, 0x02, 0x00}, {0, 0x04, 0xF0}, {0, 0x05, 0xF0}, {0, 0x06, 0x00},
      {0, 0x07, 0x0F}},
     [](int s) { return std::vector<ToneWrite>{{0, 0x03, uint8_t(s * 0x08)}}; },
     {{0, 0x30, 0x00}, {0, 0x10, 0x4A}, {0, 0x20, 0x1B}}, {{0, 0x20, 0x0B}}, 4},
    {"OPZ (no model), the operator's extra waveform register", ToneChip::Opz,
     {{0, 0x20, 0xC7}, {0, 0x28, 0x4A}, {0, 0x60, 0x7F}, {0, 0x68, 0x7F}, {0, 0x70, 0x7F}},
     [](int s) { return std::vector<ToneWrite>{{0, 0x58, 0x01}, {0, 0x58, uint8_t(0x80 | s << 4)}}; },
     {{0, 0x78, 0x00}, {0, 0x98, 0x1F}, {0, 0xF8, 0x0F}, {0, 0x08, 0x40}}, {{0, 0x08, 0x00}}, 8},
};

inline uint32_t S98Device(ToneChip chip) {
    switch (chip) {
        case ToneChip::Opl2: return 8;
        case ToneChip::Opl3: return 9;
        case ToneChip::Opll: return 6;
        case ToneChip::Opz: return kS98OpzDevice;
    }
    return 0;
}

// The tone as an S98 of `ticksPerSecond` ticks (1000 or 100), or as a VGM
// (every chip but the OPZ, which VGM cannot name) when `ticksPerSecond` is 0.
inline std::vector<uint8_t> RecordTone(const ToneShape& tone, uint32_t ticksPerSecond) {
    std::vector<std::vector<ToneWrite>> moments{tone.setup};
    for (int s = 0; s < tone.segments; ++s) {
        std::vector<ToneWrite> on = tone.timbre(s);
        on.insert(on.end(), tone.keyOn.begin(), tone.keyOn.end());
        moments.push_back(on);
        moments.push_back(tone.keyOff);
    }
    // Moments at 0, then each segment's key-on and key-off 5 s apart, 6 s a segment.
    const auto secondsBefore = [](size_t moment) { return moment <= 1 ? 0u : moment % 2 == 0 ? 5u : 1u; };
    if (ticksPerSecond != 0) {
        S98Builder builder = S98Builder::Version3({S98Device(tone.chip), 0});
        builder.Timer(1, ticksPerSecond);
        for (size_t m = 0; m < moments.size(); ++m) {
            if (secondsBefore(m) != 0) builder.Wait(secondsBefore(m) * ticksPerSecond);
            for (const ToneWrite& w : moments[m]) builder.Write(w.port, w.reg, w.data);
        }
        return builder.Wait(ticksPerSecond).End().Bytes();
    }
    std::vector<uint8_t> vgm(0x100, 0);
    vgm[0] = 'V', vgm[1] = 'g', vgm[2] = 'm', vgm[3] = ' ';
    PutU32(vgm, 0x08, 0x171);
    PutU32(vgm, 0x34, 0x100 - 0x34);
    const size_t clockField = tone.chip == ToneChip::Opl2 ? 0x50 : tone.chip == ToneChip::Opl3 ? 0x5C : 0x10;
    PutU32(vgm, clockField, tone.chip == ToneChip::Opl3 ? 14318180 : 3579545);
    const auto wait = [&](uint32_t seconds) {
        for (uint32_t samples = seconds * 44100; samples > 0;) {
            const uint32_t now = std::min<uint32_t>(samples, 65535);
            vgm.insert(vgm.end(), {0x61, uint8_t(now), uint8_t(now >> 8)});
            samples -= now;
        }
    };
    for (size_t m = 0; m < moments.size(); ++m) {
        wait(secondsBefore(m));
        for (const ToneWrite& w : moments[m]) {
            const uint8_t command = tone.chip == ToneChip::Opl2   ? 0x5A
                                    : tone.chip == ToneChip::Opl3 ? uint8_t(0x5E + w.port)
                                                                  : 0x51;
            vgm.insert(vgm.end(), {command, w.reg, w.data});
        }
    }
    wait(1);
    vgm.push_back(0x66);
    PutU32(vgm, 0x04, uint32_t(vgm.size() - 4));
    return vgm;
}

}  // namespace vemto::testing
