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
#include "tests/support/recording_endings.h"

namespace vemto {
namespace {

using testing::Habit;
using testing::kDriverTick;
using testing::LogClock;
using testing::MusicDriver;
using testing::RandomScore;
using testing::RecordLog;
using testing::Score;
using testing::Body;
using testing::Ending;
using testing::kBodies;
using testing::kClocks;
using testing::kEndings;
using testing::Name;
using testing::Record;
using testing::Recording;
using testing::ShapeOf;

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

TEST(RecordingEndings, EveryEndingEveryClockEveryBody) {
    for (const Ending& ending : kEndings) {
        for (const LogClock clock : kClocks) {
            for (const Body body : kBodies) {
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
    for (const testing::HabitCase& c : testing::kHabitCases) {
        for (const LogClock clock : kClocks) {
            SCOPED_TRACE(std::string(c.what) + ", " + Name(clock));
            const Recording recording = testing::RecordHabits(c, clock);
            const Answer answer = Find(recording.log);
            ASSERT_EQ(answer.search.outcome, LoopOutcome::Found) << "reason " << int(answer.search.reason);
            EXPECT_LE(std::abs(answer.startMs - recording.loopMs), kDriverTick);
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
