#include "engine/automatic/loop_finder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/support/c_buffer.h"

namespace vemto {

namespace {

// Where to look for the second pass: this long before the end of the music.
// The nearest anchor may lie in a fade-out; a farther one lies in the repetition.
// They lie at most 1 s apart up to past kMaximumTailMs, so that a repetition
// of a second or more always holds one, even when that much other music follows.
constexpr auto kAnchorsMs = [] {
    std::array<uint32_t, 30> anchors{250, 500, 1000, 1500};
    for (size_t i = 4; i < anchors.size(); ++i) anchors[i] = uint32_t(i - 2) * 1000;  // 2 s … 27 s
    return anchors;
}();
// Periods tried per anchor: those whose runs end at the anchor match furthest back.
constexpr size_t kPeriodsPerAnchor = 8;
// How far past a moment stamped off the passes' steady distance a byte loop's
// start may go to a pair that is not.
constexpr uint32_t kSteadySeamMs = 1000;

// z[k] for k in [1, anchor): how many writes before the anchor agree in symbol
// with the writes k places earlier (the Z-function of the reversed prefix).
void MatchLengthsBackFrom(SoundWriteView writes, size_t anchor, std::span<uint32_t> z) {
    writes.WithReader([&](const auto& read) {
        const auto reversed = [&](size_t k) { return read.key(anchor - 1 - k); };
        z[0] = uint32_t(anchor);
        size_t left = 0;
        size_t right = 0;
        for (size_t k = 1; k < anchor; ++k) {
            size_t length = k < right ? std::min<size_t>(right - k, z[k - left]) : 0;
            while (k + length < anchor && reversed(length) == reversed(k + length)) ++length;
            z[k] = uint32_t(length);
            if (k + length > right) {
                left = k;
                right = k + length;
            }
        }
    });
}

struct Period {
    uint32_t length = 0;  // symbol matches back from the anchor
    size_t period = 0;
};

// The periods (from `shortest` on) whose runs match furthest back from the anchor, best first.
std::array<Period, kPeriodsPerAnchor> BestPeriods(std::span<const uint32_t> z, size_t anchor, size_t shortest) {
    std::array<Period, kPeriodsPerAnchor> best{};
    for (size_t d = shortest; d < anchor; ++d) {
        const uint32_t length = z[d];
        if (length <= best.back().length) continue;
        size_t at = best.size() - 1;
        while (at > 0 && best[at - 1].length < length) {
            best[at] = best[at - 1];
            --at;
        }
        best[at] = Period{length, d};
    }
    return best;
}

class LoopSearcher {
public:
    LoopSearcher(SoundWriteView writes, uint32_t endTicks, uint32_t soundEndTicks, TickClock clock,
                 Hearing hearing)
        : writes_(writes),
          log_(writes, endTicks, soundEndTicks, clock, hearing),
          band_(TimingBandTicks(clock)),
          hearing_(hearing) {}

    LoopSearch Run() {
        const size_t n = writes_.size();
        if (n < 4 || log_.LogEndMs() < log_.MsAt(n - 1)) return NoLoop();
        CBuffer<uint32_t> z;
        if (!z.Allocate(n)) {
            LoopSearch none;
            none.outcome = LoopOutcome::OutOfMemory;
            return none;
        }
        const uint32_t endMs = log_.MusicEndMs();
        size_t previousAnchor = n;
        for (const uint32_t before : kAnchorsMs) {
            if (endMs < before) break;
            const size_t anchor = FirstWriteAtOrAfter(endMs - before);
            if (anchor < 2 || anchor == previousAnchor || InBestSecondPass(anchor)) continue;
            previousAnchor = anchor;
            MatchLengthsBackFrom(writes_, anchor, z.Span());
            for (const Period& p : BestPeriods(z.Span(), anchor, ShortestPeriodAt(anchor))) {
                if (p.length == 0) break;
                // The run can agree at most this far back and to the end of the log.
                const size_t most = size_t(p.length) + (n - anchor);
                if (Beats(most, p.period)) Consider(anchor, p.period, p.length);
            }
        }
        std::optional<LoopRule> refusedBest;
        if (found_) refusedBest = SearchRefusal();
        if (found_ && !refusedBest) {
            std::optional<LoopMove> seamMove;
            if (hearing_ == Hearing::Bytes) seamMove = SeamNearestTheSteadyDistance(best_);
            LoopSearch search;
            if (seamMove) search.why.moves.push_back(*seamMove);
            search.outcome = LoopOutcome::Found;
            search.loop = best_;
            search.why.foundBy = hearing_;
            search.why.rule = bestRule_;
            return search;
        }
        LoopSearch none = NoLoop();
        none.playedThrough = endedBody_.has_value() && none.reason == NoLoopReason::EndsInSilence;
        if (refusedBest) {
            none.why.rule = *refusedBest;
            none.why.refused.insert(none.why.refused.begin(), Told(best_, *refusedBest));
        }
        return none;
    }

private:
    // Why there is no loop: a silent ending first, else the longest repetition
    // that the rules refused.
    LoopSearch NoLoop() const {
        LoopSearch search;
        search.why.foundBy = hearing_;
        if (refused_) search.why.refused.push_back(Told(refused_->loop, refused_->judgement.rule));
        // A log in which nothing ever sounded has not ended anywhere.
        if (log_.FellSilent() && !writes_.empty()) {
            search.reason = NoLoopReason::EndsInSilence;
            search.atMs = log_.MusicEndMs();
            search.why.rule = LoopRule::SongEnded;
            return search;
        }
        if (!refused_) return search;
        search.loop = refused_->loop;
        search.why.rule = refused_->judgement.rule;
        search.fromMs = refused_->judgement.fromMs;
        search.atMs = refused_->judgement.breakMs;
        search.bodyMs = BodyMs(refused_->loop);
        switch (refused_->judgement.verdict) {
            case Verdict::PassIncomplete: search.reason = NoLoopReason::PassIncomplete; break;
            case Verdict::Breaks: search.reason = NoLoopReason::Breaks; break;
            case Verdict::SongEnded:
                search.reason = NoLoopReason::EndsInSilence;
                search.atMs = log_.MusicEndMs();
                break;
            case Verdict::Loop:
            case Verdict::TooShort: break;
        }
        return search;
    }

    size_t FirstWriteAtOrAfter(uint32_t ms) const {
        size_t low = 0;
        size_t high = writes_.size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (log_.MsAt(mid) < ms) low = mid + 1;
            else high = mid;
        }
        return low;
    }

    // The shortest period whose body, ending at the anchor, lasts kMinimumBodyMs.
    size_t ShortestPeriodAt(size_t anchor) const {
        const uint32_t last = log_.MsAt(anchor - 1);
        size_t d = 1;
        while (d < anchor && last - log_.MsAt(anchor - 1 - d) < kMinimumBodyMs) ++d;
        return d;
    }

    // Whether a repetition of `pairs` pairs `period` apart would be better than
    // the loop found so far: more pairs, or as many with a shorter period.
    bool Beats(size_t pairs, size_t period) const {
        return !found_ || pairs > best_.pairs || (pairs == best_.pairs && period < best_.period);
    }

    // An anchor inside the second pass of the loop found so far finds it again.
    bool InBestSecondPass(size_t anchor) const {
        return found_ && anchor >= best_.start + best_.period && anchor < best_.start + best_.period + best_.pairs;
    }

    // The runs `period` apart that agree in symbol for `matched` writes back
    // from the anchor, extended back and forth as far as they are the same
    // music; kept when the rules take them for a loop and they are the best so far.
    uint32_t BodyMs(const LoopCandidate& loop) const {
        return log_.MsAt(loop.start + loop.period) - log_.MsAt(loop.start);
    }

    RefusedCandidate Told(const LoopCandidate& loop, LoopRule rule) const {
        return RefusedCandidate{rule, hearing_, log_.MsAt(loop.start), BodyMs(loop)};
    }

    // The search's own refusal of the best candidate the rules accepted, if any.
    std::optional<LoopRule> SearchRefusal() const {
        if (EndedEveryPass()) return LoopRule::EndedEveryPass;
        if (WithinLongerRepetition()) return LoopRule::WithinLongerRepetition;
        return std::nullopt;
    }

    void Consider(size_t anchor, size_t period, size_t matched) {
        // The steady distance is taken from the pairs around the anchor, so that
        // no single jittered pair sets it.
        const size_t sampleStart = anchor - std::min(matched, kSteadySample / 2);
        const PassTiming timing = TimingOfRuns(writes_, sampleStart - period, sampleStart, band_);
        const size_t back = AgreeingBackward(writes_, anchor - period, anchor, anchor - period, timing);
        const size_t forward = AgreeingForward(writes_, anchor - period, anchor, writes_.size() - anchor, timing);
        LoopCandidate loop{anchor - period - back, period, back + forward, timing};
        if (hearing_ == Hearing::Notes) StartWhereTheBodyIsSteady(loop);
        const CandidateFacts facts = MeasureCandidate(log_, loop);
        const Judgement judgement = JudgeFacts(facts);
        if (judgement.verdict == Verdict::SongEnded && judgement.wholeBody && facts.onPassBoundary) {
            endedBody_ = std::min(endedBody_.value_or(UINT32_MAX), BodyTicks(loop));
        }
        if (judgement.verdict != Verdict::Loop) {
            if (IsRepetition(loop, judgement) && (!refused_ || loop.pairs > refused_->loop.pairs)) {
                refused_ = Refused{loop, judgement};
            }
            return;
        }
        if (!Beats(loop.pairs, loop.period)) return;
        best_ = loop;
        bestRule_ = judgement.rule;
        found_ = true;
    }

    // Moves the loop's start to the first pair of the run that lies the run's
    // steady distance apart, give or take the run's own jitter: the body is then
    // that distance, exact where the log repeats exactly, though the run agreed
    // within the band further back (at another distance, by a tick or two).
    void StartWhereTheBodyIsSteady(LoopCandidate& loop) const {
        const SteadyDistance steady = SteadyDistanceOf(writes_, loop.start, loop.period, loop.pairs);
        const size_t most = std::min(loop.pairs, loop.period);
        for (size_t k = 0; k < most; ++k) {
            const uint32_t distance = writes_.Ticks(loop.start + loop.period + k) - writes_.Ticks(loop.start + k);
            const uint32_t off = std::min(distance - steady.distance, steady.distance - distance);
            // A logger rounds each stamp to its tick: a tick either way is no drift.
            if (off > std::max<uint32_t>(steady.jitter, 1)) continue;
            loop.start += k;
            loop.pairs -= k;
            return;
        }
    }

    // Moves a byte loop's start, within the moment it starts in (the writes of
    // its tick), to the pair that lies nearest the run's steady distance, when
    // its first pair lies further off than the run's jitter: a logger that
    // rounds to its own clock may stamp a moment's first writes a tick or two
    // off the rest, and the body, which is the start pair's distance, would
    // then drift from every later pass by that much. The start's time stays
    // where the bytes first repeat, and a whole body still repeats from it.
    // Where no write of that moment lies within the jitter nor a millisecond
    // (the whole moment stamped off), the start goes on to the first pair
    // within the jitter, within kSteadySeamMs: the passes repeat from there as
    // well, and the body is then the log's own. Tells that move
    // (seam_on_steady_timing).
    std::optional<LoopMove> SeamNearestTheSteadyDistance(LoopCandidate& loop) const {
        const SteadyDistance steady = SteadyDistanceOf(writes_, loop.start, loop.period, loop.pairs);
        const auto offSteady = [&](size_t k) {
            const uint32_t distance = writes_.Ticks(loop.start + loop.period + k) - writes_.Ticks(loop.start + k);
            return std::min(distance - steady.distance, steady.distance - distance);
        };
        const uint32_t tolerance = std::max<uint32_t>(steady.jitter, 1);
        if (offSteady(0) <= tolerance) return std::nullopt;
        const uint32_t moment = writes_.Ticks(loop.start);
        const uint32_t startMs = log_.MsAt(loop.start);
        size_t nearest = 0;
        // Only as far as the run still repeats a whole body from the start moved.
        size_t k = 1;
        for (; k < loop.period && k + loop.period <= loop.pairs && writes_.Ticks(loop.start + k) == moment; ++k) {
            if (offSteady(k) < offSteady(nearest)) nearest = k;
        }
        // Finer clocks than a millisecond do not move for less: a seam that far
        // off is the writes of a tick spread over it.
        const uint32_t movesOn = std::max(tolerance, log_.Clock().TicksWithin(1));
        for (; offSteady(nearest) > movesOn && k < loop.period && k + loop.period <= loop.pairs &&
               log_.MsAt(loop.start + k) - startMs <= kSteadySeamMs;
             ++k) {
            if (offSteady(k) <= tolerance) nearest = k;
        }
        const size_t cut = loop.start + loop.period;
        loop.start += nearest;
        loop.pairs -= nearest;
        if (log_.MsAt(loop.start) == startMs) return std::nullopt;
        return LoopMove{LoopRule::SeamOnSteadyTiming, startMs, log_.MsAt(loop.start), log_.MsAt(cut),
                        log_.MsAt(loop.start + loop.period)};
    }

    uint32_t BodyTicks(const LoopCandidate& loop) const {
        return writes_.Ticks(loop.start + loop.period) - writes_.Ticks(loop.start);
    }

    // Whether the loop found repeats whole passes of a song found to have
    // ended: played through some times, then silent. A body of two or three
    // of its passes, cut where the repetition ends, is no loop either.
    bool EndedEveryPass() const {
        if (!endedBody_) return false;
        const uint32_t body = BodyTicks(best_);
        const uint32_t times = (body + *endedBody_ / 2) / *endedBody_;
        if (times == 0) return false;
        const uint64_t whole = uint64_t(times) * *endedBody_;
        const uint64_t off = whole > body ? whole - body : body - whole;
        return off <= uint64_t(times) * band_;
    }

    // Whether the loop found is a phrase played again within a longer
    // repetition that is no loop (a pass the log does not complete, or one
    // that other music breaks): the phrase is part of the song, not its loop.
    bool WithinLongerRepetition() const {
        if (!refused_ || refused_->loop.pairs <= best_.pairs) return false;
        const LoopCandidate& longer = refused_->loop;
        return best_.start >= longer.start &&
               best_.start + best_.period + best_.pairs <= longer.start + longer.period + longer.pairs;
    }

    // Whether a refused run is worth telling the user of: the music repeated
    // for kMinimumBodyMs (a pass cut short by the end of the log, to the end),
    // not a few writes that happen to agree.
    bool IsRepetition(const LoopCandidate& loop, const Judgement& judgement) const {
        if (judgement.verdict == Verdict::TooShort) return false;
        uint32_t repeatedMs = log_.MsAt(loop.start + loop.pairs - 1) - log_.MsAt(loop.start);
        if (judgement.verdict == Verdict::PassIncomplete) {
            repeatedMs = std::max(repeatedMs, log_.LogEndMs() - log_.MsAt(loop.start + loop.period));
        }
        return repeatedMs >= kMinimumBodyMs;
    }

    struct Refused {
        LoopCandidate loop;
        Judgement judgement;
    };

    SoundWriteView writes_;
    LogTimes log_;
    uint32_t band_;
    Hearing hearing_;
    bool found_ = false;
    LoopCandidate best_;
    LoopRule bestRule_ = LoopRule::WholeBody;
    std::optional<Refused> refused_;  // the longest repetition that is no loop
    std::optional<uint32_t> endedBody_;  // ticks: the body of a song that played whole passes, then fell silent
};

}  // namespace

LoopSearch FindLoop(SoundWriteView writes, uint32_t endTicks, uint32_t soundEndTicks, TickClock clock,
                    Hearing hearing) {
    return LoopSearcher(writes, endTicks, soundEndTicks, clock, hearing).Run();
}

}  // namespace vemto
