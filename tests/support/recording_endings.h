#pragma once
// The ways recordings end, the clocks loggers stamp them with, the shapes songs
// have and the habits of sound drivers, as the tests cross them and as
// tools/make_test_logs writes them for comparing two builds: one list for both.

#include <cstdint>
#include <set>
#include <vector>

#include "engine/automatic/loop_finder.h"
#include "tests/support/music_driver.h"

namespace vemto::testing {

inline const char* Name(LogClock clock) {
    switch (clock) {
        case LogClock::VgmSamples: return "VGM samples";
        case LogClock::S98Ms: return "S98 1 ms ticks";
        case LogClock::S98TenMs: return "S98 10 ms ticks";
        case LogClock::CpuJitter: return "CPU-timed, 1.5 ms jitter";
    }
    return "";
}

enum class Body { ShortFigure, LongSong, OtherTempo };

struct BodyShape {
    const char* name;
    int ticks;       // driver ticks of one body
    double tempo;    // of the second pass
};

inline BodyShape ShapeOf(Body body) {
    switch (body) {
        case Body::ShortFigure: return {"a 3.3 s figure", 200, 1.0};
        case Body::LongSong: return {"a 40 s song", 2400, 1.0};
        case Body::OtherTempo: return {"a second pass 2 % slower", 600, 1.02};
    }
    return {"", 0, 1.0};
}

// How the recording goes on after the intro and the first pass, and what a
// careful ripper answers: a loop from the first pass, or no loop and why.
struct Ending {
    const char* what;
    bool loops;
    NoLoopReason reason;  // when it does not
    bool writesOn;        // the driver writes its vibrato into silent channels once the song is over
    void (*play)(MusicDriver& driver, const Score& body, const Score& other, double tempo);
};

// The second pass at the shape's tempo; a body at another tempo never repeats.
inline void SecondPass(MusicDriver& d, const Score& body, double tempo, int to = -1) { d.Play(body, 0, to, tempo); }
inline int Share(const Score& body, double share) { return int(body.ticks * share); }

inline const Ending kEndings[] = {
    {"cut off in its third pass", true, {}, false, [](MusicDriver& d, const Score& b, const Score&, double t) {
         SecondPass(d, b, t);
         d.Play(b, 0, Share(b, 0.6));
     }},
    {"a fade that falls silent", true, {}, false, [](MusicDriver& d, const Score& b, const Score&, double t) {
         SecondPass(d, b, t);
         d.Play(b, 0, Share(b, 0.2));
         d.FadeOut(b, 4000, Share(b, 0.2));
         d.Idle(6000);
     }},
    {"a fade, then the driver writes on into silence", true, {}, true, [](MusicDriver& d, const Score& b, const Score&, double t) {
         SecondPass(d, b, t);
         d.Play(b, 0, Share(b, 0.2));
         d.FadeOut(b, 4000, Share(b, 0.2));
         d.Idle(6000);
     }},
    {"two passes, then 12 s of other music", true, {}, false, [](MusicDriver& d, const Score& b, const Score& o, double t) {
         SecondPass(d, b, t);
         d.Play(o, 0, 720);
     }},
    {"two passes, other music, then silence: the song ended", false, NoLoopReason::EndsInSilence, false,
     [](MusicDriver& d, const Score& b, const Score& o, double t) {
         SecondPass(d, b, t);
         d.Play(o, 0, 480);
         d.KeyOffAll();
         d.Idle(6000);
     }},
    {"two passes and part of the third, then stopped and silent", true, {}, false,
     [](MusicDriver& d, const Score& b, const Score&, double t) {
         SecondPass(d, b, t);
         d.Play(b, 0, Share(b, 0.3));
         d.KeyOffAll();
         d.Idle(6000);
     }},
    {"85 % of a second pass, the log ends", true, {}, false, [](MusicDriver& d, const Score& b, const Score&, double t) {
         SecondPass(d, b, t, Share(b, 0.85));
     }},
    {"60 % of a second pass, then a fade", true, {}, false, [](MusicDriver& d, const Score& b, const Score&, double t) {
         SecondPass(d, b, t, Share(b, 0.6));
         d.FadeOut(b, b.ticks * kDriverTick * 0.3, Share(b, 0.6));
         d.Idle(6000);
     }},
    {"half a second pass, then other music", false, NoLoopReason::Breaks, false,
     [](MusicDriver& d, const Score& b, const Score& o, double t) {
         SecondPass(d, b, t, Share(b, 0.5));
         d.Play(o, 0, 600);
     }},
    {"played once, then the driver writes into silence", false, NoLoopReason::EndsInSilence, true,
     [](MusicDriver& d, const Score&, const Score&, double) {
         d.KeyOffAll();
         d.Idle(10000);
     }},
    {"exactly two passes, then silence", false, NoLoopReason::EndsInSilence, false,
     [](MusicDriver& d, const Score& b, const Score&, double t) {
         SecondPass(d, b, t);
         d.KeyOffAll();
         d.Idle(6000);
     }},
};

struct Recording {
    std::vector<uint8_t> log;
    double loopMs;  // where the first pass begins
    double bodyMs;
};

// `habits` the driver has besides those the ending asks for.
inline Recording Record(const Ending& ending, Body body, LogClock clock, std::set<Habit> habits = {}) {
    const BodyShape shape = ShapeOf(body);
    const Score intro = RandomScore(11, 300);
    const Score song = RandomScore(12, shape.ticks);
    const Score other = RandomScore(13, 900);
    if (ending.writesOn) habits.insert(Habit::SilentWrites);
    MusicDriver driver(habits, 5);
    driver.Play(intro);
    const double loopMs = driver.Now();
    driver.Play(song);
    ending.play(driver, song, other, shape.tempo);
    return {RecordLog(driver.Writes(), driver.Now(), clock), loopMs, shape.ticks * kDriverTick};
}

inline constexpr LogClock kClocks[] = {LogClock::VgmSamples, LogClock::S98Ms, LogClock::S98TenMs, LogClock::CpuJitter};
inline constexpr Body kBodies[] = {Body::ShortFigure, Body::LongSong, Body::OtherTempo};

// Drivers that write what nobody hears: a song of 15 s played twice and a
// half, each with one habit (or all), with or without an intro; each loops
// where the notes start repeating.
struct HabitCase {
    const char* what;
    std::set<Habit> habits;
    bool intro;
};

inline const HabitCase kHabitCases[] = {
    {"a vibrato whose phase is not reset at the loop, looping from the start", {Habit::Wobble}, false},
    {"an instrument written only when it changes", {Habit::InstrumentOnce}, true},
    {"pitches written into keyed-off channels", {Habit::KeyedOffWrites}, true},
    {"the channels walked in another order each tick", {Habit::Reorder}, true},
    {"a PSG channel silenced in the mixer, written every tick", {Habit::MixerSilenced}, true},
    {"all of them at once",
     {Habit::Wobble, Habit::InstrumentOnce, Habit::KeyedOffWrites, Habit::Reorder, Habit::MixerSilenced}, true},
};

inline Recording RecordHabits(const HabitCase& c, LogClock clock) {
    const Score intro = RandomScore(21, 300);
    const Score song = RandomScore(22, 900);
    MusicDriver driver(c.habits, 9);
    if (c.intro) driver.Play(intro);
    const double loopMs = driver.Now();
    driver.Play(song);
    driver.Play(song);
    driver.Play(song, 0, 450);
    return {RecordLog(driver.Writes(), driver.Now(), clock), loopMs, song.ticks * kDriverTick};
}

}  // namespace vemto::testing
