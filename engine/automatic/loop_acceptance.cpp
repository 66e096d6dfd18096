#include "engine/automatic/loop_acceptance.h"

#include <algorithm>
#include <optional>

namespace vemto {

namespace {

// Whether a pass cut short by the end of the log covers enough of a body.
bool CoversEnough(uint32_t coveredMs, uint32_t bodyMs) {
    return uint64_t(coveredMs) * kCoverageDenominator >= uint64_t(bodyMs) * kCoverageNumerator;
}

// Whether the silence after the last write is no longer, in ticks, than the
// rest the music made after the same write one body earlier (and the band).
bool SilenceIsARest(const LogTimes& log, size_t period, uint32_t band) {
    const std::span<const SoundWrite> writes = log.Writes();
    const size_t last = writes.size() - 1;
    if (last < period) return false;
    const size_t counterpart = last - period;
    const uint32_t restTicks = writes[counterpart + 1].ticks - writes[counterpart].ticks;
    const uint32_t silenceTicks = log.EndTicks() - writes[last].ticks;
    return uint64_t(restTicks) + band >= silenceTicks;
}

// The first write from `from` on (in the later pass) that is not the music of
// the pass before apart from its level writes: a fade-out changes them and adds
// more, while every other write comes as before. The end of the writes when
// the rest of the log is such a fade.
size_t ByteFadeEnd(std::span<const SoundWrite> writes, size_t from, size_t period, const PassTiming& timing) {
    size_t later = from;
    size_t earlier = from - period;
    for (;;) {
        while (later < writes.size() && IsLevelWrite(writes[later])) ++later;
        while (earlier < later && IsLevelWrite(writes[earlier])) ++earlier;
        if (later == writes.size()) return later;
        if (earlier == later || !Agree(writes, earlier, later, timing)) return later;
        ++later;
        ++earlier;
    }
}

// Whether the log's still end, in ms, is no longer than the rest the music
// made after the same write one body earlier.
bool StillnessIsARest(const LogTimes& log, size_t period) {
    const size_t last = log.Writes().size() - 1;
    if (last < period) return false;
    const size_t counterpart = last - period;
    const uint32_t restMs = log.MsAt(counterpart + 1) - log.MsAt(counterpart);
    return uint64_t(restMs) + kTimingBandMs >= log.StillFor();
}

// The body of a repetition in ms, with its start in `judgement`; nothing for
// one that does not fit the log or is shorter than kMinimumBodyMs (TooShort).
std::optional<uint32_t> BodyMsOf(const LogTimes& log, const Repetition& repetition, Judgement& judgement) {
    const size_t start = repetition.start;
    const size_t period = repetition.period;
    if (repetition.pairs == 0 || period == 0 || start + period + repetition.pairs > log.Writes().size()) {
        return std::nullopt;
    }
    judgement.fromMs = log.MsAt(start);
    const uint32_t bodyMs = log.MsAt(start + period) - judgement.fromMs;
    if (bodyMs < kMinimumBodyMs) return std::nullopt;
    return bodyMs;
}

}  // namespace

bool EndsOnAPassBoundary(const LogTimes& log, const Repetition& repetition) {
    const std::span<const SoundWrite> writes = log.Writes();
    const size_t into = repetition.pairs % repetition.period;
    const uint32_t passStart = writes[repetition.start].ticks;
    const uint32_t passEnd = writes[repetition.start + repetition.period].ticks;
    const uint32_t at = writes[repetition.start + into].ticks;
    // The player keying everything off as the song stops may write what a
    // pass begins with: that far into the next pass is still its boundary.
    const uint32_t stop = std::max(repetition.timing.band, log.Clock().TicksWithin(kStopBurstMs));
    return at - passStart <= stop || passEnd - at <= repetition.timing.band;
}

uint32_t ByteMusicEndTicks(std::span<const SoundWrite> writes, uint32_t endTicks, TickClock clock) {
    if (writes.empty()) return 0;
    const uint32_t last = writes.back().ticks;
    return clock.Ms(endTicks) - clock.Ms(last) >= kSilentEndMs ? last : endTicks;
}

LogTimes::LogTimes(std::span<const SoundWrite> writes, uint32_t endTicks, uint32_t soundEndTicks, TickClock clock)
    : writes_(writes), clock_(clock), endTicks_(endTicks), soundEndTicks_(std::min(soundEndTicks, endTicks)) {}

EndingOf DescribeEnding(const LogTimes& log, const Repetition& repetition) {
    const std::span<const SoundWrite> writes = log.Writes();
    const size_t n = writes.size();
    const size_t broken = repetition.start + repetition.period + repetition.pairs;
    EndingOf described{Ending::LogEnds, broken - 1, n};
    if (broken >= n) return described;

    // A fade: every new sound of the later pass is a note of the pass before,
    // at its time, softer. Loudness changes and channels falling silent are
    // passed over, and so are notes of the pass before that the fade has made
    // too soft to be heard. (A note struck again at its pitch on a chip without
    // keys is a loudness change in one pass and a sound out of silence in a
    // faded one: both are the note.)
    const PassTiming& timing = repetition.timing;
    const auto offset = [&](size_t i, uint32_t at) { return int64_t(int32_t(writes[i].ticks - at)); };
    size_t later = broken;
    size_t earlier = broken - repetition.period;
    bool faded = false;
    for (; later < n; ++later) {
        if (!IsNewSound(writes[later])) {
            faded = faded || IsLevelWrite(writes[later]);
            continue;
        }
        const uint32_t at = writes[later].ticks - timing.steady;
        while (earlier < later && offset(earlier, at) < -int64_t(timing.band)) {
            faded = faded || IsNewSound(writes[earlier]);
            ++earlier;
        }
        size_t match = earlier;
        while (match < later && offset(match, at) <= int64_t(timing.band) &&
               NoteOf(writes[match].symbol) != NoteOf(writes[later].symbol)) {
            ++match;
        }
        if (match == later || offset(match, at) > int64_t(timing.band)) break;
        faded = faded || !SameSymbol(writes[match].symbol, writes[later].symbol) || match != earlier;
        described.lastSame = later;
        earlier = match + 1;
    }
    // After it, anything but a new sound: channels falling silent, softer still.
    for (size_t i = later; i < n; ++i) {
        if (IsNewSound(writes[i])) {
            described.ending = Ending::OtherMusic;
            described.other = i;
            return described;
        }
        faded = faded || IsLevelWrite(writes[i]);
    }
    described.ending = faded ? Ending::FadesOut : Ending::Stops;
    return described;
}

Judgement JudgeRepetition(const LogTimes& log, const Repetition& repetition) {
    const size_t start = repetition.start;
    const size_t period = repetition.period;
    Judgement judgement{Verdict::TooShort, 0, 0};
    const std::optional<uint32_t> body = BodyMsOf(log, repetition, judgement);
    if (!body) return judgement;
    const uint32_t bodyMs = *body;

    const EndingOf ending = DescribeEnding(log, repetition);
    const auto breaks = [&] {
        judgement.verdict = Verdict::Breaks;
        judgement.breakMs = log.MsAt(ending.other);
        return judgement;
    };
    const auto verdict = [&](Verdict v) {
        judgement.verdict = v;
        return judgement;
    };

    judgement.wholeBody = repetition.pairs >= period;
    if (judgement.wholeBody) {
        // Whole passes, then a long silence: a song played through (its last
        // phrase twice, or all of it some times), unless the silence is a rest
        // the music makes.
        const bool wholePasses = EndsOnAPassBoundary(log, repetition) && ending.ending != Ending::FadesOut;
        if (wholePasses && log.EndsInSilence() && !SilenceIsARest(log, period, repetition.timing.band)) {
            return verdict(Verdict::EndsInSilence);
        }
        if (ending.ending != Ending::OtherMusic) return verdict(Verdict::Loop);
        // Other music after two whole passes: a new scene, unless the song then ended.
        if (log.EndsInSilence() || log.StillFor() >= kSilentEndMs) return verdict(Verdict::EndsInSilence);
        if (log.MusicEndMs() - log.MsAt(ending.lastSame) > kMaximumTailMs) return breaks();
        return verdict(Verdict::Loop);
    }

    // Less than a whole body: the log must end within the pass as the music
    // goes on, or fade out there.
    // Where the music stopped for good, the song ended; where the log stops
    // with the music, the recording was too short.
    const Verdict endedInSilence =
        log.SilenceTicks() > repetition.timing.band ? Verdict::EndsInSilence : Verdict::PassIncomplete;
    const uint32_t secondPassMs = log.MsAt(start + period);
    const uint32_t repeatedMs = log.MsAt(ending.lastSame) - secondPassMs;
    switch (ending.ending) {
        case Ending::OtherMusic:
            return breaks();
        case Ending::Stops:
            return verdict(endedInSilence);
        case Ending::FadesOut:
            return verdict(CoversEnough(repeatedMs, bodyMs) ? Verdict::Loop : Verdict::PassIncomplete);
        case Ending::LogEnds:
            break;
    }
    // The recording ends inside the pass: it covered up to the end of the log,
    // provided the silence there is one the music makes itself.
    if (!SilenceIsARest(log, period, repetition.timing.band)) return verdict(endedInSilence);
    const uint32_t coveredMs = std::max(repeatedMs, log.LogEndMs() - secondPassMs);
    return verdict(CoversEnough(coveredMs, bodyMs) ? Verdict::Loop : Verdict::PassIncomplete);
}

Judgement JudgeByteRepetition(const LogTimes& log, const Repetition& repetition) {
    const std::span<const SoundWrite> writes = log.Writes();
    const size_t n = writes.size();
    const size_t start = repetition.start;
    const size_t period = repetition.period;
    Judgement judgement{Verdict::TooShort, 0, 0};
    const std::optional<uint32_t> body = BodyMsOf(log, repetition, judgement);
    if (!body) return judgement;
    const uint32_t bodyMs = *body;
    const auto verdict = [&](Verdict v, uint32_t breakMs = 0) {
        judgement.verdict = v;
        judgement.breakMs = breakMs;
        return judgement;
    };

    const bool whole = repetition.pairs >= period;
    judgement.wholeBody = whole;
    // Where the repetition breaks, and what the log does from there.
    const size_t broken = start + period + repetition.pairs;
    size_t fadeEnd = broken;
    Ending ending = Ending::LogEnds;
    if (broken < n) {
        fadeEnd = ByteFadeEnd(writes, broken, period, repetition.timing);
        if (fadeEnd == n) ending = Ending::FadesOut;
        else if (log.MsAt(n - 1) - log.MsAt(fadeEnd) <= kStopBurstMs) ending = Ending::Stops;
        else ending = Ending::OtherMusic;
    }

    // A log that fell still for long has ended, unless the stillness is a rest
    // or the music faded out after a whole body.
    // A fade: non-level writes went on as before past the break while the
    // levels changed, for longer than a player's stop; a player may key
    // everything off at its end.
    const bool wentOnFading = fadeEnd > broken && log.MsAt(fadeEnd - 1) - log.MsAt(broken) > kStopBurstMs;
    const bool faded = (ending == Ending::FadesOut || ending == Ending::Stops) && wentOnFading;
    const bool fadedAfterWholeBody = whole && faded;
    if (log.EndsInSilence() && !fadedAfterWholeBody &&
        (ending != Ending::LogEnds || !StillnessIsARest(log, period))) {
        return verdict(Verdict::EndsInSilence);
    }
    if (whole) {
        const uint32_t otherMs = fadeEnd < n ? log.MsAt(fadeEnd) : log.LogEndMs();
        if (log.MusicEndMs() - log.MsAt(fadeEnd - 1) > kMaximumTailMs) return verdict(Verdict::Breaks, otherMs);
        return verdict(Verdict::Loop);
    }
    if (ending == Ending::OtherMusic) return verdict(Verdict::Breaks, log.MsAt(fadeEnd));
    // A pass cut short by the end of the recording: the music went on to the
    // end; one that stopped went on until it stopped.
    const uint32_t secondPassMs = log.MsAt(start + period);
    uint32_t coveredMs = log.MsAt(start + repetition.pairs - 1) - judgement.fromMs;
    const uint32_t wentOnTo = ending == Ending::Stops ? log.MsAt(fadeEnd) : log.LogEndMs();
    coveredMs = std::max(coveredMs, wentOnTo - secondPassMs);
    if (!CoversEnough(coveredMs, bodyMs)) return verdict(Verdict::PassIncomplete);
    // A pass cut short with no write since its last one: the pass before must
    // have rested as long there, or the music did not go on as before.
    if (ending == Ending::LogEnds && !StillnessIsARest(log, period)) return verdict(Verdict::EndsInSilence);
    return verdict(Verdict::Loop);
}

}  // namespace vemto
