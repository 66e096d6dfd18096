// The rule table of the automatic mode, row by row: each case is the facts of
// one candidate that its row alone decides, so that a row taken out, moved
// past another or asked of the other comparison fails its case.
#include <cstdint>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/automatic/loop_rules.h"

namespace vemto {
namespace {

// A whole body of 10 s from 5 s, repeated to the log's end, in a log that
// goes on sounding: the facts every case starts from.
CandidateFacts Facts(Hearing hearing) {
    CandidateFacts f;
    f.hearing = hearing;
    f.fits = true;
    f.fromMs = 5000;
    f.bodyMs = 10000;
    f.wholeBody = true;
    f.ending = Ending::LogEnds;
    f.restAtEnd = true;
    f.coversEnough = true;
    return f;
}

template <class Change>
CandidateFacts With(Hearing hearing, Change change) {
    CandidateFacts f = Facts(hearing);
    change(f);
    return f;
}

struct RuleCase {
    const char* what;
    CandidateFacts facts;
    LoopRule rule;
};

TEST(LoopRules, EachRowDecidesItsOwnCase) {
    const Hearing notes = Hearing::Notes;
    const Hearing bytes = Hearing::Bytes;
    const auto partial = [](CandidateFacts& f) { f.wholeBody = false; };
    const RuleCase cases[] = {
        {"a candidate outside the log", With(notes, [](CandidateFacts& f) { f.fits = false; }), LoopRule::BodyTooShort},
        {"a body under a second", With(bytes, [](CandidateFacts& f) { f.bodyMs = 999; }), LoopRule::BodyTooShort},
        {"whole passes, then a silence that is no rest",
         With(notes,
              [](CandidateFacts& f) {
                  f.onPassBoundary = true;
                  f.fellSilent = true;
                  f.restAtEnd = false;
              }),
         LoopRule::WholePassesThenSilence},
        {"bytes: no write for long after a whole body that did not fade",
         With(bytes,
              [](CandidateFacts& f) {
                  f.ending = Ending::Stops;
                  f.fellSilent = true;
              }),
         LoopRule::FellStill},
        {"notes: a whole body, then the log stops", With(notes, [](CandidateFacts& f) { f.ending = Ending::Stops; }),
         LoopRule::WholeBodyThenEnd},
        {"notes: a whole body, other music, then a long stillness",
         With(notes,
              [](CandidateFacts& f) {
                  f.ending = Ending::OtherMusic;
                  f.stillLong = true;
              }),
         LoopRule::OtherMusicThenSilence},
        {"a whole body, then too much other music",
         With(bytes,
              [](CandidateFacts& f) {
                  f.ending = Ending::OtherMusic;
                  f.tailMs = kMaximumTailMs + 1;
              }),
         LoopRule::OtherMusicTooLong},
        {"bytes: a whole body, then a short tail of other writes",
         With(bytes,
              [](CandidateFacts& f) {
                  f.ending = Ending::OtherMusic;
                  f.tailMs = kMaximumTailMs;
              }),
         LoopRule::WholeBody},
        {"other music within the pass",
         With(notes,
              [&](CandidateFacts& f) {
                  partial(f);
                  f.ending = Ending::OtherMusic;
              }),
         LoopRule::BreaksWithinThePass},
        {"notes: the music stops within the pass, silence after",
         With(notes,
              [&](CandidateFacts& f) {
                  partial(f);
                  f.ending = Ending::Stops;
                  f.silentAfterMusic = true;
              }),
         LoopRule::StopsIntoSilence},
        {"notes: the music stops within the pass as the log ends",
         With(notes,
              [&](CandidateFacts& f) {
                  partial(f);
                  f.ending = Ending::Stops;
              }),
         LoopRule::StopsWithTheLog},
        {"notes: the log ends within the pass in a silence that is no rest",
         With(notes,
              [&](CandidateFacts& f) {
                  partial(f);
                  f.restAtEnd = false;
                  f.silentAfterMusic = true;
              }),
         LoopRule::SilenceWithinThePass},
        {"notes: the log stops with the music within the pass",
         With(notes,
              [&](CandidateFacts& f) {
                  partial(f);
                  f.restAtEnd = false;
              }),
         LoopRule::StillWithinThePass},
        {"less than 3/4 of a body repeated",
         With(bytes,
              [&](CandidateFacts& f) {
                  partial(f);
                  f.coversEnough = false;
              }),
         LoopRule::PassTooShort},
        {"bytes: the stillness after a covered pass is no rest",
         With(bytes,
              [&](CandidateFacts& f) {
                  partial(f);
                  f.restAtEnd = false;
              }),
         LoopRule::StillAfterThePass},
        {"3/4 of a body repeated, then a fade",
         With(notes,
              [&](CandidateFacts& f) {
                  partial(f);
                  f.ending = Ending::FadesOut;
              }),
         LoopRule::PassCovered},
    };
    for (const RuleCase& c : cases) {
        const Judgement judgement = JudgeFacts(c.facts);
        EXPECT_EQ(RuleCode(judgement.rule), RuleCode(c.rule)) << c.what;
        EXPECT_EQ(judgement.verdict, VerdictOf(c.rule)) << c.what;
    }
}

TEST(LoopRules, AComparisonAsksOnlyItsOwnRows) {
    // Whole passes then silence end a song heard; compared by bytes, a whole
    // body with a rest at the end loops.
    const auto ended = [](CandidateFacts& f) {
        f.onPassBoundary = true;
        f.fellSilent = true;
        f.restAtEnd = false;
        f.faded = true;
    };
    EXPECT_EQ(JudgeFacts(With(Hearing::Notes, ended)).rule, LoopRule::WholePassesThenSilence);
    // The bytes: a fade after a whole body is no stillness.
    EXPECT_EQ(JudgeFacts(With(Hearing::Bytes, ended)).rule, LoopRule::WholeBody);
}

TEST(LoopRules, ABreakTellsWhereTheOtherMusicBegins) {
    const Judgement judgement = JudgeFacts(With(Hearing::Bytes, [](CandidateFacts& f) {
        f.wholeBody = false;
        f.ending = Ending::OtherMusic;
        f.breakMs = 12345;
    }));
    EXPECT_EQ(judgement.verdict, Verdict::Breaks);
    EXPECT_EQ(judgement.breakMs, 12345u);
    EXPECT_EQ(judgement.fromMs, 5000u);
    EXPECT_FALSE(judgement.wholeBody);
}

// The facts as measured on a log, through the table: a byte log on 10 ms
// ticks whose second pass covers 8 of a body's 10 writes (one every 200 ms)
// and then stands still to the log's end. Whether that stillness is the
// music's own rest is counted in the log's ticks, with the band of a tick: a
// rest of 20 ticks admits 21 ticks of stillness, not 22 (in ms, 200 ms would
// have admitted only 202).
TEST(LoopRules, TheRestAtTheEndIsCountedInTheLogsTicks) {
    std::vector<SoundWrite> writes;
    for (uint32_t i = 0; i < 18; ++i) writes.push_back({0x100 + 3 * i, 20 * i, 0x10 + i % 10});
    const TickClock clock(10, 1000);
    const LoopCandidate candidate{0, 10, 8, PassTiming{200, TimingBandTicks(clock)}};
    struct Case {
        uint32_t endTicks;
        LoopRule rule;
    };
    const Case cases[] = {{361, LoopRule::PassCovered}, {362, LoopRule::StillAfterThePass}};
    for (const Case& c : cases) {
        const LogTimes log(writes, c.endTicks, 0, clock, Hearing::Bytes);
        const CandidateFacts facts = MeasureCandidate(log, candidate);
        EXPECT_TRUE(facts.fits);
        EXPECT_FALSE(facts.wholeBody);
        EXPECT_EQ(facts.ending, Ending::LogEnds);
        EXPECT_TRUE(facts.coversEnough) << c.endTicks;
        EXPECT_EQ(RuleCode(JudgeCandidate(log, candidate).rule), RuleCode(c.rule)) << c.endTicks;
    }
}

// The body's length as measured: a run that repeats a stretch under a second
// over and over (a waveform written sample by sample) lasts that stretch,
// whatever multiple of it the candidate's period is; a stretch that only
// nearly repeats, or at another pace, or one that does not divide the period,
// leaves the body as it is. Writes every 10 ms on a 1 ms clock; a 2 s body
// from write 0.
TEST(LoopRules, ABodyThatRepeatsAShorterStretchLastsThatStretch) {
    // `lateMs`: the second half of every body played that much later.
    const auto waveform = [](size_t length, size_t glitchAt, uint32_t lateMs = 0) {
        std::vector<SoundWrite> writes;
        for (uint32_t i = 0; i < 600; ++i) {
            writes.push_back({0x100 + 3 * i, 10 * i + (i % 200 >= 100 ? lateMs : 0), 0x2A00 + i % length});
        }
        if (glitchAt < writes.size()) writes[glitchAt].symbol = 0x2BFF;
        return writes;
    };
    struct Case {
        const char* what;
        std::vector<SoundWrite> writes;
        uint32_t bodyMs;
        LoopRule rule;
    };
    const Case cases[] = {
        {"a stretch of 50 ms played all along", waveform(5, SIZE_MAX), 50, LoopRule::BodyTooShort},
        {"the same, but for one write of the last pass", waveform(5, 590), 2000, LoopRule::WholeBody},
        {"a stretch of 70 ms, which does not divide the body", waveform(7, SIZE_MAX), 2000, LoopRule::WholeBody},
        {"the same writes as the 50 ms stretch, not at its pace: a figure", waveform(5, SIZE_MAX, 5), 2000,
         LoopRule::WholeBody},
        {"a stretch of a second, no shorter than a body", waveform(100, SIZE_MAX), 2000, LoopRule::WholeBody},
    };
    const TickClock clock(1, 1000);
    const LoopCandidate candidate{0, 200, 400, PassTiming{2000, TimingBandTicks(clock)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LogTimes log(c.writes, 6000, 6000, clock, Hearing::Bytes);
        EXPECT_EQ(MeasureCandidate(log, candidate).bodyMs, c.bodyMs);
        EXPECT_EQ(RuleCode(JudgeCandidate(log, candidate).rule), RuleCode(c.rule));
    }
}

TEST(LoopRules, EveryRuleHasItsOwnName) {
    std::set<std::string> codes;
    for (const LoopRule rule : AllLoopRules()) {
        const std::string code(RuleCode(rule));
        EXPECT_FALSE(code.empty());
        EXPECT_TRUE(codes.insert(code).second) << code;
    }
}

}  // namespace
}  // namespace vemto
