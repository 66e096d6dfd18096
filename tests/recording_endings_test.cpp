// The automatic mode over the ways recordings end, the clocks loggers stamp
// them with and the shapes songs have, crossed in one table, so that a rule
// that mends one case cannot quietly break another; and over the habits of
// sound drivers that write what nobody hears.
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/automatic/loop_finder.h"
#include "engine/formats/s98.h"
#include "engine/formats/vgm.h"
#include "engine/writes/sound_writes.h"
#include "tests/support/music_driver.h"

namespace vemto {
namespace {

using testing::Habit;
using testing::kDriverTick;
using testing::LogClock;
using testing::MusicDriver;
using testing::RandomScore;
using testing::RecordLog;
using testing::Score;

// What the automatic mode answers for a log.
struct Answer {
    LoopSearch search;
    uint32_t startMs = 0;      // the loop's start
    uint32_t bodyTicks = 0;    // ticks between the passes' first writes
    uint32_t ticksPerSecond = 0;
};

Answer Find(const std::vector<uint8_t>& bytes) {
    std::optional<SoundWriteTable> table;
    TickClock clock(1, kVgmSampleRate);
    uint32_t perSecond = kVgmSampleRate;
    if (HasVgmMagic(bytes)) {
        const auto layout = ReadVgmLayout(bytes);
        EXPECT_TRUE(layout.has_value());
        table = DecodeVgmSoundWrites(bytes, *layout, nullptr);
    } else {
        const uint32_t numerator = testing::GetU32(bytes, 0x04);
        clock = TickClock(numerator, 1000);
        perSecond = 1000 / numerator;
        const Chip chips[] = {Chip::Opll, Chip::Psg};
        table = DecodeSoundWrites(bytes, testing::GetU32(bytes, 0x14), chips, clock, nullptr);
    }
    EXPECT_TRUE(table.has_value());
    Answer answer{FindLoop(table->Writes(), table->endTicks, table->soundEndTicks, clock), 0, 0, perSecond};
    if (answer.search.outcome == LoopOutcome::Found) {
        const auto writes = table->Writes();
        answer.startMs = clock.Ms(writes[answer.search.loop.start].ticks);
        answer.bodyTicks = writes[answer.search.loop.start + answer.search.loop.period].ticks -
                           writes[answer.search.loop.start].ticks;
    }
    return answer;
}

const char* Name(LogClock clock) {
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

BodyShape ShapeOf(Body body) {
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
void SecondPass(MusicDriver& d, const Score& body, double tempo, int to = -1) { d.Play(body, 0, to, tempo); }
int Share(const Score& body, double share) { return int(body.ticks * share); }

const Ending kEndings[] = {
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

Recording Record(const Ending& ending, Body body, LogClock clock) {
    const BodyShape shape = ShapeOf(body);
    const Score intro = RandomScore(11, 300);
    const Score song = RandomScore(12, shape.ticks);
    const Score other = RandomScore(13, 900);
    MusicDriver driver(ending.writesOn ? std::set<Habit>{Habit::SilentWrites} : std::set<Habit>{}, 5);
    driver.Play(intro);
    const double loopMs = driver.Now();
    driver.Play(song);
    ending.play(driver, song, other, shape.tempo);
    return {RecordLog(driver.Writes(), driver.Now(), clock), loopMs, shape.ticks * kDriverTick};
}

constexpr LogClock kClocks[] = {LogClock::VgmSamples, LogClock::S98Ms, LogClock::S98TenMs, LogClock::CpuJitter};

TEST(RecordingEndings, EveryEndingEveryClockEveryBody) {
    for (const Ending& ending : kEndings) {
        for (const LogClock clock : kClocks) {
            for (const Body body : {Body::ShortFigure, Body::LongSong, Body::OtherTempo}) {
                const std::string what =
                    std::string(ending.what) + ", " + Name(clock) + ", " + ShapeOf(body).name;
                SCOPED_TRACE(what);
                const Recording recording = Record(ending, body, clock);
                const Answer answer = Find(recording.log);
                const bool loops = ending.loops && body != Body::OtherTempo;
                if (!loops) {
                    EXPECT_EQ(answer.search.outcome, LoopOutcome::NotFound) << "a loop at " << answer.startMs;
                    if (body != Body::OtherTempo) {
                        EXPECT_EQ(answer.search.reason, ending.reason);
                    }
                    continue;
                }
                ASSERT_EQ(answer.search.outcome, LoopOutcome::Found) << "reason " << int(answer.search.reason);
                EXPECT_LE(std::abs(answer.startMs - recording.loopMs), kDriverTick);
                // The body is the passes' distance: exact in samples, within a
                // tick of the logger's rounding, or within the jitter.
                const double bodyTicks = recording.bodyMs * answer.ticksPerSecond / 1000;
                const double slack = clock == LogClock::VgmSamples ? 0.5 : clock == LogClock::CpuJitter ? 2.5 : 1.0;
                EXPECT_LE(std::abs(double(answer.bodyTicks) - bodyTicks), slack) << answer.bodyTicks;
            }
        }
    }
}

// Drivers write what nobody hears: each habit must leave the answer where the
// notes put it.
TEST(RecordingEndings, DriverHabitsThatChangeNothingHeard) {
    struct Case {
        const char* what;
        std::set<Habit> habits;
        bool intro;
        bool loops;
    };
    const Case cases[] = {
        {"a vibrato whose phase is not reset at the loop, looping from the start", {Habit::Wobble}, false, true},
        {"an instrument written only when it changes", {Habit::InstrumentOnce}, true, true},
        {"pitches written into keyed-off channels", {Habit::KeyedOffWrites}, true, true},
        {"the channels walked in another order each tick", {Habit::Reorder}, true, true},
        {"a PSG channel silenced in the mixer, written every tick", {Habit::MixerSilenced}, true, true},
        {"all of them at once", {Habit::Wobble, Habit::InstrumentOnce, Habit::KeyedOffWrites, Habit::Reorder,
                                 Habit::MixerSilenced}, true, true},
    };
    const Score intro = RandomScore(21, 300);
    const Score song = RandomScore(22, 900);
    for (const Case& c : cases) {
        for (const LogClock clock : kClocks) {
            SCOPED_TRACE(std::string(c.what) + ", " + Name(clock));
            MusicDriver driver(c.habits, 9);
            if (c.intro) driver.Play(intro);
            const double loopMs = driver.Now();
            driver.Play(song);
            driver.Play(song);
            driver.Play(song, 0, 450);
            const Answer answer = Find(RecordLog(driver.Writes(), driver.Now(), clock));
            ASSERT_EQ(answer.search.outcome, LoopOutcome::Found) << "reason " << int(answer.search.reason);
            EXPECT_LE(std::abs(answer.startMs - loopMs), kDriverTick);
        }
    }
}

// Notes that differ are other music, whatever the driver does.
TEST(RecordingEndings, WhatIsHeardDifferentlyIsNoLoop) {
    const Score intro = RandomScore(31, 300);
    const Score song = RandomScore(32, 900);
    for (const LogClock clock : kClocks) {
        SCOPED_TRACE(Name(clock));
        {
            MusicDriver driver({Habit::Wobble}, 3);
            driver.Play(intro);
            driver.Play(song);
            driver.Play(song, 0, -1, 1.0, 1);  // a semitone higher
            const Answer answer = Find(RecordLog(driver.Writes(), driver.Now(), clock));
            EXPECT_EQ(answer.search.outcome, LoopOutcome::NotFound) << "a second pass a semitone higher";
        }
        {
            // The song ends at its last key-off; the driver goes on writing its
            // vibrato into silent channels, which repeats every 8 ticks.
            MusicDriver driver({Habit::SilentWrites, Habit::Wobble}, 4);
            driver.Play(intro);
            driver.Play(song);
            driver.KeyOffAll();
            const double endMs = driver.Now();
            driver.Idle(30000);
            const Answer answer = Find(RecordLog(driver.Writes(), driver.Now(), clock));
            ASSERT_EQ(answer.search.outcome, LoopOutcome::NotFound) << "a loop of silence at " << answer.startMs;
            EXPECT_EQ(answer.search.reason, NoLoopReason::EndsInSilence);
            EXPECT_LE(std::abs(answer.search.atMs - endMs), clock == LogClock::S98TenMs ? 10.5 : 2.5);
        }
    }
}

}  // namespace
}  // namespace vemto
