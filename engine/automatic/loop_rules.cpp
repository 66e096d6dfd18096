#include "engine/automatic/loop_rules.h"

#include <algorithm>
#include <array>

namespace vemto {

namespace {

struct RuleName {
    LoopRule rule;
    std::string_view code;
    Verdict verdict;
};

// Every rule's name and the verdict it gives, in the order of the enum.
constexpr std::array kRuleNames{
    RuleName{LoopRule::NoRepetition, "no_repetition", Verdict::TooShort},
    RuleName{LoopRule::SongEnded, "song_ended", Verdict::SongEnded},
    RuleName{LoopRule::BodyTooShort, "body_too_short", Verdict::TooShort},
    RuleName{LoopRule::WholePassesThenSilence, "whole_passes_then_silence", Verdict::SongEnded},
    RuleName{LoopRule::FellStill, "fell_still", Verdict::SongEnded},
    RuleName{LoopRule::WholeBodyThenEnd, "whole_body_then_end", Verdict::Loop},
    RuleName{LoopRule::OtherMusicThenSilence, "other_music_then_silence", Verdict::SongEnded},
    RuleName{LoopRule::OtherMusicTooLong, "other_music_too_long", Verdict::Breaks},
    RuleName{LoopRule::WholeBody, "whole_body", Verdict::Loop},
    RuleName{LoopRule::BreaksWithinThePass, "breaks_within_the_pass", Verdict::Breaks},
    RuleName{LoopRule::StopsIntoSilence, "stops_into_silence", Verdict::SongEnded},
    RuleName{LoopRule::StopsWithTheLog, "stops_with_the_log", Verdict::PassIncomplete},
    RuleName{LoopRule::SilenceWithinThePass, "silence_within_the_pass", Verdict::SongEnded},
    RuleName{LoopRule::StillWithinThePass, "still_within_the_pass", Verdict::PassIncomplete},
    RuleName{LoopRule::PassTooShort, "pass_too_short", Verdict::PassIncomplete},
    RuleName{LoopRule::StillAfterThePass, "still_after_the_pass", Verdict::SongEnded},
    RuleName{LoopRule::PassCovered, "pass_covered", Verdict::Loop},
    RuleName{LoopRule::EndedEveryPass, "ended_every_pass", Verdict::SongEnded},
    RuleName{LoopRule::WithinLongerRepetition, "within_longer_repetition", Verdict::Breaks},
    RuleName{LoopRule::SeamOnSteadyTiming, "seam_on_steady_timing", Verdict::Loop},
    RuleName{LoopRule::BytesFirst, "bytes_first", Verdict::Loop},
    RuleName{LoopRule::ByteLoopAfterTheMusic, "byte_loop_after_the_music", Verdict::SongEnded},
    RuleName{LoopRule::PartialPassNotHeardAlike, "partial_pass_not_heard_alike", Verdict::TooShort},
    RuleName{LoopRule::NotesRepeatEarlier, "notes_repeat_earlier", Verdict::Loop},
    RuleName{LoopRule::PlayedThrough, "played_through", Verdict::SongEnded},
    RuleName{LoopRule::NotesWhereBytesFindNone, "notes_where_bytes_find_none", Verdict::Loop},
    RuleName{LoopRule::SeamOnCorrespondingWrites, "seam_on_corresponding_writes", Verdict::Loop},
};

constexpr bool NamesFollowTheEnum() {
    for (size_t i = 0; i < kRuleNames.size(); ++i) {
        if (size_t(kRuleNames[i].rule) != i) return false;
    }
    return true;
}
static_assert(NamesFollowTheEnum(), "kRuleNames lists every rule in the order of LoopRule");

constexpr auto kAllRules = [] {
    std::array<LoopRule, kRuleNames.size()> all{};
    for (size_t i = 0; i < all.size(); ++i) all[i] = kRuleNames[i].rule;
    return all;
}();

// Which comparison a row asks.
enum class Asks : uint8_t { Both, Notes, Bytes };

struct CandidateRow {
    LoopRule rule;
    Asks asks;
    bool (*fires)(const CandidateFacts&);
};

bool Whole(const CandidateFacts& f) { return f.wholeBody; }
bool Partial(const CandidateFacts& f) { return !f.wholeBody; }

// The candidate rules, asked in order; the last fires whenever it is asked.
constexpr CandidateRow kCandidateRules[] = {
    {LoopRule::BodyTooShort, Asks::Both, [](const CandidateFacts& f) { return !f.fits || f.bodyMs < kMinimumBodyMs; }},
    // Whole passes, then a long silence: a song played through (its last
    // phrase twice, or all of it some times), unless the silence is a rest.
    {LoopRule::WholePassesThenSilence, Asks::Notes,
     [](const CandidateFacts& f) {
         return Whole(f) && f.onPassBoundary && f.ending != Ending::FadesOut && f.fellSilent && !f.restAtEnd;
     }},
    // With no write for long the log has ended, unless the stillness is a
    // rest or the music faded out after a whole body.
    {LoopRule::FellStill, Asks::Bytes,
     [](const CandidateFacts& f) {
         return f.fellSilent && !(Whole(f) && f.faded) && (f.ending != Ending::LogEnds || !f.restAtEnd);
     }},
    {LoopRule::WholeBodyThenEnd, Asks::Notes,
     [](const CandidateFacts& f) { return Whole(f) && f.ending != Ending::OtherMusic; }},
    // Other music after whole passes: a new scene, unless the song then ended.
    {LoopRule::OtherMusicThenSilence, Asks::Notes,
     [](const CandidateFacts& f) { return Whole(f) && (f.fellSilent || f.stillLong); }},
    {LoopRule::OtherMusicTooLong, Asks::Both,
     [](const CandidateFacts& f) { return Whole(f) && f.tailMs > kMaximumTailMs; }},
    {LoopRule::WholeBody, Asks::Both, Whole},
    // Less than a whole body: the log must end within the pass as the music
    // goes on, or fade out there.
    {LoopRule::BreaksWithinThePass, Asks::Both, [](const CandidateFacts& f) { return f.ending == Ending::OtherMusic; }},
    // Where the music stopped for good, the song ended; where the log stops
    // with the music, the recording was too short.
    {LoopRule::StopsIntoSilence, Asks::Notes,
     [](const CandidateFacts& f) { return f.ending == Ending::Stops && f.silentAfterMusic; }},
    {LoopRule::StopsWithTheLog, Asks::Notes, [](const CandidateFacts& f) { return f.ending == Ending::Stops; }},
    {LoopRule::SilenceWithinThePass, Asks::Notes,
     [](const CandidateFacts& f) { return f.ending == Ending::LogEnds && !f.restAtEnd && f.silentAfterMusic; }},
    {LoopRule::StillWithinThePass, Asks::Notes,
     [](const CandidateFacts& f) { return f.ending == Ending::LogEnds && !f.restAtEnd; }},
    {LoopRule::PassTooShort, Asks::Both, [](const CandidateFacts& f) { return !f.coversEnough; }},
    // A pass cut short with no write since its last one: the pass before must
    // have rested as long there, or the music did not go on as before.
    {LoopRule::StillAfterThePass, Asks::Bytes,
     [](const CandidateFacts& f) { return f.ending == Ending::LogEnds && !f.restAtEnd; }},
    {LoopRule::PassCovered, Asks::Both, Partial},
};

bool RowAsks(Asks asks, Hearing hearing) {
    return asks == Asks::Both || (asks == Asks::Notes) == (hearing == Hearing::Notes);
}

// Whether a pass cut short by the end of the log covers enough of a body.
bool CoversEnough(uint32_t coveredMs, uint32_t bodyMs) {
    return uint64_t(coveredMs) * kCoverageDenominator >= uint64_t(bodyMs) * kCoverageNumerator;
}

// Whether the stillness after the last write is no longer, in ticks, than
// the rest the music made after the same write one body earlier (and the band).
bool StillnessIsARest(const LogTimes& log, size_t period, uint32_t band) {
    const SoundWriteView writes = log.Writes();
    const size_t last = writes.size() - 1;
    if (last < period) return false;
    const size_t counterpart = last - period;
    const uint32_t restTicks = writes.Ticks(counterpart + 1) - writes.Ticks(counterpart);
    const uint32_t stillTicks = log.EndTicks() - writes.Ticks(last);
    return uint64_t(restTicks) + band >= stillTicks;
}

// How the log goes on after a repetition that breaks before the last write
// (at `broken`): where the music of the pass before last played (a fade's
// included), where other music begins, and whether it faded.
struct EndingFound {
    Ending ending = Ending::LogEnds;
    size_t lastSame = 0;
    size_t other = 0;  // the first write of other music; the end of the writes when none
    bool faded = false;
};

// Heard changes: every new sound of the later pass is a note of the pass
// before, at its time, softer. Loudness changes and channels falling silent are
// passed over, and so are notes of the pass before that the fade has made
// too soft to be heard. (A note struck again at its pitch on a chip without
// keys is a loudness change in one pass and a sound out of silence in a
// faded one: both are the note.)
EndingFound HeardEnding(const LogTimes& log, const LoopCandidate& candidate, size_t broken) {
    const SoundWriteView writes = log.Writes();
    const size_t n = writes.size();
    EndingFound found{Ending::LogEnds, broken - 1, n, false};
    const PassTiming& timing = candidate.timing;
    const auto offset = [&](size_t i, uint32_t at) { return int64_t(int32_t(writes.Ticks(i) - at)); };
    size_t later = broken;
    size_t earlier = broken - candidate.period;
    bool faded = false;
    for (; later < n; ++later) {
        if (!IsNewSound(writes.Symbol(later))) {
            faded = faded || IsLevelWrite(writes.Symbol(later));
            continue;
        }
        const uint32_t at = writes.Ticks(later) - timing.steady;
        while (earlier < later && offset(earlier, at) < -int64_t(timing.band)) {
            faded = faded || IsNewSound(writes.Symbol(earlier));
            ++earlier;
        }
        size_t match = earlier;
        while (match < later && offset(match, at) <= int64_t(timing.band) &&
               NoteOf(writes.Symbol(match)) != NoteOf(writes.Symbol(later))) {
            ++match;
        }
        if (match == later || offset(match, at) > int64_t(timing.band)) break;
        faded = faded || !writes.SameMusic(match, later) || match != earlier;
        found.lastSame = later;
        earlier = match + 1;
    }
    // After it, anything but a new sound: channels falling silent, softer still.
    for (size_t i = later; i < n; ++i) {
        if (IsNewSound(writes.Symbol(i))) {
            found.ending = Ending::OtherMusic;
            found.other = i;
            return found;
        }
        faded = faded || IsLevelWrite(writes.Symbol(i));
    }
    found.ending = faded ? Ending::FadesOut : Ending::Stops;
    found.faded = faded;
    return found;
}

// Written bytes: past the break every write but the level writes comes as in
// the pass before while the levels change and more of them come; the first
// write from `from` on that is not so, or the end of the writes.
size_t ByteFadeEnd(SoundWriteView writes, size_t from, size_t period, const PassTiming& timing) {
    size_t later = from;
    size_t earlier = from - period;
    for (;;) {
        while (later < writes.size() && IsLevelWrite(writes.Symbol(later))) ++later;
        while (earlier < later && IsLevelWrite(writes.Symbol(earlier))) ++earlier;
        if (later == writes.size()) return later;
        if (earlier == later || !Agree(writes, earlier, later, timing)) return later;
        ++later;
        ++earlier;
    }
}

// The same for a log compared by its bytes: a fade went on as before past
// the break while the levels changed, for longer than a player's stop (who
// may key everything off at its end); writes within kStopBurstMs of the last
// one after it are that stop.
EndingFound WrittenEnding(const LogTimes& log, const LoopCandidate& candidate, size_t broken) {
    const SoundWriteView writes = log.Writes();
    const size_t n = writes.size();
    EndingFound found{Ending::LogEnds, broken - 1, n, false};
    const size_t fadeEnd = ByteFadeEnd(writes, broken, candidate.period, candidate.timing);
    found.lastSame = fadeEnd - 1;
    found.other = fadeEnd;
    if (fadeEnd == n) found.ending = Ending::FadesOut;
    else if (log.MsAt(n - 1) - log.MsAt(fadeEnd) <= kStopBurstMs) found.ending = Ending::Stops;
    else found.ending = Ending::OtherMusic;
    const bool wentOnFading = fadeEnd > broken && log.MsAt(fadeEnd - 1) - log.MsAt(broken) > kStopBurstMs;
    found.faded = found.ending != Ending::OtherMusic && wentOnFading;
    return found;
}

// How much of a body the later pass covered. Heard: to the last note of the
// pass before, or to the log's end as the music goes on. Written: the pairs
// that agree, or as far as the writes went on (to where they stopped).
uint32_t CoveredMs(const LogTimes& log, const LoopCandidate& candidate, const EndingFound& found) {
    const uint32_t secondPassMs = log.MsAt(candidate.start + candidate.period);
    if (log.Compared() == Hearing::Notes) {
        const uint32_t repeatedMs = log.MsAt(found.lastSame) - secondPassMs;
        if (found.ending == Ending::LogEnds) return std::max(repeatedMs, log.LogEndMs() - secondPassMs);
        return repeatedMs;
    }
    const uint32_t pairsMs = log.MsAt(candidate.start + candidate.pairs - 1) - log.MsAt(candidate.start);
    const uint32_t wentOnTo = found.ending == Ending::Stops ? log.MsAt(found.other) : log.LogEndMs();
    return std::max(pairsMs, wentOnTo - secondPassMs);
}

// How many positions of a run are compared before a stretch is scanned whole.
constexpr size_t kStretchSamples = 64;

// Whether writes [start, end) repeat the stretch of the first `d` of them
// over and over: each write is the one `d` before it, at the stretch's own
// distance in ticks give or take `band` (a waveform written sample by sample
// keeps its pace; a figure whose notes fall at other times is not one stretch).
// With `sampled`, only kStretchSamples positions spread over the run.
bool RepeatsStretch(SoundWriteView writes, size_t start, size_t end, size_t d, uint32_t band,
                    bool sampled) {
    const PassTiming pace{writes.Ticks(start + d) - writes.Ticks(start), band};
    const size_t pairs = end - start - d;
    const size_t step = sampled ? std::max<size_t>(1, pairs / kStretchSamples) : 1;
    for (size_t i = start; i + d < end; i += step) {
        if (!writes.SameMusic(i, i + d) || !pace.Admits(writes.Ticks(i + d) - writes.Ticks(i))) {
            return false;
        }
    }
    return true;
}

// How long the candidate's body really lasts: where its whole run (the body
// and the pairs after it) repeats a stretch under kMinimumBodyMs over and
// over at a steady pace, a stretch whose length divides the body (a waveform
// written sample by sample, a note rewritten every tick), that stretch's
// time; else the body's. Only the first stretch that its samples admit is
// scanned whole, so that a run which nearly repeats costs one scan.
uint32_t RepeatedBodyMs(const LogTimes& log, const LoopCandidate& candidate) {
    const SoundWriteView writes = log.Writes();
    const size_t start = candidate.start;
    const size_t end = start + candidate.period + candidate.pairs;
    const uint32_t fromMs = log.MsAt(start);
    const uint32_t bodyMs = log.MsAt(start + candidate.period) - fromMs;
    if (bodyMs < kMinimumBodyMs) return bodyMs;
    for (size_t d = 1; d < candidate.period && log.MsAt(start + d) - fromMs < kMinimumBodyMs; ++d) {
        if (candidate.period % d != 0 || !RepeatsStretch(writes, start, end, d, candidate.timing.band, true)) continue;
        return RepeatsStretch(writes, start, end, d, candidate.timing.band, false) ? log.MsAt(start + d) - fromMs
                                                                                     : bodyMs;
    }
    return bodyMs;
}

}  // namespace

std::string_view RuleCode(LoopRule rule) {
    const size_t i = size_t(rule);
    return i < kRuleNames.size() ? kRuleNames[i].code : std::string_view("no_repetition");
}

std::span<const LoopRule> AllLoopRules() { return kAllRules; }

Verdict VerdictOf(LoopRule rule) {
    const size_t i = size_t(rule);
    return i < kRuleNames.size() ? kRuleNames[i].verdict : Verdict::TooShort;
}

LogTimes::LogTimes(SoundWriteView writes, uint32_t endTicks, uint32_t soundEndTicks, TickClock clock,
                   Hearing hearing)
    : writes_(writes), clock_(clock), hearing_(hearing), endTicks_(endTicks), musicEndTicks_(endTicks) {
    if (hearing == Hearing::Notes) {
        musicEndTicks_ = std::min(soundEndTicks, endTicks);
    } else if (writes.empty()) {
        musicEndTicks_ = 0;
    } else if (clock.Ms(endTicks) - clock.Ms(writes.back().ticks) >= kSilentEndMs) {
        musicEndTicks_ = std::min(writes.back().ticks, endTicks);
    }
}

bool EndsOnAPassBoundary(const LogTimes& log, const LoopCandidate& candidate) {
    const SoundWriteView writes = log.Writes();
    const size_t into = candidate.pairs % candidate.period;
    const uint32_t passStart = writes.Ticks(candidate.start);
    const uint32_t passEnd = writes.Ticks(candidate.start + candidate.period);
    const uint32_t at = writes.Ticks(candidate.start + into);
    // The player keying everything off as the song stops may write what a
    // pass begins with: that far into the next pass is still its boundary.
    const uint32_t stop = std::max(candidate.timing.band, log.Clock().TicksWithin(kStopBurstMs));
    return at - passStart <= stop || passEnd - at <= candidate.timing.band;
}

CandidateFacts MeasureCandidate(const LogTimes& log, const LoopCandidate& candidate) {
    CandidateFacts facts;
    facts.hearing = log.Compared();
    const size_t n = log.Writes().size();
    if (candidate.pairs == 0 || candidate.period == 0 || candidate.start + candidate.period + candidate.pairs > n) {
        return facts;
    }
    facts.fits = true;
    facts.fromMs = log.MsAt(candidate.start);
    facts.bodyMs = RepeatedBodyMs(log, candidate);
    facts.wholeBody = candidate.pairs >= candidate.period;
    // A repetition that reaches the last write ends with the log.
    const size_t broken = candidate.start + candidate.period + candidate.pairs;
    EndingFound found{Ending::LogEnds, broken - 1, n, false};
    if (broken < n) {
        found = log.Compared() == Hearing::Notes ? HeardEnding(log, candidate, broken)
                                                 : WrittenEnding(log, candidate, broken);
    }
    facts.ending = found.ending;
    facts.faded = found.faded;
    facts.onPassBoundary = EndsOnAPassBoundary(log, candidate);
    facts.fellSilent = log.FellSilent();
    facts.restAtEnd = StillnessIsARest(log, candidate.period, candidate.timing.band);
    facts.stillLong = log.StillFor() >= kSilentEndMs;
    facts.silentAfterMusic = log.SilenceTicks() > candidate.timing.band;
    facts.tailMs = log.MusicEndMs() - log.MsAt(found.lastSame);
    facts.breakMs = found.other < n ? log.MsAt(found.other) : log.LogEndMs();
    facts.coversEnough = CoversEnough(CoveredMs(log, candidate, found), facts.bodyMs);
    return facts;
}

Judgement JudgeFacts(const CandidateFacts& facts) {
    Judgement judgement;
    judgement.fromMs = facts.fromMs;
    for (const CandidateRow& row : kCandidateRules) {
        if (!RowAsks(row.asks, facts.hearing) || !row.fires(facts)) continue;
        judgement.rule = row.rule;
        judgement.verdict = VerdictOf(row.rule);
        judgement.wholeBody = row.rule != LoopRule::BodyTooShort && facts.wholeBody;
        if (judgement.verdict == Verdict::Breaks) judgement.breakMs = facts.breakMs;
        return judgement;
    }
    return judgement;
}

}  // namespace vemto
