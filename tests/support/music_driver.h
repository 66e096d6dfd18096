#pragma once
// Logs as an MSX sound driver plays them: a score of notes on three OPLL
// channels and two PSG channels, turned into register writes on a 60 Hz tick,
// with the habits real drivers have (a vibrato whose phase runs on across the
// loop, an instrument written only when it changed, writes to silent channels,
// channels walked in another order each tick, a channel silenced by the PSG
// mixer), and the ways recordings end (cut off, faded out, followed by other
// music or silence). A recorder stamps the writes as a logger would: VGM
// samples, S98 ticks of 1 or 10 ms, or an emulated CPU's clock that jitters.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "engine/formats/s98.h"
#include "tests/support/s98_builder.h"

namespace vemto::testing {

inline constexpr double kDriverTick = 1000.0 / 60;  // ms

// A note of a score, in driver ticks; channels 0-2 are OPLL melody channels,
// 3 and 4 the PSG's A and B.
struct ScoreNote {
    int start;
    int length;
    int channel;
    int semitone;    // 0 = the lowest C the driver plays
    int instrument;  // OPLL: 1-15; PSG: unused
    int volume;      // 0 loudest … 12
};
struct Score {
    int ticks = 0;
    std::vector<ScoreNote> notes;  // by start
};

inline constexpr int kOpllChannels = 3;
inline constexpr int kChannels = 5;

// A melody on every channel, drawn from `seed`: notes of 4 to 24 ticks with
// rests between them; every channel starts a note on the first tick, so that
// the score's start is heard.
inline Score RandomScore(uint32_t seed, int ticks) {
    std::mt19937 random(seed);
    Score score{ticks, {}};
    for (int channel = 0; channel < kChannels; ++channel) {
        for (int t = 0; t < ticks;) {
            const int length = 4 + int(random() % 21);
            const int end = std::min(ticks, t + length);
            score.notes.push_back({t, end - t, channel, 12 + int(random() % 36), 1 + int(random() % 15),
                                   int(random() % 6)});
            t = end + int(random() % 3) * 4;
        }
    }
    std::stable_sort(score.notes.begin(), score.notes.end(),
                     [](const ScoreNote& a, const ScoreNote& b) { return a.start < b.start; });
    return score;
}

enum class Habit {
    Wobble,          // a vibrato on every sounding note, its phase never reset
    InstrumentOnce,  // the instrument register written only when it changes
    SilentWrites,    // once the song has ended, vibrato written into silent channels
    KeyedOffWrites,  // pitches written into keyed-off channels during rests
    Reorder,         // the channels walked in another order each tick
    MixerSilenced,   // PSG C off in the mixer, its period written every tick
};

// One register write: device 0 is the OPLL, 1 the PSG.
struct DriverRegisterWrite {
    double ms;
    uint8_t device;
    uint8_t reg;
    uint8_t data;
};

class MusicDriver {
public:
    explicit MusicDriver(std::set<Habit> habits = {}, uint32_t seed = 1) : habits_(std::move(habits)), random_(seed) {
        Write(1, 7, Has(Habit::MixerSilenced) ? 0x3C : 0x38);  // PSG tones A-C on (C off when silenced), noise off
    }

    bool Has(Habit habit) const { return habits_.count(habit) != 0; }
    double Now() const { return now_; }

    // Plays the ticks [from, to) of a score: `tempo` stretches each tick,
    // `transpose` raises every note by semitones.
    void Play(const Score& score, int from = 0, int to = -1, double tempo = 1.0, int transpose = 0) {
        if (to < 0) to = score.ticks;
        for (int t = from; t < to; ++t) {
            DriverTick(score, t, transpose);
            now_ += kDriverTick * tempo;
        }
    }

    // Plays the score on from tick `from` for `ms`, every volume a step softer
    // each `ms` / 12, then keys every channel off.
    void FadeOut(const Score& score, double ms, int from = 0) {
        const double end = now_ + ms;
        for (int t = from; now_ < end; ++t) {
            const int fade = std::min(12, int((ms - (end - now_)) * 12 / ms));
            if (fade != fade_) {
                fade_ = fade;
                for (int c = 0; c < kChannels; ++c) {
                    if (channels_[c].keyed) WriteVolume(c);
                }
            }
            DriverTick(score, t % score.ticks, 0);
            now_ += kDriverTick;
        }
        KeyOffAll();
        fade_ = 0;
    }

    void KeyOffAll() {
        for (int c = 0; c < kChannels; ++c) KeyOff(c);
    }

    // Nothing sounds for `ms`; with SilentWrites the driver still writes its vibrato.
    void Idle(double ms) {
        const double end = now_ + ms;
        while (now_ < end) {
            if (Has(Habit::SilentWrites)) {
                for (int c = 0; c < kChannels; ++c) WritePitch(c, channels_[c].semitone, Vibrato());
            }
            ++phase_;
            now_ += kDriverTick;
        }
    }

    const std::vector<DriverRegisterWrite>& Writes() const { return writes_; }

private:
    struct Channel {
        bool keyed = false;
        int semitone = 24;
        int instrument = -1;  // as last written
        int written = -1;     // the volume as last written
        int volume = 0;
        int endsAt = -1;      // the tick of the score at which the note ends
    };

    void DriverTick(const Score& score, int t, int transpose) {
        cpu_ = now_;
        std::array<int, kChannels> order{0, 1, 2, 3, 4};
        if (Has(Habit::Reorder)) std::shuffle(order.begin(), order.end(), random_);
        for (const int c : order) {
            if (channels_[c].keyed && channels_[c].endsAt == t) KeyOff(c);
            const auto first = std::lower_bound(score.notes.begin(), score.notes.end(), t,
                                                [](const ScoreNote& n, int tick) { return n.start < tick; });
            for (auto note = first; note != score.notes.end() && note->start == t; ++note) {
                if (note->channel == c) NoteOn(*note, transpose);
            }
            if (channels_[c].keyed && Has(Habit::Wobble)) WritePitch(c, channels_[c].semitone, Vibrato());
            if (!channels_[c].keyed && Has(Habit::KeyedOffWrites)) WritePitch(c, int(random_() % 48), 0);
        }
        if (Has(Habit::MixerSilenced)) {
            const uint32_t period = 50 + random_() % 900;
            Write(1, 4, uint8_t(period));
            Write(1, 5, uint8_t(period >> 8));
            Write(1, 10, 15);
        }
        ++phase_;
    }

    int Vibrato() const {
        static constexpr int kShape[8] = {0, 1, 2, 1, 0, -1, -2, -1};
        return kShape[phase_ % 8];
    }

    void NoteOn(const ScoreNote& note, int transpose) {
        Channel& ch = channels_[note.channel];
        if (ch.keyed) KeyOff(note.channel);
        ch.semitone = note.semitone + transpose;
        ch.volume = note.volume;
        ch.endsAt = note.start + note.length;
        if (note.channel < kOpllChannels) {
            const int c = note.channel;
            if (!Has(Habit::InstrumentOnce) || ch.instrument != note.instrument || ch.written != note.volume) {
                ch.instrument = note.instrument;
                ch.written = note.volume;
                WriteVolume(c);
            }
            WritePitch(c, ch.semitone, 0, true);
        } else {
            WritePitch(note.channel, ch.semitone, 0);
            WriteVolume(note.channel);
        }
        ch.keyed = true;
    }

    void KeyOff(int c) {
        Channel& ch = channels_[c];
        if (!ch.keyed) return;
        ch.keyed = false;
        if (c < kOpllChannels) {
            const auto [fnumber, block] = OpllFrequency(ch.semitone, 0);
            Write(0, uint8_t(0x20 + c), uint8_t(block << 1 | fnumber >> 8));
        } else {
            Write(1, uint8_t(8 + c - kOpllChannels), 0);
        }
    }

    void WriteVolume(int c) {
        const Channel& ch = channels_[c];
        const int volume = std::min(15, ch.volume + fade_);
        if (c < kOpllChannels) {
            Write(0, uint8_t(0x30 + c), uint8_t(std::max(ch.instrument, 1) << 4 | volume));
        } else {
            Write(1, uint8_t(8 + c - kOpllChannels), uint8_t(15 - volume));
        }
    }

    static std::pair<int, int> OpllFrequency(int semitone, int offset) {
        static constexpr int kFNumbers[12] = {172, 181, 192, 204, 216, 229, 242, 257, 272, 288, 306, 324};
        return {kFNumbers[((semitone % 12) + 12) % 12] + offset, std::clamp(semitone / 12 + 2, 0, 7)};
    }

    void WritePitch(int c, int semitone, int offset, bool keyOn = false) {
        if (c < kOpllChannels) {
            const auto [fnumber, block] = OpllFrequency(semitone, offset);
            Write(0, uint8_t(0x10 + c), uint8_t(fnumber));
            const bool keyed = keyOn || channels_[c].keyed;
            Write(0, uint8_t(0x20 + c), uint8_t((keyed ? 0x10 : 0) | block << 1 | fnumber >> 8));
            return;
        }
        // PSG: a tone period of the MSX's 1.79 MHz clock.
        const double hertz = 65.4 * std::pow(2.0, semitone / 12.0);
        const int period = int(std::lround(1789773.0 / 16 / hertz)) + offset;
        const int p = c - kOpllChannels;
        Write(1, uint8_t(2 * p), uint8_t(period));
        Write(1, uint8_t(2 * p + 1), uint8_t(period >> 8));
    }

    void Write(uint8_t device, uint8_t reg, uint8_t data) {
        cpu_ = std::max(cpu_, now_) + 0.04;  // a few dozen cycles between two writes
        writes_.push_back({cpu_, device, reg, data});
    }

    std::set<Habit> habits_;
    std::mt19937 random_;
    std::array<Channel, kChannels> channels_{};
    std::vector<DriverRegisterWrite> writes_;
    double now_ = 0;
    double cpu_ = 0;
    int phase_ = 0;
    int fade_ = 0;
};

enum class LogClock {
    VgmSamples,   // 1/44100 s, exact
    S98Ms,        // 1 ms ticks
    S98TenMs,     // 10 ms ticks
    CpuJitter,    // 1 ms ticks, each write up to 0.75 ms either side of its place
    LoggerPhase,  // 1 ms ticks whose edges fall 0.6 ms into the driver's tick; a tick's writes spread over 1-2 ms
};

// How much farther apart a logger stamps two writes of one driver tick than the driver wrote them.
inline double WriteSpread(LogClock clock) { return clock == LogClock::LoggerPhase ? 2.5 : 1.0; }

// The log of the writes, ending at `endMs`: an S98 of an OPLL and a PSG, or a
// VGM of the same.
inline std::vector<uint8_t> RecordLog(const std::vector<DriverRegisterWrite>& writes, double endMs, LogClock clock,
                                      uint32_t seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-0.75, 0.75);
    if (clock == LogClock::VgmSamples) {
        std::vector<uint8_t> vgm(0x100, 0);
        vgm[0] = 'V', vgm[1] = 'g', vgm[2] = 'm', vgm[3] = ' ';
        PutU32(vgm, 0x08, 0x171);
        PutU32(vgm, 0x10, 3579545);     // YM2413 clock
        PutU32(vgm, 0x34, 0x100 - 0x34);
        PutU32(vgm, 0x74, 1789773);     // AY-3-8910 clock
        uint64_t samples = 0;
        const auto waitUntil = [&](double ms) {
            const auto target = uint64_t(std::llround(ms * 44.1));
            while (samples < target) {
                const uint64_t wait = std::min<uint64_t>(target - samples, 65535);
                vgm.insert(vgm.end(), {0x61, uint8_t(wait), uint8_t(wait >> 8)});
                samples += wait;
            }
        };
        for (const DriverRegisterWrite& w : writes) {
            waitUntil(w.ms);
            vgm.insert(vgm.end(), {uint8_t(w.device == 0 ? 0x51 : 0xA0), w.reg, w.data});
        }
        waitUntil(endMs);
        vgm.push_back(0x66);
        PutU32(vgm, 0x04, uint32_t(vgm.size() - 4));
        PutU32(vgm, 0x18, uint32_t(samples));
        return vgm;
    }
    const double tickMs = clock == LogClock::S98TenMs ? 10.0 : 1.0;
    S98Builder song = S98Builder::Version3({uint32_t(S98DeviceType::Opll), uint32_t(S98DeviceType::Psg)});
    song.Timer(uint32_t(tickMs), 1000);
    uint32_t ticks = 0;
    double last = 0;
    double burst = -1;  // LoggerPhase: the driver's time of the first write of the tick being written
    double previous = 0;
    const auto waitUntil = [&](double ms) {
        const auto tick = uint32_t(std::max(0.0, std::floor(ms / tickMs)));
        if (tick <= ticks) return;
        if (tick - ticks == 1) song.Tick();
        else song.Wait(tick - ticks);
        ticks = tick;
    };
    for (const DriverRegisterWrite& w : writes) {
        double at = w.ms;
        if (clock == LogClock::CpuJitter) at = std::max(last, at + jitter(random));
        if (clock == LogClock::LoggerPhase) {
            // Writes a millisecond or more apart belong to another driver tick.
            if (burst < 0 || w.ms - previous > 1.0) burst = w.ms;
            previous = w.ms;
            at = burst + 0.6 + (w.ms - burst) * WriteSpread(clock);
        }
        last = at;
        waitUntil(at);
        song.Write(uint8_t(w.device * 2), w.reg, w.data);
    }
    waitUntil(endMs);
    song.End();
    return song.Bytes();
}

}  // namespace vemto::testing
