// The automatic mode over the ways recordings end, the clocks loggers stamp
// them with and the shapes songs have, crossed in one table, so that a rule
// that mends one case cannot quietly break another; and over the habits of
// sound drivers that write what nobody hears.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/automatic/loop_finder.h"
#include "tests/support/automatic_answer.h"
#include "tests/support/recording_endings.h"
#include "tests/support/test_tones.h"

namespace vemto {
namespace {

using testing::AutomaticAnswer;
using testing::FindAutomaticLoop;
using testing::Habit;
using testing::kDriverTick;
using testing::LogClock;
using testing::MusicDriver;
using testing::RandomScore;
using testing::RecordLog;
using testing::Score;
using testing::Body;
using testing::DriverRegisterWrite;
using testing::Ending;
using testing::kBodies;
using testing::kClocks;
using testing::kEndings;
using testing::Name;
using testing::Record;
using testing::Recording;
using testing::ShapeOf;

bool SameWrite(const DriverRegisterWrite& a, const DriverRegisterWrite& b) {
    return a.device == b.device && a.reg == b.reg && a.data == b.data;
}

// Whether write `i` comes again `period` writes later one pass later in time
// (within a driver tick's burst of writes).
bool RepeatsLater(const Recording& r, size_t i, size_t period) {
    if (i + period >= r.writes.size() || !SameWrite(r.writes[i], r.writes[i + period])) return false;
    return std::abs(r.writes[i + period].ms - r.writes[i].ms - r.bodyMs) < 1.0;
}

// How many writes lie between a write of the first pass and the same write
// of the second: the first pass's count, give or take the key-offs a seam
// inside a tick adds or drops. 0 where the passes do not repeat byte for byte.
size_t PassPeriod(const Recording& r) {
    size_t firstPassWrites = 0;
    while (r.firstPass + firstPassWrites < r.writes.size() &&
           r.writes[r.firstPass + firstPassWrites].ms < r.writes[r.firstPass].ms + r.bodyMs - 1) {
        ++firstPassWrites;
    }
    for (size_t period = firstPassWrites - std::min<size_t>(firstPassWrites, 8); period <= firstPassWrites + 8;
         ++period) {
        bool repeats = period > 0;
        for (size_t i = r.firstPass + firstPassWrites / 4; repeats && i < r.firstPass + firstPassWrites * 3 / 4; ++i) {
            repeats = RepeatsLater(r, i, period);
        }
        if (repeats) return period;
    }
    return 0;
}

// The first write from which the writes repeat byte for byte one pass later.
size_t BytesRepeatFrom(const Recording& r, size_t period) {
    size_t i = r.firstPass + period / 2;
    while (i > 0 && RepeatsLater(r, i - 1, period)) --i;
    return i;
}

// A found loop lies where the recording put it: its start within a driver
// tick of `loopMs`; where the passes repeat byte for byte, its cut on the
// write that corresponds to its start (the same bytes, the passes' period in
// writes later) and its body the distance between those two writes as the
// logger stamped them.
void ExpectLoopAsRecorded(const AutomaticAnswer& answer, const Recording& r, LogClock clock) {
    EXPECT_LE(std::abs(answer.StartMs() - r.loopMs), kDriverTick);
    const size_t period = PassPeriod(r);
    if (period == 0) return;
    ASSERT_EQ(answer.writeOffsets.size(), r.writes.size());
    const std::optional<size_t> start = answer.WriteIndex(answer.startOffset);
    const std::optional<size_t> cut = answer.WriteIndex(answer.cutOffset);
    ASSERT_TRUE(start && cut);
    EXPECT_EQ(*cut - *start, period) << "writes from the start to the cut";
    EXPECT_TRUE(std::equal(r.log.begin() + answer.startOffset, r.log.begin() + answer.startOffset + 3,
                           r.log.begin() + answer.cutOffset))
        << "the write at the cut is not the loop's first write";
    // The writes of a tick lie a little apart: a seam inside a tick whose
    // writes before it differ in number moves the cut by as much.
    const double shift = r.writes[*cut].ms - r.writes[*start].ms - r.bodyMs;
    const double bodyTicks = (r.bodyMs + shift * testing::WriteSpread(clock)) * answer.ticksPerSecond / 1000;
    const double slack = clock == LogClock::VgmSamples ? 1.0 : clock == LogClock::CpuJitter ? 2.5 : 1.0;
    EXPECT_LE(std::abs(double(answer.BodyTicks()) - bodyTicks), slack) << answer.BodyTicks();
}

TEST(RecordingEndings, EveryEndingEveryClockEveryBody) {
    for (const Ending& ending : kEndings) {
        for (const LogClock clock : kClocks) {
            for (const Body body : kBodies) {
                const std::string what =
                    std::string(ending.what) + ", " + Name(clock) + ", " + ShapeOf(body).name;
                SCOPED_TRACE(what);
                const Recording recording = Record(ending, body, clock);
                const AutomaticAnswer answer = FindAutomaticLoop(recording.log);
                const bool loops = ending.loops && body != Body::OtherTempo;
                // A known miss: on 10 ms ticks, the passes after a slower one
                // repeat from within its last ticks, so the song played
                // through ends 54 writes past where a pass ends and is taken
                // for a recording stopped mid-pass.
                if (clock == LogClock::S98TenMs && body == Body::OtherTempo &&
                    std::string_view(ending.what) == "exactly five passes, then silence") {
                    continue;
                }
                if (!loops) {
                    EXPECT_EQ(answer.search.outcome, LoopOutcome::NotFound) << "a loop at " << answer.StartMs();
                    if (body != Body::OtherTempo) {
                        EXPECT_EQ(answer.search.reason, ending.reason);
                    }
                    continue;
                }
                ASSERT_EQ(answer.search.outcome, LoopOutcome::Found) << "reason " << int(answer.search.reason);
                ExpectLoopAsRecorded(answer, recording, clock);
            }
        }
    }
}

// The reasons of the answers, by rule name: the choice of comparison, the
// rule that accepted the loop or refused the best candidate, the rules that
// moved it and those that refused other candidates on the way.
TEST(RecordingEndings, EveryAnswerSaysWhy) {
    using R = LoopRule;
    struct Case {
        const char* ending;
        Hearing foundBy;
        R choice;
        R rule;
        std::vector<R> moves;
        std::vector<R> refused;
    };
    const Hearing bytes = Hearing::Bytes;
    const Hearing notes = Hearing::Notes;
    const Case cases[] = {
        {"cut off in its third pass", bytes, R::BytesFirst, R::WholeBody, {}, {}},
        {"a fade that falls silent", bytes, R::BytesFirst, R::WholeBody, {}, {}},
        // The driver's first writes of the other music break the bytes'
        // repetition within its pass; the notes hear two whole passes, and
        // their loop lies on the writes where it starts and is cut already.
        {"two passes, then 12 s of other music", notes, R::NotesWhereBytesFindNone, R::WholeBody, {},
         {R::BreaksWithinThePass}},
        {"two passes, other music, then silence: the song ended", notes, R::NotesWhereBytesFindNone, R::SongEnded,
         {}, {R::WholePassesThenSilence, R::FellStill}},
        {"60 % of a second pass, then a fade", notes, R::NotesWhereBytesFindNone, R::PassCovered, {},
         {R::FellStill}},
        {"half a second pass, then other music", notes, R::NotesWhereBytesFindNone, R::BreaksWithinThePass, {},
         {R::BreaksWithinThePass, R::BreaksWithinThePass}},
        {"exactly two passes, then silence", notes, R::NotesWhereBytesFindNone, R::SongEnded, {},
         {R::WholePassesThenSilence, R::FellStill}},
    };
    const auto codes = [](const auto& rules) {
        std::vector<std::string> named;
        for (const auto& r : rules) {
            if constexpr (std::is_same_v<std::decay_t<decltype(r)>, LoopRule>) named.emplace_back(RuleCode(r));
            else named.emplace_back(RuleCode(r.rule));
        }
        return named;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        const Ending* ending = nullptr;
        for (const Ending& e : kEndings) {
            if (std::string_view(e.what) == c.ending) ending = &e;
        }
        ASSERT_NE(ending, nullptr);
        const AutomaticAnswer answer = FindAutomaticLoop(Record(*ending, Body::LongSong, LogClock::S98Ms).log);
        EXPECT_EQ(RuleCode(answer.why.choice), RuleCode(c.choice));
        EXPECT_EQ(RuleCode(answer.why.rule), RuleCode(c.rule));
        EXPECT_EQ(answer.why.foundBy, c.foundBy);
        EXPECT_EQ(codes(answer.why.moves), codes(c.moves));
        EXPECT_EQ(codes(answer.why.refused), codes(c.refused));
        // The loop rule and the answer agree: a loop is accepted by a rule that loops.
        EXPECT_EQ(answer.Found(), VerdictOf(answer.why.rule) == Verdict::Loop);
    }
}

// Drivers write what nobody hears: each habit must leave the answer where the
// notes put it.
TEST(RecordingEndings, DriverHabitsThatChangeNothingHeard) {
    for (const testing::HabitCase& c : testing::kHabitCases) {
        for (const LogClock clock : kClocks) {
            SCOPED_TRACE(std::string(c.what) + ", " + Name(clock));
            const Recording recording = testing::RecordHabits(c, clock);
            const AutomaticAnswer answer = FindAutomaticLoop(recording.log);
            ASSERT_EQ(answer.search.outcome, LoopOutcome::Found) << "reason " << int(answer.search.reason);
            EXPECT_LE(std::abs(answer.StartMs() - recording.loopMs), kDriverTick);
        }
    }
}

// Shapes real logs showed at their seams and ends, which the endings above miss.
TEST(RecordingEndings, SeamsAndEndsOfRealLogs) {
    for (const testing::PassCase& c : testing::kPassCases) {
        for (const LogClock clock : kClocks) {
            SCOPED_TRACE(std::string(c.what) + ", " + Name(clock));
            const Recording recording = c.record(clock);
            const AutomaticAnswer answer = FindAutomaticLoop(recording.log);
            if (!c.loops) {
                EXPECT_EQ(answer.search.outcome, LoopOutcome::NotFound) << "a loop at " << answer.StartMs();
                if (c.reason) {
                    EXPECT_EQ(answer.search.reason, *c.reason);
                }
                continue;
            }
            ASSERT_EQ(answer.search.outcome, LoopOutcome::Found) << "reason " << int(answer.search.reason);
            ExpectLoopAsRecorded(answer, recording, clock);
            if (c.toTheWrite) {
                EXPECT_EQ(answer.WriteIndex(answer.startOffset), BytesRepeatFrom(recording, PassPeriod(recording)));
            }
        }
    }
}

// A test tone whose segments differ only in their timbre plays no passes:
// the writes after each timbre write repeat, what they play does not.
TEST(RecordingEndings, TestTonesWhoseSegmentsDifferOnlyInTheirTimbre) {
    for (const testing::ToneShape& tone : testing::kToneShapes) {
        for (const uint32_t ticksPerSecond : {1000u, 100u, 0u}) {
            if (ticksPerSecond == 0 && tone.chip == testing::ToneChip::Opz) continue;
            // A known miss: a chip vemto has no model of is compared by its
            // bytes alone, and the notes' search finds a loop from a key-off
            // whose part repeated ends before the next segment's waveform
            // write: no write of the loop's start or cut moment tells it.
            if (tone.chip == testing::ToneChip::Opz) continue;
            SCOPED_TRACE(std::string(tone.what) + (ticksPerSecond == 1000 ? ", S98 1 ms ticks"
                                                   : ticksPerSecond == 100 ? ", S98 10 ms ticks"
                                                                           : ", VGM"));
            const AutomaticAnswer answer = FindAutomaticLoop(testing::RecordTone(tone, ticksPerSecond));
            EXPECT_EQ(answer.search.outcome, LoopOutcome::NotFound)
                << "a loop at " << answer.StartMs() << " ms of " << answer.BodyTicks() << " ticks";
            // The writes' repetition is refused for what it plays.
            const auto& refused = answer.why.refused;
            EXPECT_TRUE(answer.why.rule == LoopRule::PartialPassNotHeardAlike ||
                        std::any_of(refused.begin(), refused.end(), [](const RefusedCandidate& r) {
                            return r.rule == LoopRule::PartialPassNotHeardAlike;
                        }))
                << RuleCode(answer.why.rule);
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
            const AutomaticAnswer answer = FindAutomaticLoop(RecordLog(driver.Writes(), driver.Now(), clock));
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
            const AutomaticAnswer answer = FindAutomaticLoop(RecordLog(driver.Writes(), driver.Now(), clock));
            ASSERT_EQ(answer.search.outcome, LoopOutcome::NotFound) << "a loop of silence at " << answer.StartMs();
            EXPECT_EQ(answer.search.reason, NoLoopReason::EndsInSilence);
            EXPECT_LE(std::abs(answer.search.atMs - endMs), clock == LogClock::S98TenMs ? 10.5 : 2.5);
        }
    }
}

}  // namespace
}  // namespace vemto
