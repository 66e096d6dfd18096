#include "engine/writes/sound_writes.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/formats/command_stream.h"
#include "engine/formats/vgm_walk.h"
#include "engine/writes/channel_tracker.h"

namespace vemto {

namespace {
uint32_t listedSymbolsAllowed = 0;  // LimitListedSymbolsForTesting; 0: PackedWriteTable::kMostListed
}  // namespace

void LimitListedSymbolsForTesting(uint32_t count) { listedSymbolsAllowed = count; }

// Fills a PackedWriteTable in stream order, as a walk comes to each write:
// into the room taken for it, and only counting once the room is full (the
// walk is then done again into room of the count).
class PackedWriteBuilder {
public:
    using Table = PackedWriteTable;

    // Room for `room` writes; false when it cannot be had.
    static bool Allocate(Table& table, size_t room) {
        if (table.entries_.Allocate(room) &&
            table.blockOffsets_.Allocate((room + Table::kOffsetBlock - 1) / Table::kOffsetBlock)) {
            return true;
        }
        table = Table();  // what was had is let go before a counting walk
        return false;
    }

    explicit PackedWriteBuilder(Table* table)
        : table_(table),
          entries_(table != nullptr ? table->entries_.Span().data() : nullptr),
          blockOffsets_(table != nullptr ? table->blockOffsets_.Span().data() : nullptr),
          room_(table != nullptr ? table->entries_.Count() : 0) {}

    size_t Count() const { return count_; }
    // Whether every write counted is in the table (none is without a table).
    bool Fitted() const { return table_ == nullptr || count_ <= room_; }

    // Inlined into the walk: it runs once for every write of a log.
    [[gnu::always_inline]] void Add(size_t at, uint32_t ticks, uint64_t symbol) {
        const size_t index = count_++;
        if (index >= room_) return;
        // kLevelWrite is bit 63, the code's level bit its bit 31.
        const uint32_t level = uint32_t(symbol >> 32) & Table::kLevelBit;
        Store(index, at, ticks, Key(index, symbol & ~kLevelWrite) << Table::kKeyShift | level);
    }
    // A chip write (ChipWriteSymbol) to port 0-3, coded as Add codes its symbol.
    [[gnu::always_inline]] void AddChipWrite(size_t at, uint32_t ticks, uint8_t source, uint8_t port, uint8_t reg,
                                             uint8_t data, bool level) {
        const size_t index = count_++;
        if (index >= room_) return;
        const uint8_t slot = pairSlots_[size_t(source) * 4 + port];
        const uint32_t low = uint32_t(reg) << 8 | data;
        const uint32_t key = slot != 0 ? uint32_t(slot - 1) << 16 | low
                                       : Unusual(index, uint64_t(source) << 24 | uint64_t(port) << 16 | low);
        Store(index, at, ticks, key << Table::kKeyShift | (level ? Table::kLevelBit : 0));
    }

    // Ends the walk: the table holds its writes when they fitted the room.
    void Finish() {
        if (table_ != nullptr) table_->count_ = std::min(count_, table_->entries_.Count());
    }

private:
    [[gnu::always_inline]] void Store(size_t index, size_t at, uint32_t ticks, uint32_t code) {
        const uint32_t offset = uint32_t(at);
        const uint32_t step = offset - lastOffset_;
        if (index % Table::kOffsetBlock == 0) {
            blockOffsets_[index / Table::kOffsetBlock] = offset;
        } else if (step < Table::kFarStep) [[likely]] {
            code |= step;
        } else {
            code |= Table::kFarStep;
            table_->farSteps_.push_back({index, offset});
        }
        lastOffset_ = offset;
        entries_[index] = Table::Entry{ticks, code};
    }

    // A symbol below 2^32 with a port byte of 0-3 by its (source, port) pair,
    // while fewer than Table::kSources pairs are coded; any other by number.
    [[gnu::always_inline]] uint32_t Key(size_t index, uint64_t symbol) {
        const uint32_t port = uint32_t(symbol >> 16) & 0xFF;
        if (symbol >> 32 == 0 && port <= 3) [[likely]] {
            const uint8_t slot = pairSlots_[size_t(symbol >> 24) * 4 + port];
            if (slot != 0) [[likely]] return uint32_t(slot - 1) << 16 | uint32_t(symbol & 0xFFFF);
        }
        return Unusual(index, symbol);
    }

    // A pair's first write, or a symbol not coded by its pair.
    [[gnu::noinline]] uint32_t Unusual(size_t index, uint64_t symbol) {
        const uint32_t port = uint32_t(symbol >> 16) & 0xFF;
        if (symbol >> 32 == 0 && port <= 3 && pairs_ < Table::kSources) {
            uint8_t& slot = pairSlots_[size_t(symbol >> 24) * 4 + port];
            table_->sources_[pairs_] = uint16_t(symbol >> 24 << 8 | port);
            slot = uint8_t(++pairs_);
            return uint32_t(slot - 1) << 16 | uint32_t(symbol & 0xFFFF);
        }
        return Table::kListedKey | Listed(index, symbol);
    }

    uint32_t Listed(size_t index, uint64_t symbol) {
        Recent& recent = recent_[size_t((symbol * 0x9E3779B97F4A7C15u) >> 56)];
        if (recent.known && recent.symbol == symbol) return recent.number;
        uint32_t number = Table::kFarSymbol;
        if (const auto known = numbers_.find(symbol); known != numbers_.end()) {
            number = known->second;
        } else if (table_->listed_.size() < ListedAllowed()) {
            number = uint32_t(table_->listed_.size());
            table_->listed_.push_back(symbol);
            numbers_.emplace(symbol, number);
        }
        if (number == Table::kFarSymbol) {
            table_->farSymbols_.push_back({index, symbol});
            return number;
        }
        recent = Recent{symbol, number, true};
        return number;
    }

    static size_t ListedAllowed() {
        return listedSymbolsAllowed != 0 ? std::min(listedSymbolsAllowed, Table::kMostListed) : Table::kMostListed;
    }

    struct Recent {
        uint64_t symbol = 0;
        uint32_t number = 0;
        bool known = false;
    };

    Table* table_;
    Table::Entry* entries_;
    uint32_t* blockOffsets_;
    size_t room_;
    size_t count_ = 0;
    uint32_t lastOffset_ = 0;
    std::array<uint8_t, 256 * 4> pairSlots_{};  // by source and port: the pair's number + 1, 0 while none
    size_t pairs_ = 0;
    std::unordered_map<uint64_t, uint32_t> numbers_;
    std::array<Recent, 256> recent_{};
};

uint64_t PackedWriteTable::FarValue(const std::vector<Far>& far, size_t index) {
    const auto at = std::lower_bound(far.begin(), far.end(), index, [](const Far& f, size_t i) { return f.index < i; });
    return at != far.end() && at->index == index ? at->value : 0;
}

uint64_t PackedWriteTable::Symbol(size_t i) const {
    const uint32_t code = entries_.Span()[i].code;
    const uint32_t key = (code & kKeyBits) >> kKeyShift;
    uint64_t symbol = 0;
    if ((key & kListedKey) == 0) {
        const uint16_t pair = sources_[key >> 16];
        symbol = uint64_t(pair >> 8) << 24 | uint64_t(pair & 0xFF) << 16 | (key & 0xFFFF);
    } else if (const uint32_t number = key & kFarSymbol; number != kFarSymbol) {
        symbol = listed_[number];
    } else {
        symbol = FarValue(farSymbols_, i);
    }
    return (code & kLevelBit) != 0 ? symbol | kLevelWrite : symbol;
}

uint32_t PackedWriteTable::Offset(size_t i) const {
    const std::span<const Entry> entries = entries_.Span();
    const size_t block = i / kOffsetBlock;
    uint32_t offset = blockOffsets_.Span()[block];
    for (size_t j = block * kOffsetBlock + 1; j <= i; ++j) {
        const uint32_t step = entries[j].code & kFarStep;
        offset = step == kFarStep ? uint32_t(FarValue(farSteps_, j)) : offset + step;
    }
    return offset;
}

size_t PackedWriteTable::FirstAtOrAfter(uint32_t offset) const {
    // Offsets rise along the stream: the block is found by its first offset,
    // then the write within it.
    const std::span<const uint32_t> blocks = blockOffsets_.Span().first((count_ + kOffsetBlock - 1) / kOffsetBlock);
    const size_t after = size_t(std::upper_bound(blocks.begin(), blocks.end(), offset) - blocks.begin());
    if (after == 0) return 0;
    for (size_t i = (after - 1) * kOffsetBlock; i < count_ && i < after * kOffsetBlock; ++i) {
        if (Offset(i) >= offset) return i;
    }
    return std::min(after * kOffsetBlock, count_);
}

size_t SoundWriteView::FirstAtOrAfter(uint32_t offset) const {
    if (packed_ != nullptr) return std::min(packed_->FirstAtOrAfter(offset), size_);
    return size_t(std::lower_bound(plain_, plain_ + size_, offset,
                                   [](const SoundWrite& w, uint32_t o) { return w.offset < o; }) -
                  plain_);
}

namespace {

uint64_t ChipWriteSymbol(uint8_t source, uint8_t port, uint8_t reg, uint8_t data) {
    return uint64_t(source) << 24 | uint64_t(port) << 16 | uint64_t(reg) << 8 | data;
}

// A command's bytes as one number below 2^56: exact up to seven bytes (the
// command byte, never 0, leads, so lengths cannot be confused); longer ones (a
// DAC stream start) hashed, under their command byte.
uint64_t CommandSymbol(std::span<const uint8_t> bytes) {
    uint64_t value = 0;
    if (bytes.size() <= 7) {
        for (const uint8_t b : bytes) value = value << 8 | b;
        return value;
    }
    value = 0xCBF29CE484222325u;  // FNV-1a
    for (const uint8_t b : bytes) value = (value ^ b) * 0x100000001B3u;
    return (value & 0xFFFFFFFFFFFFu) | uint64_t(bytes[0]) << 48;
}

// What each register of each chip port is, worked out on its first write:
// whether it drives a timer and whether it sets a level (a DCSG byte by its
// data). A table of registers for each source and port that a log writes to,
// so that a write costs two look-ups.
class RegisterKinds {
public:
    static constexpr uint8_t kTimer = 1, kLevel = 2, kLevelByData = 4, kModelled = 8;

    [[gnu::always_inline]] uint8_t Of(uint8_t source, Chip chip, uint8_t port, uint8_t reg) {
        if (port > 3) [[unlikely]] return Work(chip, port, reg);  // only OPL4 and SCC port bytes get here
        std::unique_ptr<Registers>& registers = ports_[size_t(source) * 4 + port];
        if (!registers) [[unlikely]] registers = std::make_unique<Registers>();
        uint8_t& kind = (*registers)[reg];
        if (kind == 0) [[unlikely]] kind = uint8_t(kKnown | Work(chip, port, reg));
        return kind;
    }

private:
    static constexpr uint8_t kKnown = 0x80;
    using Registers = std::array<uint8_t, 256>;  // 0 until worked out

    static uint8_t Work(Chip chip, uint8_t port, uint8_t reg) {
        const uint8_t modelled = ChannelTracker::Follows(chip) ? kModelled : 0;
        if (chip == Chip::Dcsg) return uint8_t(kLevelByData | modelled);
        return uint8_t((TimerRegisterRule(chip, port, reg).timer ? kTimer : 0) |
                       (IsLevelWrite(chip, port, reg, 0) ? kLevel : 0) | modelled);
    }

    std::array<std::unique_ptr<Registers>, 256 * 4> ports_;  // by source and port: the few a log uses
};

// The symbol of a heard change (sound_writes.h): silent channels all alike,
// unless a note struck there (a one-shot hit, a key-on under a silent level).
uint64_t HeardSymbol(const HeardChange& change) {
    const ChannelSound& sound = change.sound;
    const bool heard = sound.sounding || change.attack;
    uint64_t digest = uint64_t(change.instance) << 8 | change.channel;
    digest = digest << 2 | uint64_t(sound.sounding) << 1 | uint64_t(change.attack);
    if (heard) {
        digest ^= (uint64_t(uint16_t(sound.pitch)) << 32 | sound.instrument) * 0x9E3779B97F4A7C15u;
    }
    // splitmix64's finaliser: every field moves every bit of the digest.
    digest ^= digest >> 30;
    digest *= 0xBF58476D1CE4E5B9u;
    digest ^= digest >> 27;
    digest *= 0x94D049BB133111EBu;
    digest ^= digest >> 31;
    const uint64_t loudness = heard ? uint64_t(sound.loudness) << kLoudnessShift : 0;
    return (digest & kNoteDigestBits) | loudness | kHeardChange | (change.levelOnly ? kLevelWrite : 0) |
           (heard ? 0 : kFallsSilent);
}

// How a chip write is compared: false for a timer write that does not change
// the register's music bits (left out); else `data` is what it is compared by
// (a timer register's: its music bits), `level` whether it sets a level, and
// `kind` the register's RegisterKinds.
[[gnu::always_inline]] inline bool KeepWrite(RegisterKinds& kinds, TimerFilter& filter, uint8_t source, Chip chip,
                                             uint8_t port, uint8_t reg, uint8_t& data, bool& level, uint8_t& kind) {
    kind = kinds.Of(source, chip, port, reg);
    level = (kind & RegisterKinds::kLevel) != 0;
    if ((kind & RegisterKinds::kLevelByData) != 0) [[unlikely]] level = IsLevelWrite(chip, port, reg, data);
    if ((kind & RegisterKinds::kTimer) != 0) [[unlikely]] {
        const auto music = filter.Keep(source, chip, port, reg, data);
        if (!music) return false;
        data = *music;
    }
    return true;
}

// Collects only the table of Hearing::Bytes, packed (or only counts its
// writes): the automatic mode's first walk, which keeps up neither chip
// models nor a plain table.
struct ByteCollector {
    ByteCollector(PackedWriteTable* table, UnknownCommandReport* lines) : bytes(table), unknown(lines) {}

    PackedWriteBuilder bytes;
    UnknownCommandReport* unknown;
    uint32_t ticks = 0;
    uint32_t lastTicks = 0;  // of the last write
    uint64_t allTicks = 0;   // ticks, not wrapped
    TimerFilter filter;
    RegisterKinds kinds;

    // Inlined into the walk: it runs once for every write of a log.
    [[gnu::always_inline]] void OnChipWrite(size_t at, uint8_t source, uint8_t, Chip chip, uint8_t port, uint8_t reg,
                                            uint8_t data) {
        bool level = false;
        uint8_t kind = 0;
        if (!KeepWrite(kinds, filter, source, chip, port, reg, data, level, kind)) [[unlikely]] return;
        if (port <= 3) [[likely]] {
            bytes.AddChipWrite(at, ticks, source, port, reg, data, level);
        } else {
            bytes.Add(at, ticks, ChipWriteSymbol(source, port, reg, data) | (level ? kLevelWrite : 0));
        }
        lastTicks = ticks;
    }
    void OnCommand(size_t at, std::span<const uint8_t> command) {
        bytes.Add(at, ticks, CommandSymbol(command));
        lastTicks = ticks;
    }
    void OnWait(uint32_t n) {
        ticks += n;
        allTicks += n;
    }
    void OnUnknown(uint8_t command) {
        if (unknown != nullptr) unknown->Report(command);
    }
    bool TicksWrap() const { return allTicks >= (uint64_t(1) << 31); }
    // Where the music last sounded, compared by bytes: the last write.
    uint32_t SoundEnd() const { return bytes.Count() == 0 ? 0 : lastTicks; }
};

// Collects the writes of either format into the table (or only counts them).
struct Collector {
    Collector(std::span<SoundWrite> room, UnknownCommandReport* lines, TickClock clock, Hearing hearing)
        : writes(room), unknown(lines), tracker(clock), hearing(hearing) {}

    std::span<SoundWrite> writes;  // empty when only counting
    UnknownCommandReport* unknown = nullptr;
    size_t count = 0;
    // Every write by its bytes beside the heard table, in the same walk: the
    // table of Hearing::Bytes, packed (only when `bytesWanted`; counted only
    // while it has no table).
    bool bytesWanted = false;
    PackedWriteBuilder bytes{nullptr};
    [[gnu::always_inline]] void AddByteWrite(size_t at, uint64_t symbol) { bytes.Add(at, ticks, symbol); }
    uint32_t ticks = 0;
    uint32_t lastTicks = 0;  // of the last entry
    TimerFilter filter;
    RegisterKinds kinds;
    ChannelTracker tracker;
    Hearing hearing;

    void Add(size_t at, uint32_t when, uint64_t symbol) {
        if (count < writes.size()) writes[count] = SoundWrite{uint32_t(at), when, symbol};
        if (at > through && firstPast == SIZE_MAX) firstPast = count;
        lastTicks = when;
        ++count;
    }
    // A walk that stops once it has every write at or before `through` and
    // `after` more (DecodeSoundWritesThrough): the entries come in file offset order.
    uint32_t through = UINT32_MAX;
    size_t after = 0;
    size_t firstPast = SIZE_MAX;  // the index of the first entry past `through`
    bool HasThrough() const { return firstPast != SIZE_MAX && count - firstPast >= after; }
    // Ends the moment under way when the time has moved on, and adds its
    // changes, then the writes compared by their bytes that came within it, so
    // that the table stays in stream order. Writes at the tick of the last one
    // belong to its moment: nothing to ask.
    void Advance(bool atEnd = false) {
        if (ticks == advancedAt && !atEnd) return;
        advancedAt = ticks;
        tracker.Advance(ticks, atEnd);
        if (tracker.InMoment()) return;
        for (const HeardChange& change : tracker.Changes()) {
            Add(change.offset, change.ticks, HeardSymbol(change));
            if (listener != nullptr) listener->Heard(change);
        }
        for (const SoundWrite& write : withinMoment) Add(write.offset, write.ticks, write.symbol);
        withinMoment.clear();
    }
    // A write compared by its bytes: held back while a moment is under way.
    void AddBytes(size_t at, uint64_t symbol) {
        if (hearing == Hearing::Notes && tracker.InMoment()) {
            withinMoment.push_back(SoundWrite{uint32_t(at), ticks, symbol});
            return;
        }
        Add(at, ticks, symbol);
    }
    std::vector<SoundWrite> withinMoment;
    uint32_t advancedAt = 0;
    // Inlined into the walk: it runs once for every write of a log.
    [[gnu::always_inline]] void OnChipWrite(size_t at, uint8_t source, uint8_t instance, Chip chip, uint8_t port,
                                            uint8_t reg, uint8_t data) {
        uint8_t kept = data;
        bool level = false;
        uint8_t kind = 0;
        if (!KeepWrite(kinds, filter, source, chip, port, reg, kept, level, kind)) [[unlikely]] return;
        const uint64_t symbol = ChipWriteSymbol(source, port, reg, kept) | (level ? kLevelWrite : 0);
        if (bytesWanted) AddByteWrite(at, symbol);
        if (hearing == Hearing::Notes) {
            Advance();
            if ((kind & RegisterKinds::kModelled) != 0 &&
                tracker.Write(uint32_t(at), ticks, instance, chip, port, reg, kept)) {
                return;
            }
        }
        AddBytes(at, symbol);
        if (listener != nullptr) listener->Written(source, instance, chip, ticks);
    }
    void OnCommand(size_t at, std::span<const uint8_t> command) {
        const uint64_t symbol = CommandSymbol(command);
        if (bytesWanted) AddByteWrite(at, symbol);
        if (hearing == Hearing::Notes) Advance();
        AddBytes(at, symbol);
        if (listener != nullptr) listener->Written(command[0], kOtherCommand, Chip::Unknown, ticks);
    }
    HeardListener* listener = nullptr;
    void OnWait(uint32_t n) {
        ticks += n;
        allTicks += n;
    }
    uint64_t allTicks = 0;  // ticks, not wrapped
    bool TicksWrap() const { return allTicks >= (uint64_t(1) << 31); }
    void OnUnknown(uint8_t command) {
        if (unknown != nullptr) unknown->Report(command);
    }
    // The end of the stream: the last moment's changes, and where the music last sounded.
    uint32_t Finish() {
        Advance(true);
        if (listener != nullptr) {
            listener->Ended(ticks);
            listener->Walked(allTicks);
        }
        if (tracker.AnySounding()) return ticks;
        return count == 0 ? 0 : lastTicks;
    }
};

// The S98 walk's writes, with the chip each command byte writes to; a device is a chip.
template <class C>
struct S98Visitor {
    C& collector;
    std::span<const Chip> chips;

    [[gnu::always_inline]] void OnWrite(size_t at, uint8_t command, uint8_t reg, uint8_t data) {
        collector.OnChipWrite(at, command, uint8_t(command / 2), chips[command / 2], command % 2, reg, data);
    }
    void OnTicks(uint32_t n) { collector.OnWait(n); }
    void OnUnknown(uint8_t command) { collector.OnUnknown(command); }
};

// The VGM walk's writes: a chip is its kind, first or second of that kind.
template <class C>
struct VgmVisitor {
    C& collector;

    // The commands that write to the second chip of a kind (0xA1-0xAF, and 0x30
    // for a second SN76489); 0xA0 is the first AY-3-8910.
    static uint8_t InstanceOf(uint8_t command, Chip chip) {
        const bool second = ((command & 0xF0) == 0xA0 && command != 0xA0) || command == 0x30;
        return uint8_t(uint8_t(chip) | (second ? 0x80 : 0));
    }
    [[gnu::always_inline]] void OnChipWrite(size_t at, uint8_t command, Chip chip, uint8_t port, uint8_t reg,
                                            uint8_t data) {
        collector.OnChipWrite(at, command, InstanceOf(command, chip), chip, port, reg, data);
    }
    void OnCommand(size_t at, std::span<const uint8_t> bytes) { collector.OnCommand(at, bytes); }
    void OnWait(uint32_t n) { collector.OnWait(n); }
    void OnUnknown(uint8_t command) { collector.OnUnknown(command); }
};

using S98Collector = S98Visitor<Collector>;
using VgmCollector = VgmVisitor<Collector>;

// A walk that hears up to file offset `last` (HearSoundWrites): it is done once
// a moment that began after `last` is under way, as every moment before it
// has then ended and been told.
template <class Visitor>
struct HearingUpTo : Visitor {
    uint32_t last = UINT32_MAX;
    bool Done() const {
        const ChannelTracker& tracker = this->collector.tracker;
        return tracker.InMoment() && tracker.MomentOffset() > last;
    }
};

// A walk that fills the table until it holds what DecodeSoundWritesThrough asks.
template <class Visitor>
struct FillingThrough : Visitor {
    bool Done() const { return this->collector.HasThrough(); }
};

// Hears a stream with `walk(visitor)` and no table, up to `last`.
template <class Walk>
void Hear(TickClock clock, HeardListener& listener, Walk&& walk) {
    Collector hearing({}, nullptr, clock, Hearing::Notes);
    hearing.listener = &listener;
    listener.Restart();
    if (walk(hearing)) return;  // stopped: the rest is not heard
    hearing.Finish();
}

// One walk into room for every write the stream can hold (`perWrite` bytes the
// shortest); only what is filled is touched. Where that cannot be had, or a
// write changed several channels at once so that the table is too short, the
// walk is done again into tables of the counted sizes. With `bytesTable`, the
// same walk fills it with every write by its bytes.
template <class Walk>
std::optional<SoundWriteTable> Decode(size_t streamBytes, size_t perWrite, TickClock clock, Hearing hearing,
                                      JobEvents* unknownCommands, HeardListener* listener, PackedWriteTable* bytesTable,
                                      Walk&& walk) {
    std::optional<UnknownCommandReport> unknown;
    if (unknownCommands != nullptr) unknown.emplace(*unknownCommands);
    SoundWriteTable table;
    PackedWriteTable bytes;
    const bool bytesWanted = bytesTable != nullptr;
    std::optional<size_t> counted;
    std::optional<size_t> countedBytes;
    if (!table.writes.Allocate(streamBytes / perWrite) ||
        (bytesWanted && !PackedWriteBuilder::Allocate(bytes, streamBytes / perWrite))) {
        Collector counting({}, unknown ? &*unknown : nullptr, clock, hearing);
        counting.bytesWanted = bytesWanted;
        walk(counting);
        counting.Finish();
        counted = counting.count;
        countedBytes = counting.bytes.Count();
    }
    for (;;) {
        if (counted && !table.writes.Allocate(*counted)) {
            if (unknown) unknown->Finish();
            return std::nullopt;
        }
        if (bytesWanted && countedBytes) {
            bytes = PackedWriteTable();
            if (!PackedWriteBuilder::Allocate(bytes, *countedBytes)) {
                if (unknown) unknown->Finish();
                return std::nullopt;
            }
        }
        // Unknown commands are reported by the first walk only.
        const bool first = !counted;
        Collector filling(table.writes.Span(), first && unknown ? &*unknown : nullptr, clock, hearing);
        filling.listener = listener;
        filling.bytesWanted = bytesWanted;
        if (bytesWanted) filling.bytes = PackedWriteBuilder(&bytes);
        if (listener != nullptr) listener->Restart();
        walk(filling);
        table.soundEndTicks = filling.Finish();
        table.endTicks = filling.ticks;
        table.ticksWrap = filling.TicksWrap();
        filling.bytes.Finish();
        if (filling.count <= table.writes.Count() && filling.bytes.Fitted()) {
            table.count = filling.count;
            break;
        }
        counted = filling.count;
        countedBytes = filling.bytes.Count();
    }
    if (unknown) unknown->Finish();
    if (bytesWanted) {
        bytes.endTicks = table.endTicks;
        bytes.soundEndTicks = table.soundEndTicks;
        bytes.ticksWrap = table.ticksWrap;
        *bytesTable = std::move(bytes);
    }
    return table;
}

// The table of Hearing::Bytes alone, packed, by one walk into room for every
// write the stream can hold, as Decode fills it (again into room of the count
// where that room cannot be had).
template <class Walk>
std::optional<PackedWriteTable> DecodePacked(size_t streamBytes, size_t perWrite, JobEvents* unknownCommands,
                                             Walk&& walk) {
    std::optional<UnknownCommandReport> unknown;
    if (unknownCommands != nullptr) unknown.emplace(*unknownCommands);
    PackedWriteTable table;
    std::optional<size_t> counted;
    if (!PackedWriteBuilder::Allocate(table, streamBytes / perWrite)) {
        ByteCollector counting(nullptr, unknown ? &*unknown : nullptr);
        walk(counting);
        counted = counting.bytes.Count();
    }
    for (;;) {
        if (counted) {
            table = PackedWriteTable();
            if (!PackedWriteBuilder::Allocate(table, *counted)) {
                if (unknown) unknown->Finish();
                return std::nullopt;
            }
        }
        // Unknown commands are reported by the first walk only.
        ByteCollector filling(&table, !counted && unknown ? &*unknown : nullptr);
        walk(filling);
        filling.bytes.Finish();
        if (filling.bytes.Fitted()) {
            table.endTicks = filling.ticks;
            table.soundEndTicks = filling.SoundEnd();
            table.ticksWrap = filling.TicksWrap();
            break;
        }
        counted = filling.bytes.Count();
    }
    if (unknown) unknown->Finish();
    return table;
}

// The heard table's first writes, by one walk into room for every write the
// stream can hold that `walk(collector)` stops once they are in (it tells
// whether it stopped). Where that room cannot be had, or a moment changed
// more channels than it has writes so that the room is too short, the whole
// table is decoded instead, as Decode does it.
template <class Walk, class WalkWhole>
std::optional<SoundWriteTable> DecodeThrough(size_t streamBytes, size_t perWrite, TickClock clock, uint32_t through,
                                             size_t after, Walk&& walk, WalkWhole&& walkWhole) {
    SoundWriteTable table;
    if (table.writes.Allocate(streamBytes / perWrite)) {
        Collector filling(table.writes.Span(), nullptr, clock, Hearing::Notes);
        filling.through = through;
        filling.after = after;
        const bool stopped = walk(filling);
        if (stopped && filling.count <= table.writes.Count()) {
            table.count = filling.count;
            table.partial = true;
            return table;
        }
        if (!stopped) {
            table.soundEndTicks = filling.Finish();
            table.endTicks = filling.ticks;
            table.ticksWrap = filling.TicksWrap();
            if (filling.count <= table.writes.Count()) {
                table.count = filling.count;
                return table;
            }
        }
    }
    table = SoundWriteTable{};  // the room is let go before the whole table takes its own
    return Decode(streamBytes, perWrite, clock, Hearing::Notes, nullptr, nullptr, nullptr, walkWhole);
}

}  // namespace

std::optional<std::span<const SoundWrite>> HeardTable::Through(uint32_t offset, size_t after) {
    if (const SoundWriteTable* table = Current()) {
        if (!table->partial) return table->Writes();
        const std::span<const SoundWrite> writes = table->Writes();
        const auto past = std::upper_bound(writes.begin(), writes.end(), offset,
                                           [](uint32_t o, const SoundWrite& w) { return o < w.offset; });
        if (size_t(writes.end() - past) >= after && after > 0) return writes;
    }
    decoded_.reset();
    decoded_ = Decode(offset, std::max<size_t>(after, 1));
    if (!decoded_) return std::nullopt;
    return decoded_->Writes();
}

const SoundWriteTable* HeardTable::Whole() {
    const SoundWriteTable* table = Current();
    if (table != nullptr && !table->partial) return table;
    decoded_.reset();
    decoded_ = Decode(UINT32_MAX, 1);
    return decoded_ ? &*decoded_ : nullptr;
}

std::optional<bool> HeardTable::SoundsAfter(uint32_t ticks) {
    // The entries' ticks never fall along the stream, and the chips last
    // sounded at the last entry or at the end of the stream: an entry decoded
    // after `ticks` tells it, where no difference of ticks wraps.
    const SoundWriteTable* table = Current();
    if (table != nullptr && table->partial && !ticksWrap_ && table->count > 0 &&
        table->Writes().back().ticks > ticks) {
        return true;
    }
    table = Whole();
    if (table == nullptr) return std::nullopt;
    return int32_t(table->soundEndTicks - ticks) > 0;
}

std::optional<SoundWriteTable> HeardTable::Decode(uint32_t, size_t) const { return std::nullopt; }

std::optional<uint8_t> TimerFilter::Keep(uint8_t source, Chip chip, uint8_t port, uint8_t reg, uint8_t data) {
    const RegisterRule rule = TimerRegisterRule(chip, port, reg);
    if (!rule.timer) return data;
    const uint8_t bits = data & rule.musicBits;
    if (rule.musicBits == 0 || bits == musicBits_[source]) return std::nullopt;
    musicBits_[source] = bits;
    return bits;
}

std::optional<SoundWriteTable> DecodeSoundWrites(std::span<const uint8_t> bytes, uint32_t dumpOffset,
                                                 std::span<const Chip> chips, TickClock clock,
                                                 JobEvents* unknownCommands, Hearing hearing, HeardListener* listener,
                                                 PackedWriteTable* bytesTable) {
    const size_t start = std::min<size_t>(dumpOffset, bytes.size());
    const uint8_t writeCommands = uint8_t(std::min(chips.size(), kMaxS98Devices) * 2);
    return Decode(bytes.size() - start, 3, clock, hearing, unknownCommands, listener, bytesTable,
                  [&](Collector& collector) {
        S98Collector s98{collector, chips};
        WalkCommandStream(bytes, start, s98, writeCommands);
    });
}

std::optional<SoundWriteTable> DecodeVgmSoundWrites(std::span<const uint8_t> bytes, const VgmLayout& layout,
                                                    JobEvents* unknownCommands, Hearing hearing,
                                                    HeardListener* listener, PackedWriteTable* bytesTable) {
    // The shortest write is two bytes (0x50 dd); a 0x8n DAC write is one byte.
    return Decode(bytes.size() - std::min<size_t>(layout.dataStart, bytes.size()), 1, TickClock(1, kVgmSampleRate),
                  hearing, unknownCommands, listener, bytesTable, [&](Collector& collector) {
                      VgmCollector vgm{collector};
                      WalkVgmStream(bytes, layout, vgm);
                  });
}

std::optional<PackedWriteTable> DecodePackedSoundWrites(std::span<const uint8_t> bytes, uint32_t dumpOffset,
                                                        std::span<const Chip> chips, JobEvents* unknownCommands) {
    const size_t start = std::min<size_t>(dumpOffset, bytes.size());
    const uint8_t writeCommands = uint8_t(std::min(chips.size(), kMaxS98Devices) * 2);
    return DecodePacked(bytes.size() - start, 3, unknownCommands, [&](ByteCollector& collector) {
        S98Visitor<ByteCollector> s98{collector, chips};
        WalkCommandStream(bytes, start, s98, writeCommands);
    });
}

std::optional<PackedWriteTable> DecodePackedVgmSoundWrites(std::span<const uint8_t> bytes, const VgmLayout& layout,
                                                           JobEvents* unknownCommands) {
    return DecodePacked(bytes.size() - std::min<size_t>(layout.dataStart, bytes.size()), 1, unknownCommands,
                        [&](ByteCollector& collector) {
                            VgmVisitor<ByteCollector> vgm{collector};
                            WalkVgmStream(bytes, layout, vgm);
                        });
}

std::optional<SoundWriteTable> DecodeSoundWritesThrough(std::span<const uint8_t> bytes, uint32_t dumpOffset,
                                                        std::span<const Chip> chips, TickClock clock,
                                                        uint32_t through, size_t after) {
    const size_t start = std::min<size_t>(dumpOffset, bytes.size());
    const uint8_t writeCommands = uint8_t(std::min(chips.size(), kMaxS98Devices) * 2);
    return DecodeThrough(
        bytes.size() - start, 3, clock, through, after,
        [&](Collector& collector) {
            FillingThrough<S98Collector> s98{{collector, chips}};
            WalkCommandStream(bytes, start, s98, writeCommands);
            return s98.Done();
        },
        [&](Collector& collector) {
            S98Collector s98{collector, chips};
            WalkCommandStream(bytes, start, s98, writeCommands);
        });
}

std::optional<SoundWriteTable> DecodeVgmSoundWritesThrough(std::span<const uint8_t> bytes, const VgmLayout& layout,
                                                           uint32_t through, size_t after) {
    return DecodeThrough(
        bytes.size() - std::min<size_t>(layout.dataStart, bytes.size()), 1, TickClock(1, kVgmSampleRate), through,
        after,
        [&](Collector& collector) {
            FillingThrough<VgmCollector> vgm{{collector}};
            WalkVgmStream(bytes, layout, vgm);
            return vgm.Done();
        },
        [&](Collector& collector) {
            VgmCollector vgm{collector};
            WalkVgmStream(bytes, layout, vgm);
        });
}

void HearSoundWrites(std::span<const uint8_t> bytes, uint32_t dumpOffset, std::span<const Chip> chips,
                     TickClock clock, HeardListener& listener, uint32_t last) {
    const size_t start = std::min<size_t>(dumpOffset, bytes.size());
    const uint8_t writeCommands = uint8_t(std::min(chips.size(), kMaxS98Devices) * 2);
    Hear(clock, listener, [&](Collector& collector) {
        HearingUpTo<S98Collector> s98{{collector, chips}, last};
        WalkCommandStream(bytes, start, s98, writeCommands);
        return s98.Done();
    });
}

void HearVgmSoundWrites(std::span<const uint8_t> bytes, const VgmLayout& layout, HeardListener& listener,
                        uint32_t last) {
    Hear(TickClock(1, kVgmSampleRate), listener, [&](Collector& collector) {
        HearingUpTo<VgmCollector> vgm{{collector}, last};
        WalkVgmStream(bytes, layout, vgm);
        return vgm.Done();
    });
}

}  // namespace vemto
