#pragma once
// The sound chips that logs name, and which of their registers drive the
// chip's timers rather than its sound. Drivers rewrite the timer registers on
// every interrupt, and how often differs between two passes of the same
// music, so the automatic mode leaves them out of its comparison.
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

}  // namespace vemto
