#pragma once
// When a repetition in a log is its loop. The loop search judges each
// repetition it finds by these rules, and the check of every loop file judges
// the file's loop by them again.
//
// A repetition is a run of writes that the writes `period` places later repeat
// as the same music (same_music.h). It is a loop when its body lasts at least
// kMinimumBodyMs and the log does not go on with other music:
// - where at least one whole body repeated, what follows the repetition (other
//   music, a new scene) lasts at most kMaximumTailMs;
// - where less than a whole body repeated, the log stops there: the recording
//   ends, the music fades (only level and volume writes change while the other
//   writes go on) or stops (its last writes within kStopBurstMs), and the part
//   that repeated covers at least 3/4 of a body;
// - a log silent for kSilentEndMs or more at its end has ended, unless the
//   silence is a rest of the music: the repetition reaches the last write, and
//   in the pass before, the music rested at least as long after the same write.
//   A pass cut short by the end of the recording must likewise have rested as
//   long as the pass before did after the same write.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/formats/tick_clock.h"
#include "engine/writes/same_music.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

// A body shorter than this is no loop (a held note rewritten every tick repeats
// with any period; one second is the shortest body a song has).
inline constexpr uint32_t kMinimumBodyMs = 1000;
// A partial last pass must cover at least 3/4 of a body: a recording is often
// stopped a few seconds before its second pass ends.
inline constexpr uint32_t kCoverageNumerator = 3;
inline constexpr uint32_t kCoverageDenominator = 4;
// After a whole body repeated, at most this much other music may follow.
inline constexpr uint32_t kMaximumTailMs = 20000;
// Writes this close together at the very end of a log are the player stopping
// the music (keys off, levels down), not more music.
inline constexpr uint32_t kStopBurstMs = 250;
// A log with no sound-shaping write for this long before its end has ended.
inline constexpr uint32_t kSilentEndMs = 4000;

// A log's writes and times as the loop rules read them.
class LogTimes {
public:
    LogTimes(std::span<const SoundWrite> writes, uint32_t endTicks, TickClock clock);

    std::span<const SoundWrite> Writes() const { return writes_; }
    TickClock Clock() const { return clock_; }
    uint32_t MsAt(size_t i) const { return clock_.Ms(writes_[i].ticks); }
    uint32_t LogEndMs() const { return logEndMs_; }
    // How long the log is silent after its last write.
    uint32_t SilenceMs() const { return silenceMs_; }
    // Whether the log has ended in silence (kSilentEndMs or more).
    bool EndsInSilence() const { return silenceMs_ >= kSilentEndMs; }
    // Where the music ends as the search sees it: the last write after a long
    // silence, else the end of the log.
    uint32_t MusicEndMs() const { return EndsInSilence() ? MsAt(writes_.size() - 1) : logEndMs_; }

private:
    std::span<const SoundWrite> writes_;
    TickClock clock_;
    uint32_t logEndMs_;
    uint32_t silenceMs_ = 0;
};

// A repetition: writes from `start` on, repeated `period` places later for `pairs` pairs.
struct Repetition {
    size_t start = 0;
    size_t period = 0;
    size_t pairs = 0;
    PassTiming timing;
};

enum class Verdict {
    Loop,
    TooShort,        // no body of kMinimumBodyMs
    PassIncomplete,  // the log ends before the pass covers enough of a body
    Breaks,          // other writes follow the repetition
    EndsInSilence,   // the music ended and the log is silent after it
};

struct Judgement {
    Verdict verdict = Verdict::TooShort;
    uint32_t fromMs = 0;   // where the repetition starts
    uint32_t breakMs = 0;  // Breaks: where the other writes begin
};

// Judges a repetition of the log by the rules above. Needs start + period +
// pairs <= writes.size() and a log of at least two writes.
Judgement JudgeRepetition(const LogTimes& log, const Repetition& repetition);

}  // namespace vemto
