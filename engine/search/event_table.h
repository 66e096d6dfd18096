#pragma once
// Decoding of the S98 command stream into the table of pitch-register writes.
//
// Register map of what is kept (OPN/OPNA/PSG):
//   0x00-0x05  SSG/PSG tone period, fine and coarse, channels A-C
//   0x06       SSG/PSG noise period
//   0xA0-0xA2  FM F-number low 8 bits, channels 1-3 (bank 1 of the OPNA: 4-6)
//   0xA4-0xA6  FM block and F-number high bits of the same channels
//   0xA8-0xAA  FM channel-3 special mode F-number low bits
//   0xAC-0xAE  FM channel-3 special mode block and high bits

#include <cstdint>
#include <optional>
#include <span>

#include "engine/formats/s98.h"
#include "engine/formats/tick_clock.h"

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

// True when the write's register is in PitchRegisterList (the port is not looked at).
bool IsPitchRegister(uint8_t port, uint8_t reg, uint8_t data);

// True under NoChannelFilter; otherwise when port and register belong to the
// channel's row. False for any other channel value.
bool IsChannelRegister(uint8_t port, uint8_t reg, uint8_t data, int32_t channel);

// Counts the writes of the stream (the bytes from the dump-data offset on) that
// pass both tests, appending "謎のコマンド%02x" for each of the first
// 1000 unknown command bytes and, after the walk, one line
// "謎のコマンドが他にN個ありました" when N more were left out.
// The end of the bytes ends the stream like an end marker.
int32_t CountPitchEvents(std::span<const uint8_t> stream, int32_t channel, ResultList& results);

// Fills `table` with the kept writes of the stream that starts at `dumpOffset`,
// in stream order, with file offsets and times in milliseconds. Writes at most
// table.size() entries; given the count of CountPitchEvents it writes exactly that many.
void FillEventTable(const S98Image& image, uint32_t dumpOffset, std::span<PitchEvent> table,
                    uint32_t numerator, uint32_t denominator, int32_t channel);

struct DecodedEvents {
    int32_t count = 0;           // entries filled
    int32_t firstAtOrAfter = 0;  // FindEventAtTime(table, targetMs, count), found while filling
};

// Both passes in one walk: fills `table`, which must have room for every
// register write of the stream (its length / 3 is enough), reports unknown
// command bytes as CountPitchEvents does, and finds the first entry at or after
// `targetMs` on the way. With `untilMs`, filling stops after the first entry,
// from that one on, whose time is not below `untilMs` (read as unsigned): the
// entries are then a prefix of the whole table, and the rest of the stream is
// walked only for its unknown command bytes.
DecodedEvents DecodePitchEvents(const S98Image& image, uint32_t dumpOffset, std::span<PitchEvent> table,
                                uint32_t numerator, uint32_t denominator, int32_t channel, int32_t targetMs,
                                std::optional<int32_t> untilMs, ResultList& results);

// The first index whose timeMs is not below `targetMs` (read as unsigned), or
// the count when there is none; 0 for a count of 0 or less.
int32_t FindEventAtTime(std::span<const PitchEvent> table, int32_t targetMs, int32_t count);

}  // namespace vemto
