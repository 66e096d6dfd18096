#pragma once
// The sound chips that logs name, which of their registers drive the chip's
// timers rather than its sound, and which set a level or volume. Drivers
// rewrite the timer registers on every interrupt, and how often differs
// between two passes of the same music, so the automatic mode leaves them out
// of its comparison. A fade-out changes only the level registers while the
// notes go on, so a pass that fades is still the same music.
//
// Timer registers (first port only unless said otherwise):
//   OPN, OPN2, OPNA, OPNB   0x24-0x25 timer A, 0x26 timer B, 0x27 timer control;
//                           0x27 bits 6-7 set channel 3's mode: music
//   OPM                     0x10-0x11 timer A, 0x12 timer B, 0x14 timer control;
//                           0x14 bit 7 is CSM: music
//   OPL, OPL2, OPL3, Y8950,
//   OPL4 (its FM part)      0x02 timer 1, 0x03 timer 2, 0x04 timer control;
//                           on OPL3's second port 0x04 selects 4-operator voices: music
//   PSG, DCSG, OPLL, SCC …  no timers: every write is music
//
// Level and volume registers (port 0 unless said otherwise):
//   OPN, OPNA, OPNB         0x08-0x0A SSG channel levels; 0x40-0x4E FM total levels
//                           (both ports on the OPNA and OPNB)
//   OPN2                    0x40-0x4E FM total levels, both ports
//   OPNA                    0x11 rhythm total level, 0x18-0x1D rhythm levels;
//                           port 1 0x0B ADPCM level
//   OPNB                    0x1B ADPCM-B level; port 1 0x01 ADPCM-A total
//                           level, 0x08-0x0D ADPCM-A channel levels
//   OPM                     0x60-0x7F total levels
//   PSG                     0x08-0x0A channel levels
//   OPL, OPL2, Y8950, OPL3,
//   OPL4 (FM: ports 0, 1)   0x40-0x55 key scale and total levels (both ports on
//                           the OPL3 and OPL4); Y8950 0x12 ADPCM level
//   OPL4 (wave: port 2)     0x50-0x67 total levels, 0xF8-0xF9 mix levels
//   OPLL                    0x30-0x38 instrument and volume
//   SCC                     port 2 0x00-0x04 channel volumes
//   DCSG                    data bytes 1cc1vvvv: a channel's attenuation

#include <cstdint>

namespace vemto {

enum class Chip : uint8_t {
    Unknown,  // a kind vemto does not know: every write is compared
    Psg,      // YM2149, AY-3-8910
    Dcsg,     // SN76489
    Opn,      // YM2203
    Opn2,     // YM2612
    Opna,     // YM2608
    Opnb,     // YM2610
    Opm,      // YM2151
    Opll,     // YM2413
    Opl,      // YM3526
    Opl2,     // YM3812
    Opl3,     // YMF262
    Y8950,
    Opl4,     // YMF278B
    Scc,      // K051649 (VGM 0xD2 pp aa dd: port 0 waveforms, 1 frequencies, 2 volumes, 3 channel enable)
};

// How a register of a chip takes part in the comparison.
struct RegisterRule {
    bool timer = false;        // a timer register
    uint8_t musicBits = 0;     // of a timer register: the bits that are music all the same
};

inline constexpr RegisterRule TimerRegisterRule(Chip chip, uint8_t port, uint8_t reg) {
    switch (chip) {
        case Chip::Opn:
        case Chip::Opn2:
        case Chip::Opna:
        case Chip::Opnb:
            if (port != 0 || reg < 0x24 || reg > 0x27) return {};
            return {true, reg == 0x27 ? uint8_t(0xC0) : uint8_t(0)};
        case Chip::Opm:
            if (reg < 0x10 || reg > 0x14 || reg == 0x13) return {};
            return {true, reg == 0x14 ? uint8_t(0x80) : uint8_t(0)};
        case Chip::Opl:
        case Chip::Opl2:
        case Chip::Opl3:
        case Chip::Y8950:
        case Chip::Opl4:
            if (port != 0 || reg < 0x02 || reg > 0x04) return {};
            return {true, 0};
        default:
            return {};
    }
}

// A DCSG data byte with these bits set latches a channel's attenuation.
inline constexpr uint8_t kDcsgAttenuation = 0x90;

namespace chip_detail {
constexpr bool Within(uint8_t reg, uint8_t first, uint8_t last) { return reg >= first && reg <= last; }
}  // namespace chip_detail

// Whether a write sets a level or volume (the register map above).
inline constexpr bool IsLevelWrite(Chip chip, uint8_t port, uint8_t reg, uint8_t data) {
    using chip_detail::Within;
    const bool fmLevels = Within(reg, 0x40, 0x4E);
    switch (chip) {
        case Chip::Opn:
            return port == 0 && (Within(reg, 0x08, 0x0A) || fmLevels);
        case Chip::Opn2:
            return port <= 1 && fmLevels;
        case Chip::Opna:
            if (port == 1) return reg == 0x0B || fmLevels;
            return port == 0 && (Within(reg, 0x08, 0x0A) || reg == 0x11 || Within(reg, 0x18, 0x1D) || fmLevels);
        case Chip::Opnb:
            if (port == 1) return reg == 0x01 || Within(reg, 0x08, 0x0D) || fmLevels;
            return port == 0 && (Within(reg, 0x08, 0x0A) || reg == 0x1B || fmLevels);
        case Chip::Opm:
            return Within(reg, 0x60, 0x7F);
        case Chip::Psg:
            return Within(reg, 0x08, 0x0A);
        case Chip::Opl:
        case Chip::Opl2:
            return port == 0 && Within(reg, 0x40, 0x55);
        case Chip::Y8950:
            return port == 0 && (Within(reg, 0x40, 0x55) || reg == 0x12);
        case Chip::Opl3:
            return port <= 1 && Within(reg, 0x40, 0x55);
        case Chip::Opl4:
            if (port == 2) return Within(reg, 0x50, 0x67) || Within(reg, 0xF8, 0xF9);
            return port <= 1 && Within(reg, 0x40, 0x55);
        case Chip::Opll:
            return Within(reg, 0x30, 0x38);
        case Chip::Dcsg:
            return (data & kDcsgAttenuation) == kDcsgAttenuation;
        case Chip::Scc:
            return port == 2;
        case Chip::Unknown:
            return false;
    }
    return false;
}

}  // namespace vemto
