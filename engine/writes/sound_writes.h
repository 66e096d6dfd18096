#pragma once
// The writes that shape the sound: every write of the stream except those to
// the chips' timer registers (chips.h), with its offset and tick time. The
// automatic loop search compares these, for S98 and VGM logs alike.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/formats/chips.h"
#include "engine/formats/s98.h"
#include "engine/formats/vgm.h"
#include "engine/support/c_buffer.h"
#include "engine/support/job_outcome.h"

namespace vemto {

struct SoundWrite {
    uint32_t offset;  // file offset of the write's command byte
    uint32_t ticks;   // ticks (VGM: samples) before the write, modulo 2^32
    uint64_t symbol;  // what two passes must agree on: the write's target and data (bits 0-55), kLevelWrite
};
static_assert(sizeof(SoundWrite) == 16);

// The symbol bit of a write that sets a level or volume (chips.h): a fade-out
// changes these writes and adds more of them while the other writes go on.
inline constexpr uint64_t kLevelWrite = uint64_t(1) << 63;

inline bool IsLevelWrite(const SoundWrite& write) { return (write.symbol & kLevelWrite) != 0; }

struct SoundWriteTable {
    CBuffer<SoundWrite> writes;  // the first `count` are filled
    size_t count = 0;
    uint32_t endTicks = 0;  // ticks of the whole stream, to its end
    bool whole = true;      // false when the decoding stopped early (OneBodyPast)

    std::span<const SoundWrite> Writes() const { return writes.Span().first(count); }
};

// Decides which writes take part in the comparison and by what data: a timer
// register's write only when it changes the register's music bits (compared by
// those bits), every other write by its data.
class TimerFilter {
public:
    // The data to compare a write by, or nothing for a write that is left out.
    // `source` names the chip instance and port (the command byte).
    std::optional<uint8_t> Keep(uint8_t source, Chip chip, uint8_t port, uint8_t reg, uint8_t data);

private:
    std::array<uint8_t, 256> musicBits_{};  // by source, as the chip starts: 0
};

// Where a decoding may stop: once the writes from the one at `loopTarget` up to
// the one at `cut` are followed by as many writes from `cut` on.
struct OneBodyPast {
    uint32_t loopTarget;
    uint32_t cut;
};

// Decodes the S98 stream that starts at `dumpOffset` into its sound-shaping
// writes, in stream order; command byte device × 2 + port writes to `chips`.
// With `unknownCommands`, unknown command bytes are reported there as the
// ordinary search reports them. Nothing when the table cannot be allocated.
// `room`, when it holds enough entries, is taken for the table instead of new
// memory (a second decoding of a large log then touches no fresh pages). With
// `stop`, the decoding may end there (the table is then not `whole`).
std::optional<SoundWriteTable> DecodeSoundWrites(std::span<const uint8_t> bytes, uint32_t dumpOffset,
                                                 std::span<const Chip> chips, JobEvents* unknownCommands,
                                                 CBuffer<SoundWrite>* room = nullptr,
                                                 std::optional<OneBodyPast> stop = std::nullopt);

// The same for a VGM stream; ticks are samples.
std::optional<SoundWriteTable> DecodeVgmSoundWrites(std::span<const uint8_t> bytes, const VgmLayout& layout,
                                                    JobEvents* unknownCommands, CBuffer<SoundWrite>* room = nullptr,
                                                    std::optional<OneBodyPast> stop = std::nullopt);

}  // namespace vemto
