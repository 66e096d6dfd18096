#include "engine/split/log_split.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "engine/automatic/log_source.h"
#include "engine/formats/chips.h"
#include "engine/support/byte_reader.h"
#include "engine/support/text.h"
#include "engine/writes/channel_tracker.h"

namespace vemto {

namespace {

constexpr uint32_t kSongGapMs = 1000;      // heard silence that parts two songs
constexpr uint32_t kShortestSongMs = 5000; // a stretch shorter that neither repeats nor goes on is no song
// Idle writes: a driver writing the same bytes again every frame (50 or 60 Hz).
constexpr uint32_t kIdleFrameShortestMs = 8;
constexpr uint32_t kIdleFrameLongestMs = 40;
constexpr size_t kMostSongsInAStretch = 64;

constexpr uint8_t kVgmGameBoy = 0xB3;
constexpr uint8_t kVgmStreamSetUp = 0x90;      // ss tt pp cc: a DAC stream's chip and register
constexpr uint8_t kVgmStreamFrequency = 0x92;  // ss ff ff ff ff (0x91: its data bank)
constexpr uint8_t kVgmStreamStartLast = 0x95;  // 0x93-0x95 start and stop streams: never again

bool IsStreamStart(uint8_t command) { return command > kVgmStreamFrequency && command <= kVgmStreamStartLast; }

enum class CommandKind : uint8_t { Write, Wait, Other, Data, End };

// One command of the log: where it is, the time before it, what it is.
struct Command {
    uint32_t offset = 0;
    uint32_t ticks = 0;
    CommandKind kind = CommandKind::Data;
    uint8_t source = 0;  // the command byte (VGM), the device × 2 + port (S98)
    Chip chip = Chip::Unknown;
    uint8_t port = 0;
    uint8_t reg = 0;
    uint8_t data = 0;
};

// The commands of the log from some command on, indexed as in the whole log:
// the split lists them in one walk and forgets each stretch's commands once
// its songs are written, so that it holds a stretch's commands, not the log's.
class CommandWindow {
public:
    const Command& operator[](size_t i) const { return items_[i - base_]; }
    Command& Back() { return items_.back(); }
    const Command& Back() const { return items_.back(); }
    bool Empty() const { return items_.empty(); }
    // One past the last command listed so far.
    size_t size() const { return base_ + items_.size(); }
    size_t Base() const { return base_; }
    void Push(const Command& c) { items_.push_back(c); }
    // Forgets the commands before `i`.
    void DropBefore(size_t i) {
        if (i <= base_) return;
        const size_t n = std::min(i - base_, items_.size());
        items_.erase(items_.begin(), items_.begin() + std::ptrdiff_t(n));
        base_ += n;
    }
    // The first command listed at or after `ticks` (size() when none is yet).
    size_t AtTicks(uint32_t ticks) const {
        return base_ + size_t(std::lower_bound(items_.begin(), items_.end(), ticks,
                                               [](const Command& c, uint32_t t) { return c.ticks < t; }) -
                              items_.begin());
    }
    // The first command listed at or after file offset `offset`.
    size_t AtOffset(uint32_t offset) const {
        return base_ + size_t(std::lower_bound(items_.begin(), items_.end(), offset,
                                               [](const Command& c, uint32_t o) { return c.offset < o; }) -
                              items_.begin());
    }

private:
    std::vector<Command> items_;
    size_t base_ = 0;
};

// Every command of a log, by one walk; `listed` is told after a command
// starts from a time on, and a false answer from it stops the walk.
struct CommandWalk {
    CommandWindow& commands;
    UnknownCommandReport unknown;
    const std::vector<Chip>* s98Chips = nullptr;
    uint32_t ticks = 0;

    // Told once a command starts at or after *listedTicks.
    std::function<bool()> listed = nullptr;
    const uint32_t* listedTicks = nullptr;
    bool stopped = false;

    bool Done() const { return stopped; }
    void OnCommandStart(size_t at) {
        commands.Push(Command{uint32_t(at), ticks, CommandKind::Data});
        if (listedTicks != nullptr && ticks >= *listedTicks && !listed()) stopped = true;
    }
    void OnEnd(size_t) { commands.Back().kind = CommandKind::End; }
    void Write(uint8_t source, Chip chip, uint8_t port, uint8_t reg, uint8_t data) {
        Command& c = commands.Back();
        if (c.kind != CommandKind::Data) return;  // a DAC write's wait follows its write
        c.kind = CommandKind::Write;
        c.source = source;
        c.chip = chip;
        c.port = port;
        c.reg = reg;
        c.data = data;
    }
    void OnWrite(size_t, uint8_t command, uint8_t reg, uint8_t data) {
        const size_t device = command / 2;
        const Chip chip = s98Chips != nullptr && device < s98Chips->size() ? (*s98Chips)[device] : Chip::Unknown;
        Write(command, chip, command & 1, reg, data);
    }
    void OnTicks(uint32_t n) { Wait(n); }
    void OnUnknown(uint8_t command) { unknown.Report(command); }
    void OnChipWrite(size_t, uint8_t source, Chip chip, uint8_t port, uint8_t reg, uint8_t data) {
        Write(source, chip, port, reg, data);
    }
    void OnCommand(size_t, std::span<const uint8_t> bytes) {
        Command& c = commands.Back();
        c.kind = CommandKind::Other;
        c.source = bytes[0];
        c.reg = bytes.size() > 1 ? bytes[1] : 0;
        c.data = bytes.size() > 2 ? bytes[bytes.size() - 1] : c.reg;
    }
    void OnWait(uint32_t n) { Wait(n); }
    void Wait(uint32_t n) {
        if (commands.Back().kind == CommandKind::Data) commands.Back().kind = CommandKind::Wait;
        ticks += n;
    }
};

// Lists the log's commands into `commands`, telling `listed` after each one
// that starts at or after *listedTicks (it may part and forget what is listed
// before); false when `listed` stopped the walk.
bool ListCommands(const LoadedLog& log, CommandWindow& commands, JobEvents& events, std::function<bool()> listed,
                  const uint32_t* listedTicks) {
    CommandWalk walk{commands, UnknownCommandReport(events)};
    walk.listed = std::move(listed);
    walk.listedTicks = listedTicks;
    if (log.format == LogFormat::S98) walk.s98Chips = &log.chips;
    WalkLog(log, walk);
    walk.unknown.Finish();
    if (walk.stopped) return false;
    // The last start is where the walk stopped (the end marker, or a command cut short).
    if (commands.Empty()) commands.Push(Command{uint32_t(log.Bytes().size()), 0, CommandKind::End});
    if (commands.Back().kind != CommandKind::End) commands.Back().kind = CommandKind::End;
    return true;
}

// The bytes of command `i`.
std::span<const uint8_t> CommandBytes(std::span<const uint8_t> log, const CommandWindow& commands, size_t i) {
    const uint32_t end = i + 1 < commands.size() ? commands[i + 1].offset : commands[i].offset;
    return log.subspan(commands[i].offset, end - commands[i].offset);
}

bool IsTimerWrite(const Command& c) { return c.kind == CommandKind::Write && TimerRegisterRule(c.chip, c.port, c.reg).timer; }

// ------------------------------------------------------------ where the chips are silent

// A second or more in which nothing sounds.
struct Gap {
    uint32_t fromTicks = 0;  // where the last channel fell silent (0: the log's start)
    uint32_t toTicks = 0;    // where the next sound begins (the log's end when none does)
    bool atLogEnd = false;
};

// Counts the sounding channels as a walk hears them and keeps the silences.
class SilenceListener final : public HeardListener {
public:
    explicit SilenceListener(uint32_t gapTicks) : gapTicks_(gapTicks) {}

    void Restart() override {
        sounding_.clear();
        count_ = 0;
        silentSince_ = 0;
        gaps_.clear();
    }
    void Heard(const HeardChange& change) override {
        const uint32_t key = uint32_t(change.instance) << 16 | uint32_t(change.chip) << 8 | change.channel;
        bool& was = sounding_[key];
        if (was == change.sound.sounding) return;
        was = change.sound.sounding;
        if (was) {
            if (count_++ == 0) SoundAt(change.ticks);
        } else if (--count_ == 0) {
            silentSince_ = change.ticks;
        }
    }
    void Written(uint8_t, uint8_t, Chip chip, uint32_t ticks) override {
        // A chip without a model sounds where it is written.
        if (chip == Chip::Unknown || count_ != 0) return;
        SoundAt(ticks);
        silentSince_ = ticks;
    }
    void Ended(uint32_t ticks) override {
        if (count_ == 0 && ticks - silentSince_ >= gapTicks_) gaps_.push_back(Gap{silentSince_, ticks, true});
    }
    void Walked(uint64_t ticks) override { walked_ = ticks; }

    const std::vector<Gap>& Gaps() const { return gaps_; }
    // Whether the log's time passes 2^32 ticks, where the positions would wrap.
    bool TooLong() const { return walked_ > UINT32_MAX; }

private:
    void SoundAt(uint32_t ticks) {
        if (ticks - silentSince_ >= gapTicks_ || !started_) {
            gaps_.push_back(Gap{silentSince_, ticks, false});
        }
        started_ = true;
    }

    uint32_t gapTicks_;
    std::map<uint32_t, bool> sounding_;
    int count_ = 0;
    uint32_t silentSince_ = 0;
    bool started_ = false;
    std::vector<Gap> gaps_;
    uint64_t walked_ = 0;
};

// The command that sounds at the tick of `at`: past the timer writes a
// driver's interrupt makes before the song's own writes of that tick, which
// are no part of the song.
size_t OwnWriteAt(const CommandWindow& commands, size_t at) {
    while (at + 1 < commands.size() && commands[at + 1].ticks == commands[at].ticks && IsTimerWrite(commands[at])) ++at;
    return at;
}

// Whether write `i` of a silence is a driver's idle write: the same bytes a
// frame before or after it within the silence.
bool IsIdleWrite(const CommandWindow& commands, size_t i, size_t from, size_t to, TickClock clock) {
    const Command& w = commands[i];
    const uint32_t shortest = clock.TicksWithin(kIdleFrameShortestMs);
    const uint32_t longest = std::max<uint32_t>(clock.TicksWithin(kIdleFrameLongestMs), 1);
    const auto same = [&](const Command& c) {
        return c.kind == w.kind && c.source == w.source && c.port == w.port && c.reg == w.reg && c.data == w.data;
    };
    for (size_t j = i; j-- > from && w.ticks - commands[j].ticks <= longest;) {
        if (w.ticks - commands[j].ticks >= shortest && same(commands[j])) return true;
    }
    for (size_t j = i + 1; j < to && commands[j].ticks - w.ticks <= longest; ++j) {
        if (commands[j].ticks - w.ticks >= shortest && same(commands[j])) return true;
    }
    return false;
}

// The song after a silence starts with the run of moments that leads to its
// first sound: back from that sound, up to a pause of a second with no write
// or to a moment of a driver's idle writes only (each the same bytes as a
// write a frame before), whichever comes first. A song's first moment may
// repeat some idle writes (its key-offs) among its own.
size_t SongStartAfter(const CommandWindow& commands, size_t from, size_t sound, TickClock clock) {
    const uint32_t pause = std::max<uint32_t>(clock.TicksWithin(kSongGapMs), 1);
    const uint32_t gap = std::max<uint32_t>(clock.TicksWithin(kMomentGapMs), 1);
    const auto isWrite = [&](size_t i) {
        return commands[i].kind == CommandKind::Write || commands[i].kind == CommandKind::Other;
    };
    size_t start = sound;
    size_t i = sound;
    while (i > from) {
        // The moment that ends with the write before `i`.
        size_t last = i;
        while (last > from && !isWrite(last - 1)) --last;
        if (last == from) break;
        --last;
        if (commands[start].ticks - commands[last].ticks >= pause) break;
        size_t first = last;
        bool idle = true;
        for (size_t j = last + 1; j-- > from;) {
            if (!isWrite(j)) continue;
            if (commands[first].ticks - commands[j].ticks > gap) break;
            first = j;
            if (!IsTimerWrite(commands[j]) && !IsIdleWrite(commands, j, from, j, clock)) idle = false;
        }
        if (idle) break;
        start = first;
        i = first;
    }
    // The run opens with the song's first write that is not a timer write.
    while (start < sound && (!isWrite(start) || IsTimerWrite(commands[start]))) ++start;
    return start;
}

// ------------------------------------------------------------ the chips' state before a song

// A register as the prefix of a song's file writes it.
struct RegisterKey {
    uint8_t source, port, reg;
};

// The command that sets a register again: at most a latch and a data
// command of three bytes each.
struct HeldValue {
    size_t command = 0;  // the write that set it last
    std::array<uint8_t, 8> bytes{};
    uint8_t length = 0;
    bool listed = false;  // in the table's list of values set

    std::span<const uint8_t> Bytes() const { return std::span<const uint8_t>(bytes).first(length); }
    void Set(std::span<const uint8_t> from, size_t keep = 0) {
        keep = std::min<size_t>(keep, length);
        const size_t n = std::min(from.size(), bytes.size() - keep);
        std::copy_n(from.begin(), n, bytes.begin() + std::ptrdiff_t(keep));
        length = uint8_t(keep + n);
    }
};

// Every register's held value, found at once on every write: a page of 256
// registers for each chip port a write names (two ports a command byte at
// most), and a hash map for the registers that other commands name by their
// bytes, so that a log of odd commands cannot make pages by the thousand.
// The values set are listed as they are first set, for the prefix.
class HeldTable {
public:
    HeldValue& operator[](RegisterKey key) {
        HeldValue* held = nullptr;
        if (key.port < kPagedPorts) {
            uint32_t& page = pageOf_[size_t(key.source) * kPagedPorts + key.port];
            if (page == 0) {
                pages_.push_back(std::make_unique<std::array<HeldValue, 256>>());
                page = uint32_t(pages_.size());
            }
            held = &(*pages_[page - 1])[key.reg];
        } else {
            held = &others_[uint32_t(key.source) << 16 | uint32_t(key.port) << 8 | key.reg];
        }
        if (!held->listed) {
            held->listed = true;
            set_.push_back(held);
        }
        return *held;
    }

    // Every value set, in no particular order.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (const HeldValue* held : set_) {
            if (held->length != 0) visit(*held);
        }
    }

private:
    static constexpr size_t kPagedPorts = 2;
    std::array<uint32_t, 256 * kPagedPorts> pageOf_{};  // 0: none yet; else index + 1
    std::vector<std::unique_ptr<std::array<HeldValue, 256>>> pages_;
    std::unordered_map<uint32_t, HeldValue> others_;  // nodes: their values stay where they are
    std::vector<const HeldValue*> set_;
};

// Which registers a prefix leaves out or writes with its key bits cleared,
// by chip (register map):
//   OPN family  0x28 key on/off (port 0); OPNA 0x10 rhythm keys, port 1 0x00 ADPCM control, 0x08 ADPCM data;
//               OPNB port 0 0x10 ADPCM-B control, port 1 0x00 ADPCM-A keys
//   OPM         0x08 key on/off
//   OPL family  0xB0-0xB8 bit 5 key, 0xBD bits 0-4 rhythm keys; Y8950 0x07 ADPCM control, 0x0F ADPCM data
//   OPLL        0x20-0x28 bit 4 key, 0x0E bits 0-4 rhythm keys
// Every timer register (chips.h) is left out too: the song's driver sets its own.
std::optional<uint8_t> PrefixValue(Chip chip, uint8_t port, uint8_t reg, uint8_t data) {
    if (TimerRegisterRule(chip, port, reg).timer) return std::nullopt;
    switch (chip) {
        case Chip::Opn:
        case Chip::Opn2:
            if (port == 0 && reg == 0x28) return std::nullopt;
            break;
        case Chip::Opna:
            if (port == 0 && (reg == 0x28 || reg == 0x10)) return std::nullopt;
            if (port == 1 && (reg == 0x00 || reg == 0x08)) return std::nullopt;
            break;
        case Chip::Opnb:
            if (port == 0 && (reg == 0x28 || reg == 0x10)) return std::nullopt;
            if (port == 1 && reg == 0x00) return std::nullopt;
            break;
        case Chip::Opm:
            if (reg == 0x08) return std::nullopt;
            break;
        case Chip::Y8950:
            if (reg == 0x07 || reg == 0x0F) return std::nullopt;
            [[fallthrough]];
        case Chip::Opl:
        case Chip::Opl2:
        case Chip::Opl3:
        case Chip::Opl4:
            if (reg >= 0xB0 && reg <= 0xB8) return uint8_t(data & ~0x20);
            if (reg == 0xBD) return uint8_t(data & 0xE0);
            break;
        case Chip::Opll:
            if (reg >= 0x20 && reg <= 0x28) return uint8_t(data & ~0x10);
            if (reg == 0x0E) return uint8_t(data & 0x20);
            break;
        default: break;
    }
    return data;
}

// What the log has set before a song: the last value of every register (a
// Game Boy's trigger bit cleared), each SN76489 latch with its data byte, and
// the data blocks, in the order the log wrote them.
class HeldState {
public:
    HeldState(std::span<const uint8_t> log, const CommandWindow& commands, LogFormat format)
        : log_(log), commands_(commands), format_(format) {}

    // Takes in the commands before `end`.
    void Through(size_t end) {
        for (; next_ < end; ++next_) Take(next_);
    }

    // The commands that set it all again, in the log's order.
    std::vector<uint8_t> Prefix() const {
        std::vector<std::pair<size_t, const HeldValue*>> order;
        values_.ForEach([&](const HeldValue& held) { order.emplace_back(held.command, &held); });
        std::sort(order.begin(), order.end());
        std::vector<uint8_t> bytes(data_);
        for (const auto& [command, held] : order) {
            const std::span<const uint8_t> again = held->Bytes();
            bytes.insert(bytes.end(), again.begin(), again.end());
        }
        return bytes;
    }

private:
    void Take(size_t i) {
        const Command& c = commands_[i];
        const std::span<const uint8_t> bytes = CommandBytes(log_, commands_, i);
        if (c.kind == CommandKind::Data && !bytes.empty() && (format_ == LogFormat::Vgm) &&
            (bytes[0] == 0x67 || bytes[0] == 0x68 || bytes[0] == 0xE0)) {
            data_.insert(data_.end(), bytes.begin(), bytes.end());
            return;
        }
        if (c.kind == CommandKind::Write && c.chip == Chip::Dcsg) return TakeDcsg(i, c, bytes);
        if (c.kind == CommandKind::Write) {
            const std::optional<uint8_t> value = PrefixValue(c.chip, c.port, c.reg, c.data);
            // A VGM 0x8n DAC write plays a sample byte: no register to set again.
            const bool dacWrite = format_ == LogFormat::Vgm && bytes[0] >= 0x80 && bytes[0] <= 0x8F;
            if (!value || dacWrite) return;
            HeldValue& held = values_[RegisterKey{c.source, c.port, c.reg}];
            held.command = i;
            held.Set(bytes);
            held.bytes[held.length - 1] = *value;
            return;
        }
        if (c.kind == CommandKind::Other && bytes.size() == 3) {
            HeldValue& held = values_[RegisterKey{c.source, 0xFF, c.reg}];
            held.command = i;
            held.Set(bytes);
            // A Game Boy NRx4 write with bit 7 set restarts its channel (register bit 7: the second chip).
            const uint8_t reg = c.reg & 0x7F;
            if (c.source == kVgmGameBoy && (reg == 0x04 || reg == 0x09 || reg == 0x0E || reg == 0x13)) {
                held.bytes[2] &= 0x7F;
            }
        } else if (c.kind == CommandKind::Other && bytes.size() >= 4 && bytes.size() <= 8 &&
                   !IsStreamStart(c.source)) {
            // Writes of four bytes and more (cc pp aa dd, cc aaaa dd, a DAC stream's set-up):
            // the register or the stream by the bytes after the command.
            const bool stream = c.source >= kVgmStreamSetUp && c.source <= kVgmStreamFrequency;
            HeldValue& held = values_[RegisterKey{c.source, bytes[1], stream ? uint8_t(0) : bytes[2]}];
            held.command = i;
            held.Set(bytes);
        } else if (c.kind == CommandKind::Other && bytes.size() == 2) {
            HeldValue& held = values_[RegisterKey{c.source, 0xFF, 0}];
            held.command = i;
            held.Set(bytes);
        }
    }

    // SN76489: a latch byte (bit 7) names one of eight registers; a data
    // byte after it sets a tone's high bits.
    void TakeDcsg(size_t i, const Command& c, std::span<const uint8_t> bytes) {
        const uint8_t source = c.source;
        const bool latch = (c.data & 0x80) != 0;
        if (latch) dcsgLatch_[source] = uint8_t((c.data >> 4) & 7);
        const RegisterKey key{source, 0xFE, dcsgLatch_[source]};
        HeldValue& held = values_[key];
        held.command = i;
        // The latch command, then the last data byte's command after it.
        held.Set(bytes, latch ? 0 : bytes.size());
    }

    std::span<const uint8_t> log_;
    const CommandWindow& commands_;
    LogFormat format_;
    size_t next_ = 0;
    HeldTable values_;
    std::vector<uint8_t> data_;
    std::array<uint8_t, 256> dcsgLatch_{};  // by command (VGM) or device × 2 (S98): each chip its own
};

// ------------------------------------------------------------ a song's own log

// A song laid out as a log of its own: the log's header, the state prefix,
// the song's writes before its first sound without their waits, then the
// song as the log has it; where each of the song's commands landed.
struct SongImage {
    std::vector<uint8_t> bytes;
    uint32_t streamEnd = 0;   // the end marker
    size_t first = 0;         // the log's command the song starts with
    size_t sound = 0;         // the log's command from which it is copied as the log has it
    uint32_t soundAt = 0;     // offset in `bytes` of that command
};

void Append(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

SongImage MakeSongImage(const LoadedLog& log, const CommandWindow& commands, const std::vector<uint8_t>& prefix,
                        size_t first, size_t sound, size_t end) {
    const std::span<const uint8_t> bytes = log.Bytes();
    SongImage image;
    const uint32_t stream = log.StreamStart();
    image.bytes.assign(bytes.begin(), bytes.begin() + stream);
    Append(image.bytes, prefix);
    image.first = first;
    const size_t copied = std::min(sound, end);
    image.bytes.reserve(image.bytes.size() + (commands[end].offset - commands[first].offset) + 1 +
                        (log.layout.gd3 ? log.layout.gd3->size() : 0));
    for (size_t i = first; i < copied; ++i) {
        if (commands[i].kind != CommandKind::Wait) Append(image.bytes, CommandBytes(bytes, commands, i));
    }
    // From the first sound on, the song as the log has it: one run of bytes.
    image.sound = copied;
    image.soundAt = uint32_t(image.bytes.size());
    Append(image.bytes, bytes.subspan(commands[copied].offset, commands[end].offset - commands[copied].offset));
    image.streamEnd = uint32_t(image.bytes.size());
    image.bytes.push_back(EndMarkerOf(log.format));
    std::optional<uint32_t> gd3At;
    if (log.format == LogFormat::Vgm && log.layout.gd3) {
        gd3At = uint32_t(image.bytes.size());
        Append(image.bytes, *log.layout.gd3);
    }
    // The song's time as laid out: none before its first sound.
    const size_t last = std::min(end, commands.size() - 1);
    const uint32_t from = commands[std::min(sound, last)].ticks;
    MarkAsLogThatDoesNotLoop(image.bytes, log, commands[last].ticks - from, gd3At);
    return image;
}

// A VGM song image's tag block, in `bytes` (the image or a copy of it): after
// its end marker, where the log has one.
std::optional<std::span<const uint8_t>> ImageGd3(const LoadedLog& log, std::span<const uint8_t> bytes,
                                                 const SongImage& image) {
    if (log.format != LogFormat::Vgm || !log.layout.gd3) return std::nullopt;
    return bytes.subspan(image.streamEnd + 1);
}

// The source of a song image, decoded as the log is.
LogSource ImageSource(const LoadedLog& log, const SongImage& image) {
    return ImageSourceOf(log, image.bytes, ImageGd3(log, image.bytes, image));
}

// The loop the automatic mode finds in a song image, and where its
// repetition ends (the first write that does not repeat), as image offsets.
struct ImageLoop {
    bool found = false;       // a loop the rules accept
    bool repeated = false;    // a whole body repeated, accepted or not
    uint32_t startOffset = 0, startTicks = 0;
    uint32_t cutOffset = 0, cutTicks = 0;
    std::optional<uint32_t> breakOffset;  // where the repetition ends, before the image's end
    uint32_t repeatedTicks = 0;           // from the loop's start to where its repetition ends
    bool otherMusicAfter = false;         // the rules found music that does not repeat after it
};

std::optional<ImageLoop> LoopOfImage(const LogSource& source) {
    ImageLoop answer;
    bool memory = true;
    const bool decoded = FindLoopOfLog(source, nullptr, nullptr, [&](const LogLoop& found) {
        const LoopSearch& search = found.search;
        if (search.outcome == LoopOutcome::OutOfMemory) {
            memory = false;
            return;
        }
        const LoopCandidate& loop = search.loop;
        if (loop.period == 0 || loop.start + loop.period >= found.writes.size()) return;
        answer.found = search.outcome == LoopOutcome::Found;
        const LoopRule rule = search.why.rule;
        answer.otherMusicAfter = rule == LoopRule::WholeBody || rule == LoopRule::OtherMusicTooLong ||
                                 rule == LoopRule::OtherMusicThenSilence;
        answer.repeated = answer.found || loop.pairs >= loop.period;
        const SoundWrite& first = found.writes[loop.start];
        const SoundWrite& second = found.writes[loop.start + loop.period];
        answer.startOffset = first.offset;
        answer.startTicks = first.ticks;
        answer.cutOffset = second.offset;
        answer.cutTicks = second.ticks;
        const size_t after = loop.start + loop.period + loop.pairs;
        if (after < found.writes.size()) answer.breakOffset = found.writes[after].offset;
        answer.repeatedTicks = found.writes[std::min(after, found.writes.size() - 1)].ticks - first.ticks;
    });
    if (!decoded || !memory) return std::nullopt;
    return answer;
}

// The log's command at an offset of a song image: from its first sound on the
// offsets map one to one; before it, the writes lie packed without their waits.
size_t CommandOfImageOffset(std::span<const uint8_t> log, const CommandWindow& commands, const SongImage& image,
                            size_t prefixEnd, uint32_t offset) {
    if (offset < prefixEnd) return image.first;
    if (offset >= image.soundAt) return commands.AtOffset(commands[image.sound].offset + uint32_t(offset - image.soundAt));
    size_t at = prefixEnd;
    size_t i = image.first;
    for (; i < image.sound; ++i) {
        if (commands[i].kind == CommandKind::Wait) continue;
        at += CommandBytes(log, commands, i).size();
        if (at > offset) break;
    }
    return i;
}

// ------------------------------------------------------------ the split

struct Stretch {
    size_t start;  // the song's first write
    size_t sound;  // its first sound
    size_t end;    // the command after its last
    bool loops = false;
};

// A search the parting made: the image it searched and what it found.
struct SearchedImage {
    std::vector<uint8_t> bytes;
    ImageLoop loop;
};

// Where the split tells each song found, in playing order: its stretch, the
// commands listed so far, the state the log has set (which the song's
// writing may take on to its start) and the parting's last searches (the
// song's file takes what one found where it is the very same image).
using SongSink =
    std::function<void(const Stretch&, const CommandWindow&, HeldState&, std::span<const SearchedImage>)>;

class LogSplitter {
public:
    LogSplitter(const LoadedLog& log, std::span<const double> splitAt, SongSink onSong)
        : log_(log), splitAt_(splitAt), onSong_(std::move(onSong)), source_(SourceOf(log)),
          state_(log.Bytes(), commands_, log.format) {}

    // Hears the whole log for its silences of a second or more, which part
    // its stretches of sound; false when its time passes 2^32 ticks.
    bool HearSilences() {
        SilenceListener silence(std::max<uint32_t>(source_.clock.TicksWithin(kSongGapMs), 1));
        source_.Hear(silence);
        if (silence.TooLong()) return false;
        gaps_ = silence.Gaps();
        partTicks_ = PartTicks();
        return true;
    }

    // Parts every stretch whose commands are all listed into its songs and
    // tells them, then forgets the commands before the next stretch; `atEnd`
    // once the whole log is listed. False when memory ran out.
    bool PartListed(bool atEnd) {
        for (; next_ < gaps_.size() && !gaps_[next_].atLogEnd; ++next_) {
            const size_t g = next_;
            const bool lastStretch = g + 1 >= gaps_.size();
            if (!atEnd && (lastStretch || commands_.Back().ticks < EndTicks(gaps_[g + 1]))) break;
            const size_t last = commands_.size() - 1;  // the end, once the whole log is listed
            const size_t from = commands_.AtTicks(gaps_[g].fromTicks + (g == 0 && gaps_[g].fromTicks == 0 ? 0 : MomentTicks()));
            const size_t sound = OwnWriteAt(commands_, std::min(commands_.AtTicks(gaps_[g].toTicks), last));
            const size_t to = lastStretch ? last : StretchEnd(gaps_[g + 1]);
            const size_t end = std::min(std::max(to, sound + 1), last);  // the end command at the latest
            Stretch stretch{SongStartAfter(commands_, g == 0 ? 0 : from, sound, source_.clock), sound, end};
            if (!PartAt(stretch)) return false;
            if (!lastStretch) {
                // The next stretch looks back no further than its own silence.
                const size_t keep = commands_.AtTicks(EndTicks(gaps_[g + 1]));
                state_.Through(keep);
                commands_.DropBefore(keep);
            }
        }
        partTicks_ = PartTicks();
        return true;
    }

    // The time from which a command listed may let a stretch be parted.
    const uint32_t* PartAtTicks() const { return &partTicks_; }
    const std::vector<LeftOutSound>& LeftOut() const { return leftOut_; }
    CommandWindow& Commands() { return commands_; }

private:
    uint32_t MomentTicks() const { return std::max<uint32_t>(source_.clock.TicksWithin(kMomentSpanMs), 1); }

    // Where the stretch before a silence ends: the moment its last channel fell silent.
    uint32_t EndTicks(const Gap& gap) const { return gap.fromTicks + MomentTicks(); }

    uint32_t PartTicks() const {
        const size_t g = next_;
        if (g + 1 >= gaps_.size() || gaps_[g].atLogEnd) return UINT32_MAX;
        return EndTicks(gaps_[g + 1]);
    }

    // A stretch ends with the moment its last channel fell silent; the wait
    // that runs on from it into the silence is no part of the song (nor
    // counted in its length).
    size_t StretchEnd(const Gap& gap) const {
        const size_t end = std::min(commands_.AtTicks(EndTicks(gap)), commands_.size() - 1);
        return end > commands_.Base() && commands_[end - 1].kind == CommandKind::Wait ? end - 1 : end;
    }

    // Parts a stretch at the user's boundaries, then where one song's passes
    // give way to another's; keeps what is long enough or repeats.
    bool PartAt(const Stretch& stretch) {
        std::vector<size_t> cuts;
        const UnitClock units = log_.Units();
        for (const double seconds : splitAt_) {
            const uint64_t ticks = uint64_t(seconds * units.denominator / units.numerator);
            const size_t at = commands_.AtTicks(uint32_t(std::min<uint64_t>(ticks, UINT32_MAX)));
            if (at > stretch.start && at < stretch.end) cuts.push_back(FirstWriteFrom(at, stretch.end));
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        size_t from = stretch.start;
        for (const size_t cut : cuts) {
            if (!PartByMusic(Stretch{from, std::max(from, std::min(stretch.sound, cut)), cut})) return false;
            from = cut;
        }
        return PartByMusic(Stretch{from, std::max(from, stretch.sound), stretch.end});
    }

    size_t FirstWriteFrom(size_t at, size_t end) const {
        while (at < end && commands_[at].kind != CommandKind::Write && commands_[at].kind != CommandKind::Other) ++at;
        return at;
    }

    // Where a song's passes stop repeating and another song begins without a
    // pause: the last repetition of the stretch is its last song's; the music
    // before that song's loop is asked again for a repetition that breaks.
    bool PartByMusic(const Stretch& stretch) {
        std::vector<Stretch> found;
        searched_.clear();
        const auto soundBefore = [&](size_t end) { return std::max(stretch.start, std::min(stretch.sound, end)); };
        size_t end = stretch.end;
        for (size_t n = 0; n < kMostSongsInAStretch && end > stretch.start; ++n) {
            const std::optional<ImageLoop> loop = RawLoop(stretch.start, soundBefore(end), end);
            if (!loop) return false;
            Stretch song{stretch.start, soundBefore(end), end, loop->found};
            // A song's passes, then music that does not repeat for as long as
            // a song lasts: a song that plays once follows.
            if (const std::optional<size_t> next = SongAfterBreak(*loop, stretch.start, end)) {
                found.push_back(Stretch{*next, *next, end, false});
                end = *next;
                continue;
            }
            if (!loop->found) {
                found.push_back(song);
                break;
            }
            const size_t loopStart = RawCommand(loop->startOffset);
            // A song before this one repeats for kShortestSongMs at least.
            const bool roomForASong = TicksBetween(stretch.start, loopStart) >= SongTicks();
            const std::optional<ImageLoop> before =
                roomForASong ? RawLoop(stretch.start, soundBefore(loopStart), loopStart)
                             : std::optional<ImageLoop>(ImageLoop{});
            if (!before) return false;
            if (!IsSongsRepetition(*before)) {
                found.push_back(song);
                break;
            }
            const size_t next = FirstWriteFrom(RawCommand(*before->breakOffset), end);
            if (next <= stretch.start || next >= loopStart) {
                found.push_back(song);
                break;
            }
            song.start = next;
            song.sound = std::max(next, song.sound);
            found.push_back(song);
            end = next;
        }
        std::reverse(found.begin(), found.end());
        for (Stretch& song : found) {
            if (!song.loops && TicksBetween(song.start, song.end) < source_.clock.TicksWithin(kShortestSongMs)) {
                const UnitClock units = log_.Units();
                leftOut_.push_back({units.Point(commands_[song.start].ticks, commands_[song.start].offset),
                                    units.Point(commands_[song.end].ticks, commands_[song.end].offset)});
                continue;
            }
            onSong_(song, commands_, state_, searched_);
        }
        return true;
    }

    uint32_t SongTicks() const { return source_.clock.TicksWithin(kShortestSongMs); }

    // Whether a repetition that breaks is a song's passes giving way to
    // another song: a whole body of a song's length repeated for as long as
    // a song lasts, not a phrase an intro plays twice.
    bool IsSongsRepetition(const ImageLoop& loop) const {
        if (!loop.repeated || !loop.breakOffset) return false;
        return loop.cutTicks - loop.startTicks >= source_.clock.TicksWithin(kShortestSongMs / 2) &&
               loop.repeatedTicks >= SongTicks();
    }

    // Where a song that plays once begins after the repetition `loop` of the
    // last raw image broke: long enough to be a song; nothing otherwise.
    std::optional<size_t> SongAfterBreak(const ImageLoop& loop, size_t start, size_t end) const {
        if (!loop.otherMusicAfter || !IsSongsRepetition(loop)) return std::nullopt;
        const size_t next = FirstWriteFrom(RawCommand(*loop.breakOffset), end);
        if (next <= start || next >= end || TicksBetween(next, end) < SongTicks()) return std::nullopt;
        return next;
    }

    uint32_t TicksBetween(size_t a, size_t b) const { return commands_[b].ticks - commands_[a].ticks; }

    // The loop of the log's commands [start, end) with the state before them,
    // laid out as a song's file is (no time before `sound`).
    std::optional<ImageLoop> RawLoop(size_t start, size_t sound, size_t end) {
        state_.Through(start);
        prefix_ = state_.Prefix();
        raw_ = MakeSongImage(log_, commands_, prefix_, start, sound, end);
        std::optional<ImageLoop> loop = LoopOfImage(ImageSource(log_, raw_));
        if (loop) {
            // A song that starts the stretch is one of its last two searches.
            if (searched_.size() == 2) searched_.erase(searched_.begin());
            // Only the mapping of offsets reads the raw image after its search.
            searched_.push_back({std::move(raw_.bytes), *loop});
        }
        return loop;
    }

    // The log's command at an offset of the last raw image.
    size_t RawCommand(uint32_t offset) const {
        return CommandOfImageOffset(log_.Bytes(), commands_, raw_, log_.StreamStart() + prefix_.size(), offset);
    }

    const LoadedLog& log_;
    std::span<const double> splitAt_;
    SongSink onSong_;
    CommandWindow commands_;
    LogSource source_;
    HeldState state_;
    std::vector<Gap> gaps_;
    size_t next_ = 0;  // the gap before the next stretch to part
    uint32_t partTicks_ = UINT32_MAX;
    std::vector<uint8_t> prefix_;
    SongImage raw_;
    std::vector<SearchedImage> searched_;  // the last searches of the stretch under way
    std::vector<LeftOutSound> leftOut_;
};

// Writes a song image's loop file, cut as `cut` says, by the automatic
// mode's writer and its check.
Written WriteLoopOfImage(const LoadedLog& log, const SongImage& image, std::u16string_view name, const LoopCut& cut) {
    LoadedLog out;
    out.format = log.format;
    out.layout = log.layout;
    out.chips = log.chips;
    if (!out.s98.file.bytes.Allocate(image.bytes.size())) return Written::No;
    const std::span<uint8_t> bytes = out.s98.file.bytes.Span();
    std::copy(image.bytes.begin(), image.bytes.end(), bytes.begin());
    out.s98.image = S98Image{bytes, int32_t(image.bytes.size())};
    out.s98.numerator = log.s98.numerator;
    out.s98.denominator = log.s98.denominator;
    out.s98.dumpOffset = log.s98.dumpOffset;
    out.layout.gd3 = ImageGd3(log, bytes, image);
    return WriteLoopFileOf(out, name, cut);
}

// Writes one song's file: its image cut at its loop, or whole where it does not loop.
SplitSong WriteSong(const LoadedLog& log, const SongImage& image, const UnitClock& units, std::u16string name,
                    std::span<const SearchedImage> searched) {
    SplitSong song;
    song.file = std::move(name);
    // An image searched already, byte for byte, has its loop.
    const auto known = std::find_if(searched.begin(), searched.end(),
                                    [&](const SearchedImage& s) { return s.bytes == image.bytes; });
    const std::optional<ImageLoop> loop =
        known != searched.end() ? std::optional<ImageLoop>(known->loop) : LoopOfImage(ImageSource(log, image));
    if (loop && loop->found) {
        song.loopStart = units.Point(loop->startTicks, loop->startOffset);
        song.loopEnd = units.Point(loop->cutTicks, loop->cutOffset);
        const LoopCut cut{loop->cutOffset, loop->startOffset, loop->cutTicks, loop->startTicks};
        song.written = WriteLoopOfImage(log, image, song.file, cut);
        return song;
    }
    OutputFile file;
    if (!file.Open(song.file)) return song;
    file.Write(image.bytes);
    const bool same = file.Commit([&](std::span<const uint8_t> written) {
        return std::equal(written.begin(), written.end(), image.bytes.begin(), image.bytes.end());
    });
    song.written = same ? Written::Yes : Written::No;
    return song;
}

// Where the header's fields end: the VGM header's 0x40 bytes, the S98 header's
// 0x20 and, for version 3, its device list.
uint32_t HeaderEnd(const LoadedLog& log) {
    if (log.format == LogFormat::Vgm) return kVgmMinimumHeader;
    const S98Image& image = log.s98.image;
    if (image.bytes.size() > kVersionOffset && image.bytes[kVersionOffset] == '3') {
        const uint64_t devices = LoadU32LE(image.bytes, uint32_t(S98Field::DeviceCount)).value_or(0);
        return uint32_t(std::min<uint64_t>(kDeviceListOffset + devices * kDeviceEntrySize, UINT32_MAX));
    }
    return kDeviceListOffset;
}

SplitOutcome SplitOutcomeOf(JobOutcome job, LogFormat format) {
    SplitOutcome outcome;
    static_cast<JobOutcome&>(outcome) = std::move(job);
    outcome.format = format;
    return outcome;
}

std::u16string SongFileName(std::u16string_view base, uint32_t number, LogFormat format) {
    return std::u16string(base) + u"." + DecimalText(number, 2) + (format == LogFormat::Vgm ? u".vgm" : u".s98");
}

}  // namespace

SplitOutcome RunLogSplit(std::u16string_view inputPath, std::u16string_view outputBase,
                         std::span<const double> splitAt, JobEvents& events) {
    LoadedLog log;
    if (auto failed = LoadLogFile(inputPath, log)) return SplitOutcomeOf(std::move(*failed), log.format);
    // Each song's file opens with the log's header: a stream that begins inside
    // it cannot be parted from it.
    if (log.StreamStart() < HeaderEnd(log)) {
        return SplitOutcomeOf(RefusedOutcome(log.format == LogFormat::Vgm ? Refusal::NotVgm : Refusal::NotS98),
                              log.format);
    }
    SplitOutcome outcome = SplitOutcomeOf(OutcomeOf(OutcomeKind::Split), log.format);
    const UnitClock units = log.Units();
    // Each song is written as soon as its stretch is parted, while its
    // commands are listed; the one state the parting reads goes on to its start.
    const auto writeSong = [&](const Stretch& stretch, const CommandWindow& commands, HeldState& state,
                               std::span<const SearchedImage> searched) {
        state.Through(stretch.start);
        SongImage image = MakeSongImage(log, commands, state.Prefix(), stretch.start, stretch.sound, stretch.end);
        const uint32_t number = uint32_t(outcome.songs.size() + 1);
        SplitSong song = WriteSong(log, image, units, SongFileName(outputBase, number, log.format), searched);
        song.number = number;
        song.start = units.Point(commands[stretch.start].ticks, commands[stretch.start].offset);
        song.end = units.Point(commands[stretch.end].ticks, commands[stretch.end].offset);
        if (song.loopStart && song.loopEnd) {
            // The song's file has no time before its first sound.
            const uint64_t sound = commands[std::min({stretch.sound, stretch.end, commands.size() - 1})].ticks;
            song.loopStartInLog = units.Seconds(sound + song.loopStart->units);
            song.loopEndInLog = units.Seconds(sound + song.loopEnd->units);
        }
        if (song.written != Written::Yes) outcome.kind = OutcomeKind::SplitFailed;
        outcome.songs.push_back(std::move(song));
    };
    LogSplitter splitter(log, splitAt, writeSong);
    if (!splitter.HearSilences()) return SplitOutcomeOf(RefusedOutcome(Refusal::TooLong), log.format);
    const bool parted = ListCommands(log, splitter.Commands(), events, [&] { return splitter.PartListed(false); },
                                     splitter.PartAtTicks()) &&
                        splitter.PartListed(true);
    if (!parted) {
        SplitOutcome failed = SplitOutcomeOf(OutOfMemoryOutcome(), log.format);
        failed.songs = std::move(outcome.songs);
        return failed;
    }
    outcome.leftOut = splitter.LeftOut();
    if (outcome.songs.empty()) {
        outcome.kind = OutcomeKind::NoSongs;
        return outcome;
    }
    outcome.candidates = int32_t(outcome.songs.size());
    return outcome;
}

}  // namespace vemto
