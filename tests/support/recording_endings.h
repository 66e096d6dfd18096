#pragma once
// The ways recordings end, the clocks loggers stamp them with, the shapes songs
// have, the habits of sound drivers and the shapes real logs showed at their
// seams and ends, as the tests cross them and as
// tools/make_test_logs writes them for comparing two builds: one list for both.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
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
        case LogClock::LoggerPhase: return "1 ms ticks out of phase, a tick's writes over 1-2 ms";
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
    // A song played through some times is no loop of two or three of its passes.
    {"exactly three passes, then silence", false, NoLoopReason::EndsInSilence, false,
     [](MusicDriver& d, const Score& b, const Score&, double t) {
         SecondPass(d, b, t);
         d.Play(b);
         d.KeyOffAll();
         d.Idle(6000);
     }},
    {"exactly five passes, then silence", false, NoLoopReason::EndsInSilence, false,
     [](MusicDriver& d, const Score& b, const Score&, double t) {
         SecondPass(d, b, t);
         for (int pass = 2; pass < 5; ++pass) d.Play(b);
         d.KeyOffAll();
         d.Idle(6000);
     }},
};

struct Recording {
    std::vector<uint8_t> log;
    double loopMs;  // where the first pass begins
    double bodyMs;
    std::vector<DriverRegisterWrite> writes;  // as the driver wrote them: the log's writes, in order
    size_t firstPass = 0;                     // the index in `writes` of the first pass's first write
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
    const size_t firstPass = driver.Writes().size();
    driver.Play(song);
    ending.play(driver, song, other, shape.tempo);
    return {RecordLog(driver.Writes(), driver.Now(), clock), loopMs, shape.ticks * kDriverTick, driver.Writes(),
            firstPass};
}

inline constexpr LogClock kClocks[] = {LogClock::VgmSamples, LogClock::S98Ms, LogClock::S98TenMs, LogClock::CpuJitter,
                                      LogClock::LoggerPhase};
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
    const size_t firstPass = driver.Writes().size();
    driver.Play(song);
    driver.Play(song);
    driver.Play(song, 0, 450);
    return {RecordLog(driver.Writes(), driver.Now(), clock), loopMs, song.ticks * kDriverTick, driver.Writes(),
            firstPass};
}

// Shapes real logs showed at the seam of their passes and at their ends.

// The last note of `channel` ends `rest` ticks before the score's end (0: it
// is held into what follows), at `semitone` when one is given.
inline void EndLastNote(Score& score, int channel, int rest, std::optional<int> semitone = {}) {
    const int end = score.ticks - rest;
    std::erase_if(score.notes, [&](const ScoreNote& n) { return n.channel == channel && n.start > end - 4; });
    ScoreNote* last = nullptr;
    for (ScoreNote& n : score.notes) {
        if (n.channel == channel) last = &n;
    }
    last->length = end - last->start;
    if (semitone) last->semitone = *semitone;
}

inline void RestAll(Score& score, int rest) {
    for (int c = 0; c < kChannels; ++c) EndLastNote(score, c, rest);
}

inline int LastSemitone(const Score& score, int channel) {
    int semitone = 0;
    for (const ScoreNote& n : score.notes) {
        if (n.channel == channel) semitone = n.semitone;
    }
    return semitone;
}

// `channel` starts no note before `tick`: a note held into the score sounds on until then.
inline void DelayFirstNote(Score& score, int channel, int tick) {
    std::erase_if(score.notes, [&](const ScoreNote& n) { return n.channel == channel && n.start < tick; });
    score.notes.push_back({tick, 12, channel, 20, 5, 1});
    std::stable_sort(score.notes.begin(), score.notes.end(),
                     [](const ScoreNote& a, const ScoreNote& b) { return a.start < b.start; });
}

inline Score Concat(std::initializer_list<Score> parts) {
    Score whole;
    for (const Score& part : parts) {
        for (ScoreNote note : part.notes) {
            note.start += whole.ticks;
            whole.notes.push_back(note);
        }
        whole.ticks += part.ticks;
    }
    return whole;
}

// A 5 s intro and a 10 s body played twice and a half, the scores shaped at
// the seam by `shape`; the passes truly repeat from `loopTick` ticks into the body.
inline Recording RecordSeam(LogClock clock, void (*shape)(Score& intro, Score& body), int loopTick = 0) {
    Score intro = RandomScore(41, 300);
    Score body = RandomScore(42, 600);
    RestAll(intro, 6);
    RestAll(body, 6);
    shape(intro, body);
    MusicDriver driver({}, 3);
    driver.Play(intro);
    const double loopMs = driver.Now() + loopTick * kDriverTick;
    const size_t firstPass = driver.Writes().size();
    driver.Play(body);
    driver.Play(body);
    driver.Play(body, 0, 300);
    return {RecordLog(driver.Writes(), driver.Now(), clock), loopMs, body.ticks * kDriverTick, driver.Writes(),
            firstPass};
}

// An intro, then a body that plays a 1.5 s phrase twice within it.
inline Score BodyWithAPhraseTwice() {
    const Score phrase = RandomScore(45, 90);
    return Concat({RandomScore(46, 200), phrase, phrase, RandomScore(47, 300)});
}

struct PassCase {
    const char* what;
    bool loops;
    std::optional<NoLoopReason> reason;  // when it does not, if one reason is the right one
    bool toTheWrite;      // the loop starts on the first write from which the passes repeat byte for byte
    Recording (*record)(LogClock clock);
};

inline const PassCase kPassCases[] = {
    {"a seam inside a tick: the body holds OPLL 3's last note into the next pass, the intro rests", true, {}, true,
     [](LogClock clock) { return RecordSeam(clock, [](Score&, Score& body) { EndLastNote(body, 2, 0); }); }},
    // A note held across the seam that differs from the one held across the
    // cut, while every write repeats: rippers cut where the bytes repeat, and
    // so does the loop, where both passes key off 6 ticks before their end
    // (the held note is struck again 45 ticks into the body).
    {"PSG A holds a note across the intro's end a semitone above the one it holds across the body's end", true, {},
     true,
     [](LogClock clock) {
         return RecordSeam(
             clock,
             [](Score& intro, Score& body) {
                 EndLastNote(intro, 3, 0, 31);
                 EndLastNote(body, 3, 0, 30);
                 DelayFirstNote(body, 3, 45);
             },
             -6);
     }},
    // D and E flat in one block: the key-off writes the same byte for both.
    {"the same on OPLL 1, the notes D and E flat", true, {}, true,
     [](LogClock clock) {
         return RecordSeam(
             clock,
             [](Score& intro, Score& body) {
                 EndLastNote(intro, 0, 0, 15);
                 EndLastNote(body, 0, 0, 14);
                 DelayFirstNote(body, 0, 45);
             },
             -6);
     }},
    // Both key every channel off 6 ticks before their end: the passes repeat
    // from the first of those key-offs that writes the same bytes.
    {"passes byte for byte alike after an intro whose last notes differ from the body's", true, {}, true,
     [](LogClock clock) {
         return RecordSeam(
             clock,
             [](Score& intro, Score& body) {
                 for (int c = 0; c < kChannels; ++c) EndLastNote(intro, c, 6, LastSemitone(body, c) + 5);
             },
             -6);
     }},
    {"one 4 s pass repeated from the driver's first tick for 300 s", true, {}, false,
     [](LogClock clock) {
         const Score body = RandomScore(43, 240);
         MusicDriver driver({}, 4);
         const size_t firstPass = driver.Writes().size();
         for (int pass = 0; pass < 75; ++pass) driver.Play(body);
         return Recording{RecordLog(driver.Writes(), driver.Now(), clock), 0, body.ticks * kDriverTick,
                          driver.Writes(), firstPass};
     }},
    {"a phrase played twice inside a pass the log does not complete before other music", false,
     NoLoopReason::Breaks, false,
     [](LogClock clock) {
         const Score body = BodyWithAPhraseTwice();
         MusicDriver driver({}, 6);
         driver.Play(RandomScore(41, 300));
         const double loopMs = driver.Now();
         const size_t firstPass = driver.Writes().size();
         driver.Play(body);
         driver.Play(body, 0, Share(body, 0.7));
         driver.Play(RandomScore(48, 600));
         return Recording{RecordLog(driver.Writes(), driver.Now(), clock), loopMs, body.ticks * kDriverTick,
                          driver.Writes(), firstPass};
     }},
    // The phrase lies 27 s before the end or breaks: either way no loop.
    {"a phrase twice, other music, then no write for 10 s while a tone is held", false, std::nullopt, false,
     [](LogClock clock) {
         MusicDriver driver({}, 7);
         driver.Play(RandomScore(41, 300));
         driver.Play(BodyWithAPhraseTwice());
         driver.Play(RandomScore(48, 720));
         driver.KeyOffAll();
         driver.Play(Score{1, {{0, 60, 0, 24, 3, 2}}});  // keyed on, never off
         driver.Idle(10000);
         return Recording{RecordLog(driver.Writes(), driver.Now(), clock), 0, 0, driver.Writes(), 0};
     }},
};

}  // namespace vemto::testing
