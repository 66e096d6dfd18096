#pragma once
// The pitch registers of the OPN, OPNA and PSG that the ordinary search keeps,
// and the registers of each chip channel. The ordinary search's table and the
// search log read them.
//
// Register map of what is kept:
//   0x00-0x05  SSG/PSG tone period, fine and coarse, channels A-C
//   0x06       SSG/PSG noise period
//   0xA0-0xA2  FM F-number low 8 bits, channels 1-3 (bank 1 of the OPNA: 4-6)
//   0xA4-0xA6  FM block and F-number high bits of the same channels
//   0xA8-0xAA  FM channel-3 special mode F-number low bits
//   0xAC-0xAE  FM channel-3 special mode block and high bits

#include <cstdint>

#include "engine/formats/s98.h"

namespace vemto {

// The pitch registers in their stored order, closed by the end marker 0xFF.
inline constexpr uint8_t PitchRegisterList[] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05,  // SSG tone periods
    0xA0, 0xA1, 0xA2,                    // FM F-number low
    0xA4, 0xA5, 0xA6,                    // FM block / F-number high
    0xA8, 0xA9, 0xAA,                    // channel-3 special mode low
    0xAC, 0xAD, 0xAE,                    // channel-3 special mode high
    0x06,                                // SSG noise period
    0xFF,                                // end marker
};

struct ChannelRegisters {
    uint8_t port;
    uint8_t regA;
    uint8_t regB;
};

// Rows 0-8: the registers that one chip channel's pitch is written to.
inline constexpr ChannelRegisters ChannelRegisterTable[9] = {
    {0x00, 0xA0, 0xA4},  // FM channel 1
    {0x00, 0xA1, 0xA5},  // FM channel 2
    {0x00, 0xA2, 0xA6},  // FM channel 3
    {0x01, 0xA0, 0xA4},  // FM channel 4 (OPNA bank 1)
    {0x01, 0xA1, 0xA5},  // FM channel 5 (OPNA bank 1)
    {0x01, 0xA2, 0xA6},  // FM channel 6 (OPNA bank 1)
    {0x00, 0x00, 0x01},  // SSG tone channel A
    {0x00, 0x02, 0x03},  // SSG tone channel B
    {0x00, 0x04, 0x05},  // SSG tone channel C
};

// PitchRegisterList as a 256-entry set, built from the list at compile time,
// so that the per-write test is one lookup instead of a scan of the list.
struct PitchRegisterSet {
    bool member[256] = {};
};

constexpr PitchRegisterSet MakePitchRegisterSet() {
    PitchRegisterSet set;
    for (const uint8_t listed : PitchRegisterList) {
        if (listed == 0xFF) break;
        set.member[listed] = true;
    }
    return set;
}

inline constexpr PitchRegisterSet kPitchRegisters = MakePitchRegisterSet();

// True when the write's register is in PitchRegisterList (the port is not looked at).
inline bool IsPitchRegister(uint8_t, uint8_t reg, uint8_t) { return kPitchRegisters.member[reg]; }

// True under NoChannelFilter; otherwise when port and register belong to the
// channel's row. False for any other channel value.
inline bool IsChannelRegister(uint8_t port, uint8_t reg, uint8_t, int32_t channel) {
    if (channel == NoChannelFilter) return true;
    if (channel < 0 || channel > 8) return false;
    const ChannelRegisters& row = ChannelRegisterTable[channel];
    return port == row.port && (reg == row.regA || reg == row.regB);
}

}  // namespace vemto
