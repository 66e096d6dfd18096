#pragma once
// VGM logs (versions 1.00-1.72): the header fields vemto reads or rewrites,
// and one walk over the command stream by the VGM 1.71 command lengths.
//
// VGM header, as far as vemto uses it (unsigned 32-bit little-endian; the
// offsets are relative to the field's own position):
//   0x00  "Vgm "            magic
//   0x04  end-of-file offset
//   0x08  version           BCD: 0x171 for 1.71
//   0x14  GD3 offset        the tag block "Gd3 ", version, length, text; 0: none
//   0x18  total samples     44 100 a second
//   0x1C  loop offset       where a player goes on at the end; 0: no loop
//   0x20  loop samples      samples of one body
//   0x34  data offset       version 1.50 on; 0 or earlier versions: data at 0x40

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/formats/chips.h"
#include "engine/support/file_system.h"

namespace vemto {

enum class VgmField : uint32_t {
    EndOfFile = 0x04,
    Version = 0x08,
    Gd3Offset = 0x14,
    TotalSamples = 0x18,
    LoopOffset = 0x1C,
    LoopSamples = 0x20,
    DataOffset = 0x34,
};

inline constexpr uint32_t kVgmSampleRate = 44100;
inline constexpr uint32_t kVgmMinimumHeader = 0x40;

// Command bytes with a meaning of their own; the chip writes are in the walk.
enum class VgmCommand : uint8_t {
    Wait = 0x61,          // nn nn: wait n samples
    Wait735 = 0x62,       // a 60th of a second
    Wait882 = 0x63,       // a 50th of a second
    OverrideWait = 0x64,  // cc nn nn: announced, never used; passed over
    End = 0x66,
    DataBlock = 0x67,     // 0x66 tt ss ss ss ss, then ss bytes
    PcmRamWrite = 0x68,   // 0x66 cc oo oo oo dd dd dd ss ss ss
    ShortWait = 0x70,     // 0x7n: wait n + 1 samples
    DacWrite = 0x80,      // 0x8n: YM2612 0x2A from the data bank, then wait n samples
    DacStreamFirst = 0x90,
    DacStreamLast = 0x95,
    Seek = 0xE0,          // dddddddd: the data bank position of the next 0x8n
};

// A VGM image's layout: where the stream starts and where the tag lies.
struct VgmLayout {
    uint32_t version = 0;
    uint32_t dataStart = 0;
    std::optional<std::span<const uint8_t>> gd3;  // the whole tag block, when there is a valid one
};

// Whether the bytes start with the VGM magic.
bool HasVgmMagic(std::span<const uint8_t> bytes);

// Reads the layout of a VGM image; nothing when the header is too short or
// names a data start outside the image.
std::optional<VgmLayout> ReadVgmLayout(std::span<const uint8_t> bytes);

// The length of the command `command` in bytes, itself included, for a file of
// `version`; 0 for a byte the format does not define, and for the data block
// (0x67), whose length is in its header.
size_t VgmCommandLength(uint8_t command, uint32_t version);

// Where a VGM loop file is cut and where it loops to, in the input's bytes and samples.
struct VgmLoopCut {
    uint32_t cut = 0;            // offset of the write where the second pass begins
    uint32_t loopStart = 0;      // offset of the first write of the first pass
    uint32_t samplesAtCut = 0;   // the new total
    uint32_t loopSamples = 0;    // one body
};

// Writes the looping VGM `name`: the input's header and stream up to the cut,
// the end command, the input's GD3 tag block when it has one; the header's
// end-of-file, GD3, total, loop offset and loop samples fields set. Rewrites
// those fields in `bytes` (the input's image, never its file). With `check`,
// the file is read back and gets its name only when the check passes. False
// when the file cannot be written whole.
bool WriteVgmLoopFile(std::u16string_view name, std::span<uint8_t> bytes, const VgmLayout& layout,
                      const VgmLoopCut& loop, const ContentCheck& check = nullptr);

// What the walk reports: a register write of a chip whose registers vemto
// knows (`source` is the command byte, naming the chip instance and port; an
// SN76489's data byte is a write to its register 0), any
// other command that makes sound (its bytes), waits in samples, and unknown
// command bytes (passed over one at a time).
//   OnChipWrite(size_t at, uint8_t source, Chip chip, uint8_t port, uint8_t reg, uint8_t data)
//   OnCommand(size_t at, std::span<const uint8_t> bytes)
//   OnWait(uint32_t samples)
//   OnUnknown(uint8_t command)
//   Done()                      (optional) true ends the walk
//   OnCommandStart(size_t at)   (optional) before each command, where it starts
//   OnEnd(size_t at)            (optional) the end command, where it stands
// A 0x8n DAC write is reported as the YM2612 write of 0x2A it makes, with the
// byte it takes from the data bank, then its wait.
template <class Visitor>
void WalkVgmStream(std::span<const uint8_t> bytes, const VgmLayout& layout, Visitor& visitor);

}  // namespace vemto

#include "engine/formats/vgm_walk.h"
