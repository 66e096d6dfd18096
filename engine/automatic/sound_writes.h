#pragma once
// The writes that shape the sound: every register write of the stream except
// those to the timer registers, with its offset and tick time. The automatic
// loop search compares these.
//
// Register map of what is left out (OPN/OPNA, port 0):
//   0x24-0x25  timer A period     drivers rewrite these on every interrupt, and
//   0x26       timer B period     how often differs between two passes of the
//   0x27       timer control      same music, so they say nothing about it

#include <cstdint>
#include <optional>
#include <span>

#include "engine/support/c_buffer.h"
#include "engine/formats/s98.h"

namespace vemto {

struct SoundWrite {
    uint32_t offset;  // file offset of the write's command byte
    uint32_t ticks;   // ticks before the write, modulo 2^32
    uint32_t symbol;  // port << 16 | register << 8 | data: what two passes must agree on
};
static_assert(sizeof(SoundWrite) == 12);

struct SoundWriteTable {
    CBuffer<SoundWrite> writes;  // the first `count` are filled
    size_t count = 0;
    uint32_t endTicks = 0;  // ticks of the whole stream, to its end

    std::span<const SoundWrite> Writes() const { return writes.Span().first(count); }
};

// True for the timer registers, port 0, 0x24-0x27.
bool IsTimerRegister(uint8_t port, uint8_t reg);

// Decodes the stream that starts at `dumpOffset` into its sound-shaping writes,
// in stream order. With `unknownLines`, unknown command bytes are reported there
// as the ordinary search reports them. Nothing when the table cannot be allocated.
std::optional<SoundWriteTable> DecodeSoundWrites(std::span<const uint8_t> bytes, uint32_t dumpOffset,
                                                 ResultList* unknownLines);

}  // namespace vemto
