#pragma once
// Logs as emulator loggers write them: a sound driver on an emulated CPU wakes
// on its tick (a 60 Hz interrupt), walks its channels and writes their
// registers, and the logger stamps each write with the CPU's clock. The
// driver's code path differs by a few hundred cycles from pass to pass, so each
// write lands up to `jitterMs` either side of where it landed one pass before,
// while the driver's ticks stay where they are.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/s98_builder.h"

namespace vemto::testing {

struct DriverWrite {
    uint8_t port, reg, data;  // the S98 command byte (device × 2 + port), register, data
};
using DriverTick = std::vector<DriverWrite>;  // the writes of one driver tick
using DriverMusic = std::vector<DriverTick>;

inline constexpr double kDriverTickMs = 1000.0 / 60;

// A PSG tune of `ticks` driver ticks on device `device`: new notes now and then
// (tone period, then a software envelope that writes the level every tick
// until the note has died away).
inline DriverMusic PsgTune(uint32_t seed, int ticks, uint8_t device = 0) {
    std::mt19937 random(seed);
    DriverMusic music(static_cast<size_t>(ticks));
    std::array<int, 3> level{};
    for (DriverTick& tick : music) {
        for (uint8_t ch = 0; ch < 3; ++ch) {
            if (random() % 7 == 0) {
                const uint32_t period = 60 + random() % 900;
                tick.push_back({uint8_t(device * 2), uint8_t(2 * ch), uint8_t(period)});
                tick.push_back({uint8_t(device * 2), uint8_t(2 * ch + 1), uint8_t(period >> 8)});
                level[ch] = 15;
            }
            if (level[ch] > 0) tick.push_back({uint8_t(device * 2), uint8_t(8 + ch), uint8_t(--level[ch])});
        }
    }
    return music;
}

// An OPLL tune on device `device`: melodies on three channels (F-number,
// key-on with block, instrument and volume).
inline DriverMusic OpllTune(uint32_t seed, int ticks, uint8_t device = 0) {
    std::mt19937 random(seed);
    DriverMusic music(static_cast<size_t>(ticks));
    for (DriverTick& tick : music) {
        for (uint8_t ch = 0; ch < 3; ++ch) {
            if (random() % 9 != 0) continue;
            const uint8_t command = uint8_t(device * 2);
            tick.push_back({command, uint8_t(0x20 + ch), 0});  // key off
            tick.push_back({command, uint8_t(0x10 + ch), uint8_t(random())});
            tick.push_back({command, uint8_t(0x30 + ch), uint8_t(0x10 * (1 + random() % 8) | (random() % 4))});
            tick.push_back({command, uint8_t(0x20 + ch), uint8_t(0x10 | (random() % 8) << 1)});
        }
    }
    return music;
}

// The same ticks side by side: each tick holds the writes of both.
inline DriverMusic Together(const DriverMusic& a, const DriverMusic& b) {
    DriverMusic music(std::max(a.size(), b.size()));
    for (size_t t = 0; t < music.size(); ++t) {
        if (t < a.size()) music[t].insert(music[t].end(), a[t].begin(), a[t].end());
        if (t < b.size()) music[t].insert(music[t].end(), b[t].begin(), b[t].end());
    }
    return music;
}

// The ticks [from, to) of a tune.
inline DriverMusic Ticks(const DriverMusic& music, size_t from, size_t to) {
    return DriverMusic(music.begin() + std::ptrdiff_t(from), music.begin() + std::ptrdiff_t(to));
}

class DriverLogger {
public:
    // A version 3 S98 of the devices, its ticks 1/`ticksPerSecond` s.
    DriverLogger(const std::vector<uint32_t>& devices, uint32_t seed, double jitterMs = 0.75,
                 uint32_t ticksPerSecond = 1000)
        : song_(S98Builder::Version3(devices)), random_(seed), jitter_(-jitterMs, jitterMs),
          ticksPerMs_(ticksPerSecond / 1000.0) {
        song_.Timer(1, ticksPerSecond);
    }

    // Plays the driver ticks, `tempo` times as long each (1: the driver's own
    // tempo); returns the time in ms at which each driver tick began.
    std::vector<double> Play(const DriverMusic& music, double tempo = 1.0) {
        std::vector<double> starts;
        for (const DriverTick& tick : music) {
            starts.push_back(now_);
            PlayTick(tick, {});
            now_ += kDriverTickMs * tempo;
        }
        return starts;
    }

    // Plays on for `ms` with every level write to the registers of `levels` a
    // step softer every fourth driver tick (a fade-out: the notes go on).
    void FadeOut(const DriverMusic& music, double ms, const std::vector<DriverWrite>& levels) {
        const double end = now_ + ms;
        for (size_t t = 0; now_ < end; ++t) {
            const uint8_t down = uint8_t(std::min<size_t>(t / 4, 15));
            DriverTick tick = music[t % music.size()];
            for (DriverWrite& w : tick) {
                for (const DriverWrite& level : levels) {
                    if (w.port == level.port && w.reg == level.reg) w = Softer(w, down);
                }
            }
            PlayTick(tick, {});
            now_ += kDriverTickMs;
        }
    }

    void Silence(double ms) { now_ += ms; }

    // A level write `down` steps softer: a PSG level (registers 8-10) lower, an
    // OPLL volume (0x30-0x38, the low nibble an attenuation) higher, the
    // instrument in the high nibble kept.
    static DriverWrite Softer(DriverWrite w, int down) {
        const int level = w.data & 0x0F;
        const int softer = w.reg >= 0x30 ? std::min(15, level + down) : std::max(0, level - down);
        w.data = uint8_t((w.data & 0xF0) | softer);
        return w;
    }

    std::vector<uint8_t> Finish() {
        WaitUntil(now_);
        song_.End();
        return song_.Bytes();
    }

private:
    void PlayTick(const DriverTick& tick, const std::vector<DriverWrite>& extra) {
        double cpu = now_;
        const auto write = [&](const DriverWrite& w) {
            cpu += 0.04;  // a few dozen cycles between two writes
            stamp_ = std::max(stamp_, cpu + jitter_(random_));
            WaitUntil(stamp_);
            song_.Write(w.port, w.reg, w.data);
        };
        for (const DriverWrite& w : tick) write(w);
        for (const DriverWrite& w : extra) write(w);
    }

    void WaitUntil(double ms) {
        const auto tick = uint32_t(std::max(0.0, std::floor(ms * ticksPerMs_)));
        if (tick <= ticks_) return;
        const uint32_t wait = tick - ticks_;
        if (wait == 1) song_.Tick();
        else song_.Wait(wait);
        ticks_ = tick;
    }

    S98Builder song_;
    std::mt19937 random_;
    std::uniform_real_distribution<double> jitter_;
    double ticksPerMs_;
    double now_ = 0;    // where the driver's clock stands
    double stamp_ = 0;  // the last write's stamp: the logger never goes back
    uint32_t ticks_ = 0;
};

}  // namespace vemto::testing
