#include "engine/automatic/loop_finder.h"

#include <algorithm>
#include <array>

#include "engine/support/c_buffer.h"

namespace vemto {

namespace {

// Where to look for the second pass: this long before the end of the log. The
// nearest anchor may lie in a fade-out; a farther one lies in the repetition.
constexpr std::array<uint32_t, 7> kAnchorsMs = {250, 500, 1000, 2000, 4000, 8000, 16000};
// Periods tried per anchor: those whose runs end at the anchor match furthest back.
constexpr size_t kPeriodsPerAnchor = 8;

// z[k] for k in [1, anchor): how many writes before the anchor agree in symbol
// with the writes k places earlier (the Z-function of the reversed prefix).
void MatchLengthsBackFrom(std::span<const SoundWrite> writes, size_t anchor, std::span<uint32_t> z) {
    const auto reversed = [&](size_t k) { return writes[anchor - 1 - k].symbol; };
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
    LoopSearcher(std::span<const SoundWrite> writes, uint32_t endTicks, TickClock clock)
        : writes_(writes), clock_(clock), band_(TimingBandTicks(clock)), logEndMs_(clock.Ms(endTicks)),
          endMs_(logEndMs_) {}

    LoopSearch Run() {
        const size_t n = writes_.size();
        if (n < 4 || endMs_ < MsAt(n - 1)) return {};
        const uint32_t silentMs = endMs_ - MsAt(n - 1);
        if (silentMs < kSilentEndMs) return Search();
        // A long silence at the end: the log is taken to end at its last write,
        // and loops only if the silence is a rest of the music.
        endMs_ = MsAt(n - 1);
        const LoopSearch search = Search();
        return search.outcome != LoopOutcome::Found || IsRestOfTheMusic(search.loop, silentMs) ? search : LoopSearch{};
    }

private:
    LoopSearch Search() {
        const size_t n = writes_.size();
        CBuffer<uint32_t> z;
        if (!z.Allocate(n)) return {LoopOutcome::OutOfMemory, {}};
        size_t previousAnchor = n;
        for (const uint32_t before : kAnchorsMs) {
            if (endMs_ < before) break;
            const size_t anchor = FirstWriteAtOrAfter(endMs_ - before);
            if (anchor < 2 || anchor == previousAnchor || InBestSecondPass(anchor)) continue;
            previousAnchor = anchor;
            MatchLengthsBackFrom(writes_, anchor, z.Span());
            for (const Period& p : BestPeriods(z.Span(), anchor, ShortestPeriodAt(anchor))) {
                if (p.length == 0) break;
                // The run can agree at most this far back and to the end of the log.
                const size_t most = size_t(p.length) + (n - anchor);
                if (Beats(most, p.period)) Consider(anchor, p.period);
            }
        }
        return found_ ? LoopSearch{LoopOutcome::Found, best_} : LoopSearch{};
    }

    // Whether `silentMs` of silence after the last write is the rest that
    // followed the same write in the pass before: the repetition reaches the
    // last write, and the earlier pass went on no sooner than that.
    bool IsRestOfTheMusic(const FoundLoop& loop, uint32_t silentMs) const {
        const size_t last = writes_.size() - 1;
        if (loop.start + loop.period + loop.pairs != writes_.size()) return false;
        const size_t counterpart = last - loop.period;
        const uint32_t restMs = MsAt(counterpart + 1) - MsAt(counterpart);
        return uint64_t(restMs) + kTimingBandMs >= silentMs;
    }

    uint32_t MsAt(size_t i) const { return clock_.Ms(writes_[i].ticks); }

    size_t FirstWriteAtOrAfter(uint32_t ms) const {
        size_t low = 0;
        size_t high = writes_.size();
        while (low < high) {
            const size_t mid = low + (high - low) / 2;
            if (MsAt(mid) < ms) low = mid + 1;
            else high = mid;
        }
        return low;
    }

    // The shortest period whose body, ending at the anchor, lasts kMinimumBodyMs.
    size_t ShortestPeriodAt(size_t anchor) const {
        const uint32_t last = MsAt(anchor - 1);
        size_t d = 1;
        while (d < anchor && last - MsAt(anchor - 1 - d) < kMinimumBodyMs) ++d;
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

    // Extends the runs `period` apart back and forth from the anchor, with one
    // timing band, and keeps the repetition if it is a loop and the best so far.
    void Consider(size_t anchor, size_t period) {
        TimingBand band(band_);
        size_t back = 0;
        while (back < anchor - period && Agree(writes_, anchor - period - 1 - back, anchor - 1 - back, band)) ++back;
        size_t forward = 0;
        while (anchor + forward < writes_.size() && Agree(writes_, anchor - period + forward, anchor + forward, band)) {
            ++forward;
        }
        const FoundLoop loop{anchor - period - back, period, back + forward};
        if (!IsLoop(loop) || !Beats(loop.pairs, loop.period)) return;
        best_ = loop;
        found_ = true;
    }

    bool IsLoop(const FoundLoop& loop) const {
        if (loop.pairs == 0) return false;
        const uint32_t startMs = MsAt(loop.start);
        const uint32_t bodyMs = MsAt(loop.start + loop.period) - startMs;
        uint32_t coveredMs = MsAt(loop.start + loop.pairs - 1) - startMs;
        // A repetition that reaches the last write went on to the end of the
        // log: a body that ends in a long rest is covered through the rest.
        if (loop.start + loop.period + loop.pairs == writes_.size()) {
            coveredMs = std::max(coveredMs, logEndMs_ - MsAt(loop.start + loop.period));
        }
        const uint32_t lastRepeatMs = MsAt(loop.start + loop.period + loop.pairs - 1);
        return bodyMs >= kMinimumBodyMs &&
               uint64_t(coveredMs) * kCoverageDenominator >= uint64_t(bodyMs) * kCoverageNumerator &&
               endMs_ - lastRepeatMs <= kMaximumTailMs;
    }

    std::span<const SoundWrite> writes_;
    TickClock clock_;
    uint32_t band_;
    uint32_t logEndMs_;  // the end of the log
    uint32_t endMs_;     // where the search takes it to end: its last write, after a long silence
    bool found_ = false;
    FoundLoop best_;
};

}  // namespace

LoopSearch FindLoop(std::span<const SoundWrite> writes, uint32_t endTicks, TickClock clock) {
    return LoopSearcher(writes, endTicks, clock).Run();
}

}  // namespace vemto
