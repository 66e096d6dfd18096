#pragma once
// Builds logs with a known loop, as a logger records them: sections of music
// played on a clock of 1 ms ticks (or longer ones) with a phase (so that waits jitter by a tick),
// optional timer-register writes on every interrupt of a clock of their own, a
// fade-out, silence. Each section played tells the file offsets of its steps,
// from which the tests take the expected loop.

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/s98_builder.h"

namespace vemto::testing {

struct Step {
    std::vector<std::array<uint8_t, 3>> writes;  // port, register, data; at least one
    double ms;                                   // how long the step lasts
};
using Section = std::vector<Step>;

// `steps` steps of music-like writes drawn from `seed`: FM notes keyed on and
// off with their volume, and the three SSG tones, written on every step.
inline Section MusicSection(uint32_t seed, int steps, double stepMs = 120.37) {
    static constexpr uint16_t kFNumbers[12] = {618, 655, 694, 735, 779, 825, 874, 926, 981, 1040, 1102, 1167};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> note(0, 11), octave(2, 5), chance(0, 99), period(200, 900);
    Section section;
    for (int s = 0; s < steps; ++s) {
        Step step{{}, stepMs};
        for (int ch = 0; ch < 6; ++ch) {
            if (chance(random) >= 30) continue;
            const uint8_t port = ch < 3 ? 0 : 1;
            const uint8_t slot = uint8_t(ch % 3);
            const uint16_t f = kFNumbers[note(random)];
            step.writes.push_back({0, 0x28, uint8_t(slot | (port << 2))});
            step.writes.push_back({port, uint8_t(0x40 + slot), uint8_t(chance(random) & 0x1F)});
            step.writes.push_back({port, uint8_t(0xA4 + slot), uint8_t((octave(random) << 3) | (f >> 8))});
            step.writes.push_back({port, uint8_t(0xA0 + slot), uint8_t(f & 0xFF)});
            step.writes.push_back({0, 0x28, uint8_t(0xF0 | slot | (port << 2))});
        }
        for (uint8_t ch = 0; ch < 3; ++ch) {
            const int value = period(random);
            step.writes.push_back({0, uint8_t(2 * ch), uint8_t(value & 0xFF)});
            step.writes.push_back({0, uint8_t(2 * ch + 1), uint8_t(value >> 8)});
        }
        section.push_back(step);
    }
    return section;
}

// The steps [from, to) of a section.
inline Section Steps(const Section& section, size_t from, size_t to) {
    return Section(section.begin() + std::ptrdiff_t(from), section.begin() + std::ptrdiff_t(to));
}

inline Section Joined(Section a, const Section& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LoopLog {
public:
    // phaseMs: where the logger's tick clock stands against the music's time;
    // interruptMs: the period of the timer writes (0: none); tickMs: the length of a tick;
    // devices: a version 3 file's device types (an OPNA).
    explicit LoopLog(char version = '1', double phaseMs = 0.37, double interruptMs = 0, uint32_t tickMs = 1,
                     const std::vector<uint32_t>& devices = {4})
        : song_(version == '3' ? S98Builder::Version3(devices) : S98Builder::Version1()),
          phase_(phaseMs), interrupt_(interruptMs), nextInterrupt_(interruptMs), tickMs_(tickMs) {
        song_.Timer(tickMs, 1000);
    }

    // Plays the steps (a tempo of 2 takes twice as long); returns the file
    // offset of each step's first write.
    std::vector<uint32_t> Play(const Section& section, double tempo = 1.0) {
        std::vector<uint32_t> offsets;
        for (const Step& step : section) {
            AdvanceTo(now_);
            offsets.push_back(song_.Here());
            for (const auto& w : step.writes) song_.Write(w[0], w[1], w[2]);
            now_ += step.ms * tempo;
        }
        return offsets;
    }

    // Plays the steps for `ms` with an attenuation rising on every step: the
    // volume writes make this no longer the same music.
    void FadeOut(const Section& section, double ms) {
        const double end = now_ + ms;
        for (size_t s = 0; now_ < end; ++s) {
            const Step& step = section[s % section.size()];
            AdvanceTo(now_);
            for (const auto& w : step.writes) song_.Write(w[0], w[1], w[2]);
            for (uint8_t slot = 0; slot < 3; ++slot) song_.Write(0, uint8_t(0x4C + slot), uint8_t(std::min<size_t>(s, 127)));
            now_ += step.ms;
        }
    }

    // Time passes with no sound-shaping write (the timer writes go on). The
    // notes keyed on go on sounding: KeysOff() first makes it silent.
    void Silence(double ms) { now_ += ms; }

    // Keys every FM channel off, as a song's last notes end.
    void KeysOff() {
        AdvanceTo(now_);
        for (uint8_t ch = 0; ch < 6; ++ch) song_.Write(0, 0x28, uint8_t(ch % 3 | (ch / 3) << 2));
    }

    std::vector<uint8_t> Finish() {
        AdvanceTo(now_);
        song_.End();
        if (tagged_) song_.Tag("[S98]title=loop\n");
        return song_.Bytes();
    }

    LoopLog& Tagged() {
        tagged_ = true;
        return *this;
    }

private:
    uint32_t TickAt(double ms) const { return uint32_t(std::floor((ms + phase_) / tickMs_)); }

    void WaitUntil(uint32_t tick) {
        if (tick <= ticks_) return;
        const uint32_t wait = tick - ticks_;
        if (wait == 1) song_.Tick();
        else song_.Wait(wait);
        ticks_ = tick;
    }

    void AdvanceTo(double ms) {
        while (interrupt_ > 0 && nextInterrupt_ <= ms) {
            WaitUntil(TickAt(nextInterrupt_));
            song_.Write(0, 0x27, 0x2A).Write(0, 0x26, 0xC8);  // timer B reloaded, flags reset
            nextInterrupt_ += interrupt_;
        }
        WaitUntil(TickAt(ms));
    }

    S98Builder song_;
    double phase_;
    double interrupt_;
    double nextInterrupt_;
    double tickMs_;
    double now_ = 0;
    uint32_t ticks_ = 0;
    bool tagged_ = false;
};

// A short intro, then a 12-second body played twice: the automatic mode loops
// it from 0:02.287 to 0:14.324, where its passes repeat byte for byte. Its SSG
// tones are never given a level, so only its FM notes are heard, from 0:02.407
// on; the SSG writes 120 ms before repeat too, and the seam is where the bytes repeat.
inline std::vector<uint8_t> TwoPassSong() {
    LoopLog log;
    const Section body = MusicSection(2, 100);
    log.Play(MusicSection(1, 20));
    log.Play(body);
    log.Play(body);
    return log.Finish();
}

// A driver's song that loops from its very start: a body of kSetUpAgainSteps
// steps of kSetUpAgainStepMs, every FM channel keyed off at its end as at its
// start, played twice and then for 150 steps more. Its first pass writes the
// SSG tone periods of step kSetUpAgainStep twice (the SSG plays at no volume:
// nothing sounds otherwise), so that the bytes repeat only from there; with
// `otherSteps`, it writes other tone periods in that many steps before it.
// `introSteps` steps of other music (keyed off at their end) come first.
inline constexpr double kSetUpAgainStepMs = 120.0;  // whole ticks: the passes lie a body apart
inline constexpr size_t kSetUpAgainStep = 30;
inline constexpr size_t kSetUpAgainSteps = 200;

struct SetUpAgainSong {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> firstPass;  // the file offset of each step of the first pass
};

inline SetUpAgainSong DriverSongWithSetUpAgain(int introSteps = 0, size_t otherSteps = 0) {
    const auto keyingAllOff = [](Section section) {
        for (uint8_t ch = 0; ch < 6; ++ch) {
            section.back().writes.push_back({0, 0x28, uint8_t((ch % 3) | (ch / 3) << 2)});
        }
        return section;
    };
    const Section body = keyingAllOff(MusicSection(7, int(kSetUpAgainSteps), kSetUpAgainStepMs));
    Section firstPass = body;
    std::vector<std::array<uint8_t, 3>>& step = firstPass[kSetUpAgainStep].writes;
    const std::vector<std::array<uint8_t, 3>> periods(step.end() - 6, step.end());
    step.insert(step.end(), periods.begin(), periods.end());
    for (size_t s = kSetUpAgainStep - otherSteps; s < kSetUpAgainStep; ++s) {
        for (auto& write : firstPass[s].writes) {
            if (write[0] == 0 && write[1] < 6) write[2] ^= 0x04;  // a tone period
        }
    }
    LoopLog log;
    if (introSteps > 0) log.Play(keyingAllOff(MusicSection(8, introSteps, kSetUpAgainStepMs)));
    SetUpAgainSong song;
    song.firstPass = log.Play(firstPass);
    log.Play(body);
    log.Play(Steps(body, 0, 150));
    song.bytes = log.Finish();
    return song;
}

// A log of two songs for the split: two sections of different music, each
// played twice, three seconds of silence between them.
inline std::vector<uint8_t> TwoSongLog() {
    LoopLog log;
    const Section first = MusicSection(2, 100), second = MusicSection(3, 90);
    log.Play(first);
    log.Play(first);
    log.KeysOff();
    log.Silence(3000);
    log.Play(second);
    log.Play(second);
    log.KeysOff();
    return log.Finish();
}

}  // namespace vemto::testing
