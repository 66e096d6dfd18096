#pragma once
// What two passes of a log are compared by, for S98 and VGM logs alike: for
// each chip that has a model (chip_models.h), the moments where a channel
// starts to sound otherwise; for every other write, but those to the chips'
// timer registers (chips.h), the write itself, with its offset and tick time.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "engine/formats/chips.h"
#include "engine/formats/s98.h"
#include "engine/formats/tick_clock.h"
#include "engine/formats/vgm.h"
#include "engine/support/c_buffer.h"
#include "engine/support/job_outcome.h"
#include "engine/writes/channel_tracker.h"

namespace vemto {

struct SoundWrite {
    uint32_t offset;  // file offset of the write's command byte (a heard change: of its moment's first write)
    uint32_t ticks;   // ticks (VGM: samples) before it, modulo 2^32
    uint64_t symbol;  // what two passes must agree on (see below)
};
static_assert(sizeof(SoundWrite) == 16);

// A symbol is either a write's target and data (bits 0-55: what a chip
// without a model, or a write its model does not follow, is compared by), or,
// with kHeardChange, a channel that sounds otherwise from a moment on: a
// digest of the chip, channel, note and instrument (bits 0-47), its loudness
// (bits 48-55) and kFallsSilent where it falls silent. kLevelWrite marks a write that sets a level or volume
// and a heard change of loudness alone: a fade-out changes these and adds
// more of them while the notes go on.
inline constexpr uint64_t kLevelWrite = uint64_t(1) << 63;
inline constexpr uint64_t kHeardChange = uint64_t(1) << 62;
// A heard change that leaves its channel silent (a key-off, a level set to nothing).
inline constexpr uint64_t kFallsSilent = uint64_t(1) << 61;
inline constexpr uint64_t kNoteDigestBits = (uint64_t(1) << 48) - 1;
inline constexpr unsigned kLoudnessShift = 48;

inline bool IsLevelWrite(const SoundWrite& write) { return (write.symbol & kLevelWrite) != 0; }

// Whether two writes are the same music. kLevelWrite takes no part: for a write
// it follows from the register, and for a heard change it tells what the
// channel played before, which differs where a pass follows an intro.
inline bool SameSymbol(uint64_t a, uint64_t b) { return ((a ^ b) & ~kLevelWrite) == 0; }
inline bool IsHeardChange(const SoundWrite& write) { return (write.symbol & kHeardChange) != 0; }
// Whether a write starts or changes what sounds, rather than only making it
// softer or silent: every write to a chip without a model counts.
inline bool IsNewSound(const SoundWrite& write) { return (write.symbol & (kLevelWrite | kFallsSilent)) == 0; }

// What a write is when loudness does not count: the same note played softer
// in a fade-out is the same.
inline uint64_t NoteOf(uint64_t symbol) {
    return (symbol & kHeardChange) != 0 ? symbol & (kHeardChange | kNoteDigestBits) : symbol & ~kLevelWrite;
}

// How the writes of chips that have a model (chip_models.h) are compared.
enum class Hearing {
    Notes,  // by what their channels play: the automatic mode
    Bytes,  // every write by its bytes: the candidate ratings
};

struct SoundWriteTable {
    CBuffer<SoundWrite> writes;  // the first `count` are filled
    size_t count = 0;
    uint32_t endTicks = 0;        // ticks of the whole stream, to its end
    // Where the music last sounded: the end of the stream while a channel still
    // sounds there, else the last write or change (a key-off, a write to a
    // chip without a model); 0 for a log with none.
    uint32_t soundEndTicks = 0;
    // Whether the tick count reached 2^31 somewhere in the stream: the
    // differences of its ticks may then wrap.
    bool ticksWrap = false;
    // Only the first writes of the stream: the walk stopped before its end
    // (DecodeSoundWritesThrough), so endTicks and soundEndTicks are not known.
    bool partial = false;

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

// The instance of a VGM command that writes to no chip vemto knows.
inline constexpr uint8_t kOtherCommand = 0xFF;

// Hears a log as its decoding walks it, so that what else needs the channels
// (a picture of the log) takes no walk of its own. Told only in the walk that
// fills the table; Restart() comes before each such walk.
class HeardListener {
public:
    virtual ~HeardListener() = default;
    virtual void Restart() = 0;
    // A channel that sounds otherwise from a moment on.
    virtual void Heard(const HeardChange& change) = 0;
    // A chip write that no model follows (timer writes left out), at `ticks`;
    // any other VGM command comes as Chip::Unknown and kOtherCommand, with
    // its command byte for `source`.
    virtual void Written(uint8_t source, uint8_t instance, Chip chip, uint32_t ticks) = 0;
    // The end of the stream.
    virtual void Ended(uint32_t ticks) = 0;
    // Then the ticks the walk went through, not wrapped at 2^32.
    virtual void Walked(uint64_t) {}
};

// Decodes the S98 stream that starts at `dumpOffset` into what two passes are
// compared by, in stream order; command byte device × 2 + port writes to
// `chips`, and `clock` is the file's tick. With `unknownCommands`, unknown
// command bytes are reported there as the ordinary search reports them. Nothing when
// the table cannot be allocated. With `bytesTable`, the same walk also fills
// it with the writes Hearing::Bytes would give, with this walk's end and
// sound end (nothing of either when either cannot be allocated).
std::optional<SoundWriteTable> DecodeSoundWrites(std::span<const uint8_t> bytes, uint32_t dumpOffset,
                                                 std::span<const Chip> chips, TickClock clock,
                                                 JobEvents* unknownCommands, Hearing hearing = Hearing::Notes,
                                                 HeardListener* listener = nullptr,
                                                 SoundWriteTable* bytesTable = nullptr);

// The same for a VGM stream; ticks are samples.
std::optional<SoundWriteTable> DecodeVgmSoundWrites(std::span<const uint8_t> bytes, const VgmLayout& layout,
                                                    JobEvents* unknownCommands, Hearing hearing = Hearing::Notes,
                                                    HeardListener* listener = nullptr,
                                                    SoundWriteTable* bytesTable = nullptr);

// The first writes of what DecodeSoundWrites gives with Hearing::Notes: every
// one at or before file offset `through` and at least `after` more (all of them
// where the stream has fewer; then the table is whole, not partial), so that
// the chip models run only as far as a decision reads. Nothing is reported of
// unknown commands; nothing when the table cannot be allocated.
std::optional<SoundWriteTable> DecodeSoundWritesThrough(std::span<const uint8_t> bytes, uint32_t dumpOffset,
                                                        std::span<const Chip> chips, TickClock clock,
                                                        uint32_t through, size_t after);

// The same for a VGM stream.
std::optional<SoundWriteTable> DecodeVgmSoundWritesThrough(std::span<const uint8_t> bytes, const VgmLayout& layout,
                                                           uint32_t through, size_t after);

// What the chips play (the table of Hearing::Notes), decoded only as far as it
// is asked for: the automatic mode compares the bytes first, and where they
// find a loop it reads only the heard table's first part. Either a table
// decoded whole, or (HeardTableBy) one decoded from the log on demand; each
// decoding walks the log from its start. A span returned stays valid until
// the next call.
class HeardTable {
public:
    // A table already decoded whole; it is not copied.
    explicit HeardTable(const SoundWriteTable& whole) : given_(&whole) {}
    virtual ~HeardTable() = default;
    HeardTable(const HeardTable&) = delete;
    HeardTable& operator=(const HeardTable&) = delete;

    // The table's first writes: every one at or before file offset `offset`
    // and at least `after` more where the whole table has them, so that
    // whatever reads no further gets the same answer as from the whole table.
    // Nothing when the table cannot be allocated.
    std::optional<std::span<const SoundWrite>> Through(uint32_t offset, size_t after);
    // The whole table, or nothing when it cannot be allocated.
    const SoundWriteTable* Whole();
    // Whether the chips last sounded after `ticks` (the whole table's
    // soundEndTicks lies after it, as a wrapping difference), told from the
    // part decoded when that can tell it. Nothing when the table cannot be allocated.
    std::optional<bool> SoundsAfter(uint32_t ticks);

protected:
    // A table to decode on demand; `ticksWrap` is the stream's (SoundWriteTable).
    explicit HeardTable(bool ticksWrap) : ticksWrap_(ticksWrap) {}
    // The first writes through `through` (UINT32_MAX: the whole table), as
    // DecodeSoundWritesThrough gives them.
    virtual std::optional<SoundWriteTable> Decode(uint32_t through, size_t after) const;

private:
    const SoundWriteTable* Current() const { return given_ != nullptr ? given_ : decoded_ ? &*decoded_ : nullptr; }

    const SoundWriteTable* given_ = nullptr;
    std::optional<SoundWriteTable> decoded_;
    bool ticksWrap_ = true;
};

// HeardTable decoded by a callable: decode(uint32_t through, size_t after).
template <class DecodeLog>
class HeardTableBy final : public HeardTable {
public:
    HeardTableBy(DecodeLog decode, bool ticksWrap) : HeardTable(ticksWrap), decode_(std::move(decode)) {}

protected:
    std::optional<SoundWriteTable> Decode(uint32_t through, size_t after) const override {
        return decode_(through, after);
    }

private:
    DecodeLog decode_;
};

// Walks the S98 stream as DecodeSoundWrites does with Hearing::Notes, telling
// `listener` what it hears, and keeps no table: the walk stops once every
// moment that begins at or before file offset `last` has been told (a
// moment's changes are told when it ends). Nothing is reported of unknown
// commands.
void HearSoundWrites(std::span<const uint8_t> bytes, uint32_t dumpOffset, std::span<const Chip> chips,
                     TickClock clock, HeardListener& listener, uint32_t last = UINT32_MAX);

// The same for a VGM stream.
void HearVgmSoundWrites(std::span<const uint8_t> bytes, const VgmLayout& layout, HeardListener& listener,
                        uint32_t last = UINT32_MAX);

}  // namespace vemto
