#pragma once
// Logs of several chips with a known loop, written as a multi-device S98 and
// as a VGM from the same music: an intro, then a body played as often as
// asked, the chips' timer writes on an interrupt clock of their own, as a
// logger records them.

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/s98_builder.h"

namespace vemto::testing {

enum class LogChip { Opm, Opn2, Dcsg, Opll, Psg, Opl3 };

struct ChipWrite {
    size_t chip;  // index into the chip set
    uint8_t port, reg, data;
};
struct MusicStep {
    std::vector<ChipWrite> writes;
    double ms;
};
using Music = std::vector<MusicStep>;

// The writes of a note on channel `ch` (0-2) of a chip: its pitch (a semitone
// above the chip's lowest used note), keyed on after a key-off so that each
// note is struck anew; every chip starts with its loudest level, so a note
// keyed on is heard.
inline std::vector<ChipWrite> NoteWrites(LogChip chip, size_t index, uint8_t ch, int semitone) {
    static constexpr uint16_t kFNumbers[12] = {618, 655, 694, 735, 779, 825, 874, 926, 981, 1040, 1102, 1167};
    const int octave = 2 + semitone / 12;
    const uint16_t f = kFNumbers[semitone % 12];
    switch (chip) {
        case LogChip::Opm:  // key code: octave and note, then key on all four slots
            return {{index, 0, 0x08, ch}, {index, 0, uint8_t(0x28 + ch), uint8_t(octave << 4 | (semitone % 12))},
                    {index, 0, 0x08, uint8_t(0x78 | ch)}};
        case LogChip::Opn2:  // block and F-number high, F-number low, key on
            return {{index, 0, 0x28, ch}, {index, 0, uint8_t(0xA4 + ch), uint8_t(octave << 3 | f >> 8)},
                    {index, 0, uint8_t(0xA0 + ch), uint8_t(f)}, {index, 0, 0x28, uint8_t(0xF0 | ch)}};
        case LogChip::Dcsg: {  // tone latch and data, attenuation 0
            const int period = 1000 - semitone * 20;
            return {{index, 0, 0, uint8_t(0x80 | ch << 5 | (period & 0x0F))}, {index, 0, 0, uint8_t(period >> 4)},
                    {index, 0, 0, uint8_t(0x90 | ch << 5)}};
        }
        case LogChip::Opll:  // F-number low, instrument and volume, key on with block
            return {{index, 0, uint8_t(0x20 + ch), 0}, {index, 0, uint8_t(0x10 + ch), uint8_t(f >> 2)},
                    {index, 0, uint8_t(0x30 + ch), 0x30}, {index, 0, uint8_t(0x20 + ch), uint8_t(0x10 | octave << 1)}};
        case LogChip::Psg: {  // tone period, the level up (tone A-C on in the mixer)
            const int period = 1000 - semitone * 20;
            return {{index, 0, 0x07, 0x38}, {index, 0, uint8_t(2 * ch), uint8_t(period)},
                    {index, 0, uint8_t(2 * ch + 1), uint8_t(period >> 8)}, {index, 0, uint8_t(8 + ch), 15}};
        }
        case LogChip::Opl3:  // F-number low, key on with block and F-number high
            return {{index, 0, uint8_t(0xB0 + ch), 0}, {index, 0, uint8_t(0xA0 + ch), uint8_t(f >> 1)},
                    {index, 0, uint8_t(0xB0 + ch), uint8_t(0x20 | octave << 2 | (f >> 9))}};
    }
    return {};
}

// The writes that key every note channel of a chip off (or silence it).
inline std::vector<ChipWrite> KeyOffWrites(LogChip chip, size_t index) {
    std::vector<ChipWrite> writes;
    for (uint8_t ch = 0; ch < 3; ++ch) {
        switch (chip) {
            case LogChip::Opm: writes.push_back({index, 0, 0x08, ch}); break;
            case LogChip::Opn2: writes.push_back({index, 0, 0x28, ch}); break;
            case LogChip::Dcsg: writes.push_back({index, 0, 0, uint8_t(0x9F | ch << 5)}); break;
            case LogChip::Opll: writes.push_back({index, 0, uint8_t(0x20 + ch), 0}); break;
            case LogChip::Psg: writes.push_back({index, 0, uint8_t(8 + ch), 0}); break;
            case LogChip::Opl3: writes.push_back({index, 0, uint8_t(0xB0 + ch), 0}); break;
        }
    }
    return writes;
}

inline uint8_t Ports(LogChip chip) { return chip == LogChip::Opn2 || chip == LogChip::Opl3 ? 2 : 1; }

// `steps` steps of one or two notes on the chips, the last step of a body
// keying every note off; an intro plays notes two octaves above the body's,
// so that an intro never ends like the body.
inline Music ChipMusic(const std::vector<LogChip>& chips, uint32_t seed, int steps, bool intro = false) {
    std::mt19937 random(seed);
    Music music;
    for (int s = 0; s < steps; ++s) {
        MusicStep step{{}, 60.0 + double(random() % 5) * 30.37};
        const int notes = 1 + int(random() % 2);
        for (int n = 0; n < notes; ++n) {
            const size_t chip = random() % chips.size();
            const int semitone = int(random() % 24) + (intro ? 26 : 0);
            const auto writes = NoteWrites(chips[chip], chip, uint8_t(random() % 3), semitone);
            step.writes.insert(step.writes.end(), writes.begin(), writes.end());
        }
        music.push_back(step);
    }
    for (size_t chip = 0; chip < chips.size() && !intro; ++chip) {
        const auto writes = KeyOffWrites(chips[chip], chip);
        music.back().writes.insert(music.back().writes.end(), writes.begin(), writes.end());
    }
    return music;
}

inline double Duration(const Music& music) {
    double ms = 0;
    for (const MusicStep& step : music) ms += step.ms;
    return ms;
}

// The writes that reload each chip's timers on an interrupt (none for chips without).
inline std::vector<ChipWrite> TimerWrites(const std::vector<LogChip>& chips, uint32_t interrupt) {
    std::vector<ChipWrite> writes;
    for (size_t c = 0; c < chips.size(); ++c) {
        const uint8_t varying = uint8_t(0x10 + interrupt % 7);
        switch (chips[c]) {
            case LogChip::Opm: writes.insert(writes.end(), {{c, 0, 0x12, varying}, {c, 0, 0x14, 0x2A}}); break;
            case LogChip::Opn2: writes.insert(writes.end(), {{c, 0, 0x26, varying}, {c, 0, 0x27, 0x2A}}); break;
            case LogChip::Opl3: writes.insert(writes.end(), {{c, 0, 0x03, varying}, {c, 0, 0x04, 0x80}}); break;
            default: break;
        }
    }
    return writes;
}

// Plays music into a sink: Write(chip, port, reg, data), Wait(ticks). Time is
// kept in milliseconds and quantised to the sink's ticks with a clock phase,
// so waits jitter by a tick as a logger's do.
template <class Sink>
class ChipLogPlayer {
public:
    ChipLogPlayer(Sink& sink, std::vector<LogChip> chips, double ticksPerMs, double interruptMs)
        : sink_(sink), chips_(std::move(chips)), ticksPerMs_(ticksPerMs), interrupt_(interruptMs),
          nextInterrupt_(interruptMs) {}

    // Plays the steps; returns the offset of each step's first write.
    std::vector<uint32_t> Play(const Music& music) {
        std::vector<uint32_t> offsets;
        for (const MusicStep& step : music) {
            AdvanceTo(now_);
            offsets.push_back(sink_.Here());
            for (const ChipWrite& w : step.writes) sink_.Write(w.chip, w.port, w.reg, w.data);
            now_ += step.ms;
        }
        return offsets;
    }
    void Silence(double ms) { now_ += ms; }
    void Finish() { AdvanceTo(now_); }

private:
    uint64_t TickAt(double ms) const { return uint64_t(std::floor(ms * ticksPerMs_ + 0.37)); }
    void WaitUntil(uint64_t tick) {
        if (tick <= ticks_) return;
        sink_.Wait(tick - ticks_);
        ticks_ = tick;
    }
    void AdvanceTo(double ms) {
        while (interrupt_ > 0 && nextInterrupt_ <= ms) {
            WaitUntil(TickAt(nextInterrupt_));
            for (const ChipWrite& w : TimerWrites(chips_, interrupts_++)) sink_.Write(w.chip, w.port, w.reg, w.data);
            nextInterrupt_ += interrupt_;
        }
        WaitUntil(TickAt(ms));
    }

    Sink& sink_;
    std::vector<LogChip> chips_;
    double ticksPerMs_;
    double interrupt_;
    double nextInterrupt_;
    double now_ = 0;
    uint64_t ticks_ = 0;
    uint32_t interrupts_ = 0;
};

inline uint32_t S98DeviceType(LogChip chip) {
    switch (chip) {
        case LogChip::Opm: return 5;
        case LogChip::Opn2: return 3;
        case LogChip::Dcsg: return 16;
        case LogChip::Opll: return 6;
        case LogChip::Psg: return 15;
        case LogChip::Opl3: return 9;
    }
    return 0;
}

// A version 3 S98 with one device a chip and a trailing NONE entry, as
// multi-chip loggers write it; `numerator`/`denominator` seconds a tick.
class S98ChipSink {
public:
    S98ChipSink(const std::vector<LogChip>& chips, uint32_t numerator, uint32_t denominator)
        : builder_(S98Builder::Version3(DeviceTypes(chips))) {
        builder_.Timer(numerator, denominator);
    }
    void Write(size_t chip, uint8_t port, uint8_t reg, uint8_t data) {
        builder_.Write(uint8_t(chip * 2 + port), reg, data);
    }
    void Wait(uint64_t ticks) {
        while (ticks > 0) {
            const uint32_t now = uint32_t(std::min<uint64_t>(ticks, 1u << 30));
            if (now == 1) builder_.Tick();
            else builder_.Wait(now);
            ticks -= now;
        }
    }
    uint32_t Here() const { return builder_.Here(); }
    std::vector<uint8_t> Finish() { return builder_.End().Bytes(); }

private:
    static std::vector<uint32_t> DeviceTypes(const std::vector<LogChip>& chips) {
        std::vector<uint32_t> types;
        for (const LogChip chip : chips) types.push_back(S98DeviceType(chip));
        types.push_back(0);  // NONE
        return types;
    }

    S98Builder builder_;
};

// A VGM 1.71 with the chips' clocks set and 44 100 samples a second.
class VgmChipSink {
public:
    explicit VgmChipSink(const std::vector<LogChip>& chips) : chips_(chips) {
        bytes_.assign(0x100, 0);
        bytes_[0] = 'V', bytes_[1] = 'g', bytes_[2] = 'm', bytes_[3] = ' ';
        PutU32(bytes_, 0x08, 0x171);
        PutU32(bytes_, 0x34, 0x100 - 0x34);
        for (const LogChip chip : chips) {
            const size_t clock = chip == LogChip::Opm ? 0x30 : chip == LogChip::Opn2 ? 0x2C : chip == LogChip::Dcsg ? 0x0C
                               : chip == LogChip::Opll ? 0x10 : chip == LogChip::Psg ? 0x74 : 0x5C;
            PutU32(bytes_, clock, 3579545);
        }
    }
    void Write(size_t chip, uint8_t port, uint8_t reg, uint8_t data) {
        switch (chips_[chip]) {
            case LogChip::Dcsg: bytes_.insert(bytes_.end(), {0x50, data}); return;
            case LogChip::Opm: bytes_.insert(bytes_.end(), {0x54, reg, data}); return;
            case LogChip::Opn2: bytes_.insert(bytes_.end(), {uint8_t(0x52 + port), reg, data}); return;
            case LogChip::Opll: bytes_.insert(bytes_.end(), {0x51, reg, data}); return;
            case LogChip::Psg: bytes_.insert(bytes_.end(), {0xA0, reg, data}); return;
            case LogChip::Opl3: bytes_.insert(bytes_.end(), {uint8_t(0x5E + port), reg, data}); return;
        }
    }
    void Wait(uint64_t samples) {
        while (samples > 0) {
            const uint32_t now = uint32_t(std::min<uint64_t>(samples, 65535));
            if (now <= 16) bytes_.push_back(uint8_t(0x70 + now - 1));
            else if (now == 735) bytes_.push_back(0x62);
            else bytes_.insert(bytes_.end(), {0x61, uint8_t(now), uint8_t(now >> 8)});
            samples -= now;
        }
    }
    uint32_t Here() const { return uint32_t(bytes_.size()); }
    // The end command, then a GD3 tag when asked.
    std::vector<uint8_t> Finish(bool tagged = true) {
        bytes_.push_back(0x66);
        if (tagged) {
            PutU32(bytes_, 0x14, uint32_t(bytes_.size() - 0x14));
            const std::u16string title = u"loop";
            const size_t at = bytes_.size();
            bytes_.insert(bytes_.end(), {'G', 'd', '3', ' '});
            PutU32(bytes_, at + 4, 0x100);
            PutU32(bytes_, at + 8, uint32_t(title.size() * 2 + 2) * 11);
            for (int field = 0; field < 11; ++field) {
                for (const char16_t c : title) bytes_.insert(bytes_.end(), {uint8_t(c), uint8_t(c >> 8)});
                bytes_.insert(bytes_.end(), {0, 0});
            }
        }
        PutU32(bytes_, 0x04, uint32_t(bytes_.size() - 4));
        return bytes_;
    }

private:
    std::vector<LogChip> chips_;
    std::vector<uint8_t> bytes_;
};

}  // namespace vemto::testing
