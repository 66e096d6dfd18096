#include "engine/automatic/loop_acceptance.h"

#include <algorithm>

namespace vemto {

namespace {

// The first write from `from` on (in the later pass) that is not the music of
// the pass before apart from its level writes: a fade-out changes them and adds
// more, while every other write comes as before. The end of the writes when
// the rest of the log is such a fade.
size_t FadeEnd(std::span<const SoundWrite> writes, size_t from, size_t period, const PassTiming& timing) {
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

enum class Ending { LogEnds, Fades, Stops, OtherWrites };

// Whether the silence after the last write is no longer than the rest the
// music made after the same write one body earlier.
bool SilenceIsARest(const LogTimes& log, size_t period) {
    const size_t last = log.Writes().size() - 1;
    if (last < period) return false;
    const size_t counterpart = last - period;
    const uint32_t restMs = log.MsAt(counterpart + 1) - log.MsAt(counterpart);
    return uint64_t(restMs) + kTimingBandMs >= log.SilenceMs();
}

}  // namespace

LogTimes::LogTimes(std::span<const SoundWrite> writes, uint32_t endTicks, TickClock clock)
    : writes_(writes), clock_(clock), logEndMs_(clock.Ms(endTicks)) {
    if (!writes.empty() && logEndMs_ >= MsAt(writes.size() - 1)) silenceMs_ = logEndMs_ - MsAt(writes.size() - 1);
}

Judgement JudgeRepetition(const LogTimes& log, const Repetition& repetition) {
    const std::span<const SoundWrite> writes = log.Writes();
    const size_t n = writes.size();
    const size_t start = repetition.start;
    const size_t period = repetition.period;
    Judgement judgement{Verdict::TooShort, 0, 0};
    if (repetition.pairs == 0 || period == 0 || start + period + repetition.pairs > n) return judgement;
    judgement.fromMs = log.MsAt(start);
    const uint32_t bodyMs = log.MsAt(start + period) - judgement.fromMs;
    if (bodyMs < kMinimumBodyMs) return judgement;

    // Where the repetition breaks, and what the log does from there.
    const size_t broken = start + period + repetition.pairs;
    size_t fadeEnd = broken;
    Ending ending = Ending::LogEnds;
    if (broken < n) {
        fadeEnd = FadeEnd(writes, broken, period, repetition.timing);
        if (fadeEnd == n) ending = Ending::Fades;
        else if (log.MsAt(n - 1) - log.MsAt(fadeEnd) <= kStopBurstMs) ending = Ending::Stops;
        else ending = Ending::OtherWrites;
    }
    const bool whole = repetition.pairs >= period;

    // A log that fell silent for long has ended, unless the silence is a rest.
    if (log.EndsInSilence() && (ending != Ending::LogEnds || !SilenceIsARest(log, period))) {
        judgement.verdict = Verdict::EndsInSilence;
        return judgement;
    }
    if (whole) {
        const uint32_t lastSameMs = log.MsAt(fadeEnd - 1);
        if (log.MusicEndMs() - lastSameMs > kMaximumTailMs) {
            judgement.verdict = Verdict::Breaks;
            judgement.breakMs = log.MsAt(fadeEnd);
            return judgement;
        }
        judgement.verdict = Verdict::Loop;
        return judgement;
    }
    if (ending == Ending::OtherWrites) {
        judgement.verdict = Verdict::Breaks;
        judgement.breakMs = log.MsAt(fadeEnd);
        return judgement;
    }
    // A pass cut short by the end of the recording: the music went on to the
    // end; one that stopped went on until it stopped.
    const uint32_t secondPassMs = log.MsAt(start + period);
    uint32_t coveredMs = log.MsAt(start + repetition.pairs - 1) - judgement.fromMs;
    if (ending == Ending::Stops) {
        coveredMs = std::max(coveredMs, log.MsAt(fadeEnd) - secondPassMs);
    } else {
        coveredMs = std::max(coveredMs, log.LogEndMs() - secondPassMs);
    }
    if (uint64_t(coveredMs) * kCoverageDenominator < uint64_t(bodyMs) * kCoverageNumerator) {
        judgement.verdict = Verdict::PassIncomplete;
        return judgement;
    }
    // A pass cut short with no write since its last one: the pass before must
    // have rested as long there, or the music did not go on as before.
    if (ending == Ending::LogEnds && !SilenceIsARest(log, period)) {
        judgement.verdict = Verdict::EndsInSilence;
        return judgement;
    }
    judgement.verdict = Verdict::Loop;
    return judgement;
}

}  // namespace vemto
