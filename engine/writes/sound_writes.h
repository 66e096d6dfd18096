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
#include <vector>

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

inline bool IsLevelWrite(uint64_t symbol) { return (symbol & kLevelWrite) != 0; }
inline bool IsLevelWrite(const SoundWrite& write) { return IsLevelWrite(write.symbol); }

// Whether two writes are the same music. kLevelWrite takes no part: for a write
// it follows from the register, and for a heard change it tells what the
// channel played before, which differs where a pass follows an intro.
inline bool SameSymbol(uint64_t a, uint64_t b) { return ((a ^ b) & ~kLevelWrite) == 0; }
inline bool IsHeardChange(uint64_t symbol) { return (symbol & kHeardChange) != 0; }
inline bool IsHeardChange(const SoundWrite& write) { return IsHeardChange(write.symbol); }
// Whether a write starts or changes what sounds, rather than only making it
// softer or silent: every write to a chip without a model counts.
inline bool IsNewSound(uint64_t symbol) { return (symbol & (kLevelWrite | kFallsSilent)) == 0; }
inline bool IsNewSound(const SoundWrite& write) { return IsNewSound(write.symbol); }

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

// What a loop over many writes reads of each (WithReader): its MatchKey and its ticks.
template <class Key, class Ticks>
struct Reader {
    Key key;
    Ticks ticks;
    bool SameMusic(size_t a, size_t b) const { return key(a) == key(b); }
};
template <class Key, class Ticks>
Reader(Key, Ticks) -> Reader<Key, Ticks>;

class SoundWriteView;

// Every write by its bytes (the table of Hearing::Bytes) in 8 bytes a write
// rather than a SoundWrite's 16, as the automatic mode holds a whole log's in
// it: each write's ticks, and a code of its symbol, its level mark and the
// step from the previous write's file offset. A symbol below 2^32 whose port
// byte is 0-3 is coded by its chip source and port (one of 128 kept in a
// table), register and data; any other by its number in a list of the
// symbols seen (a VGM command that writes to no chip, say), up to
// kMostListed of them, and past those by itself, kept aside. Offsets are kept
// whole every kOffsetBlock writes; a step of kFarStep or more is kept aside.
class PackedWriteTable {
public:
    PackedWriteTable() = default;
    PackedWriteTable(PackedWriteTable&&) noexcept = default;
    PackedWriteTable& operator=(PackedWriteTable&&) noexcept = default;

    size_t Count() const { return count_; }
    uint32_t Ticks(size_t i) const { return entries_.Span()[i].ticks; }
    uint64_t Symbol(size_t i) const;
    uint32_t Offset(size_t i) const;
    SoundWrite At(size_t i) const { return SoundWrite{Offset(i), Ticks(i), Symbol(i)}; }
    // A number that two writes of this table share exactly when their
    // symbols are the same music (SameSymbol).
    uint64_t MatchKey(size_t i) const {
        const uint32_t code = entries_.Span()[i].code;
        if (!farSymbols_.empty()) [[unlikely]] return Symbol(i) & ~kLevelWrite;
        return code & kKeyBits;
    }
    // Calls `use` with a reader of MatchKey(i) and Ticks(i) chosen once for
    // the whole table: a loop over many writes then reads them directly.
    template <class Use>
    void WithReader(Use&& use) const {
        const Entry* entries = entries_.Span().data();
        if (!farSymbols_.empty()) {
            use(Reader{[this](size_t i) { return Symbol(i) & ~kLevelWrite; }, [entries](size_t i) { return entries[i].ticks; }});
            return;
        }
        use(Reader{[entries](size_t i) { return uint64_t(entries[i].code & kKeyBits); },
                   [entries](size_t i) { return entries[i].ticks; }});
    }
    // The index of the first write at or after file offset `offset` (Count() where none is).
    size_t FirstAtOrAfter(uint32_t offset) const;
    SoundWriteView Writes() const;

    uint32_t endTicks = 0;        // as SoundWriteTable's
    uint32_t soundEndTicks = 0;
    bool ticksWrap = false;

private:
    friend class PackedWriteBuilder;

    struct Entry {
        uint32_t ticks;
        uint32_t code;  // bit 31: kLevelWrite; bits 7-30: the symbol's key; bits 0-6: the offset's step
    };
    static constexpr uint32_t kLevelBit = uint32_t(1) << 31;
    static constexpr uint32_t kKeyBits = 0x7FFFFF80u;
    static constexpr unsigned kKeyShift = 7;
    static constexpr uint32_t kListedKey = uint32_t(1) << 23;  // within the key: a number in `listed_`
    static constexpr uint32_t kFarSymbol = kListedKey - 1;      // within the key's number: kept in `farSymbols_`
    // Symbols numbered at most: each costs a node of the builder's map, so a
    // log of ever new commands keeps the rest aside at 16 bytes a write.
    static constexpr uint32_t kMostListed = uint32_t(1) << 16;
    static constexpr uint32_t kFarStep = 0x7F;
    static constexpr size_t kOffsetBlock = 32;
    static constexpr size_t kSources = 128;  // (source, port) pairs coded in a key
    struct Far {
        size_t index;
        uint64_t value;
    };
    static uint64_t FarValue(const std::vector<Far>& far, size_t index);

    CBuffer<Entry> entries_;
    CBuffer<uint32_t> blockOffsets_;       // the offset of write k * kOffsetBlock
    std::vector<Far> farSteps_;           // offsets whose step is kFarStep or more, by index
    std::vector<uint64_t> listed_;        // symbols by number
    std::vector<Far> farSymbols_;         // symbols past the numbers a key holds, by index
    std::array<uint16_t, kSources> sources_{};  // a pair's source << 8 | port
    size_t count_ = 0;
};

// For tests of the symbols a packed table keeps aside: from the next decoding
// on, at most `count` symbols are numbered (0: PackedWriteTable::kMostListed).
void LimitListedSymbolsForTesting(uint32_t count);

// The writes of a table, plain or packed, read alike: the search and its rules
// read either table through this. A plain table's span must outlive it, as
// must a packed table.
class SoundWriteView {
public:
    SoundWriteView() = default;
    SoundWriteView(std::span<const SoundWrite> writes) : plain_(writes.data()), size_(writes.size()) {}  // NOLINT: a span reads as a view
    SoundWriteView(const std::vector<SoundWrite>& writes) : SoundWriteView(std::span<const SoundWrite>(writes)) {}  // NOLINT
    explicit SoundWriteView(const PackedWriteTable& table) : packed_(&table), size_(table.Count()) {}

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    SoundWrite operator[](size_t i) const { return packed_ == nullptr ? plain_[i] : packed_->At(i); }
    SoundWrite back() const { return (*this)[size_ - 1]; }
    uint32_t Ticks(size_t i) const { return packed_ == nullptr ? plain_[i].ticks : packed_->Ticks(i); }
    uint64_t Symbol(size_t i) const { return packed_ == nullptr ? plain_[i].symbol : packed_->Symbol(i); }
    uint32_t Offset(size_t i) const { return packed_ == nullptr ? plain_[i].offset : packed_->Offset(i); }
    // Equal for two writes of this view exactly when their symbols are the same music (SameSymbol).
    uint64_t MatchKey(size_t i) const {
        return packed_ == nullptr ? plain_[i].symbol & ~kLevelWrite : packed_->MatchKey(i);
    }
    bool SameMusic(size_t a, size_t b) const { return MatchKey(a) == MatchKey(b); }
    // Calls `use` with a reader of MatchKey(i) and Ticks(i) chosen once for the view.
    template <class Use>
    void WithReader(Use&& use) const {
        if (packed_ != nullptr) {
            packed_->WithReader(use);
            return;
        }
        const SoundWrite* plain = plain_;
        use(Reader{[plain](size_t i) { return plain[i].symbol & ~kLevelWrite; },
                   [plain](size_t i) { return plain[i].ticks; }});
    }
    // The first `count` writes.
    SoundWriteView first(size_t count) const {
        SoundWriteView view = *this;
        view.size_ = count;
        return view;
    }
    // The index of the first write at or after file offset `offset` (size() where none is).
    size_t FirstAtOrAfter(uint32_t offset) const;

private:
    const SoundWrite* plain_ = nullptr;
    const PackedWriteTable* packed_ = nullptr;
    size_t size_ = 0;
};

inline SoundWriteView PackedWriteTable::Writes() const { return SoundWriteView(*this); }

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
                                                 PackedWriteTable* bytesTable = nullptr);

// The same for a VGM stream; ticks are samples.
std::optional<SoundWriteTable> DecodeVgmSoundWrites(std::span<const uint8_t> bytes, const VgmLayout& layout,
                                                    JobEvents* unknownCommands, Hearing hearing = Hearing::Notes,
                                                    HeardListener* listener = nullptr,
                                                    PackedWriteTable* bytesTable = nullptr);

// The table of Hearing::Bytes, packed (PackedWriteTable), of an S98 stream as
// DecodeSoundWrites walks it; unknown commands go to `unknownCommands` where
// it is given. Nothing when the table cannot be allocated.
std::optional<PackedWriteTable> DecodePackedSoundWrites(std::span<const uint8_t> bytes, uint32_t dumpOffset,
                                                        std::span<const Chip> chips, JobEvents* unknownCommands);

// The same for a VGM stream.
std::optional<PackedWriteTable> DecodePackedVgmSoundWrites(std::span<const uint8_t> bytes, const VgmLayout& layout,
                                                           JobEvents* unknownCommands);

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
