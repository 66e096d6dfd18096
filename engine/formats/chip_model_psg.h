#pragma once
// The PSG's rules (AY-3-8910, YM2149), kept in one place: the PSG model uses
// them, and so does the SSG part of the OPN family (YM2203, YM2608, YM2610),
// whose port-0 registers 0x00-0x0F are the same chip. Its registers live at
// port 0, registers 0x00-0x0F, of the chip state; its three channels are
// numbered from wherever the model that holds them puts them.

#include <cstdint>

#include "engine/formats/chip_models.h"

namespace vemto::psg {

inline constexpr uint8_t kLastRegister = 0x0F;
inline constexpr int kChannels = 3;

// Stores a write to PSG register `reg` (port 0) and tells which channels it
// touched or restarted, as bits from `firstChannel` on; a register past
// kLastRegister is no PSG register and changes nothing.
WriteEffect ApplyPsgWrite(ChipRegisters& state, uint8_t reg, uint8_t data, int firstChannel);

// What PSG channel `channel` (0-2) plays; a channel past 2 is silent.
ChannelSound HearPsgChannel(const ChipRegisters& state, int channel);

}  // namespace vemto::psg
