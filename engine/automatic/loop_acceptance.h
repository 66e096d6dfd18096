#pragma once
// When a repetition in a log is its loop: one decision over how the log ends.
//
// A repetition is a run of writes that the writes `period` places later repeat
// as the same music (same_music.h); "silent", "a fade" and "a new sound" are
// what the chip models hear (sound_writes.h). The rules first describe what
// the log does after the last pair that agrees, then answer by a table:
//
//   repeated from the loop start   then the log                              answer
//   a whole body or more           ends; fades or stops, then no new sound   loop
//                                  plays other music, up to kMaximumTailMs   loop
//                                  plays other music, then stays silent      no loop: the song ended
//                                    (kSilentEndMs or more)
//                                  plays other music for longer              no loop: it breaks
//   whole passes only              stays silent (not a rest)                 no loop: the song ended
//   at least 3/4 of a body         ends within the music's own rest          loop
//                                    (in the log's ticks)
//                                  fades, then no new sound                  loop
//   less than a whole body         anything else                             no loop, with its reason
//
// A body lasts at least kMinimumBodyMs. Whole passes only (two or more, the
// repetition ending where a pass ends), then a silence of kSilentEndMs or more
// (not a rest of the music) is a song that ended: its last phrase played
// twice, or the song played through; a recording cut off once the next pass
// had begun, or faded out, loops.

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
// A log silent for this long after its music has ended there.
inline constexpr uint32_t kSilentEndMs = 4000;

// A log's writes and times as the loop rules read them.
class LogTimes {
public:
    LogTimes(std::span<const SoundWrite> writes, uint32_t endTicks, uint32_t soundEndTicks, TickClock clock);

    std::span<const SoundWrite> Writes() const { return writes_; }
    TickClock Clock() const { return clock_; }
    uint32_t MsAt(size_t i) const { return clock_.Ms(writes_[i].ticks); }
    uint32_t LogEndMs() const { return clock_.Ms(endTicks_); }
    uint32_t EndTicks() const { return endTicks_; }
    // Where the music last sounded (the end of the log while something sounds there).
    uint32_t MusicEndMs() const { return clock_.Ms(soundEndTicks_); }
    // How long the log is silent after its music.
    uint32_t SilenceTicks() const { return endTicks_ - soundEndTicks_; }
    // Whether the music ended and the log stayed silent for kSilentEndMs or more.
    bool EndsInSilence() const { return LogEndMs() - MusicEndMs() >= kSilentEndMs; }
    // How long nothing changes at the end of the log: no write, no heard change.
    uint32_t StillFor() const {
        const uint32_t lastMs = writes_.empty() ? 0 : MsAt(writes_.size() - 1);
        return LogEndMs() > lastMs ? LogEndMs() - lastMs : 0;
    }

private:
    std::span<const SoundWrite> writes_;
    TickClock clock_;
    uint32_t endTicks_;
    uint32_t soundEndTicks_;
};

// A repetition: writes from `start` on, repeated `period` places later for `pairs` pairs.
struct Repetition {
    size_t start = 0;
    size_t period = 0;
    size_t pairs = 0;
    PassTiming timing;
};

// What the log does after the last pair of a repetition that agrees.
enum class Ending {
    LogEnds,     // the repetition reaches the last write
    FadesOut,    // the notes go on softer, then at most falls silent: no new sound
    Stops,       // it falls silent with no fade: no new sound
    OtherMusic,  // a new sound that the pass before did not play
};

struct EndingOf {
    Ending ending = Ending::LogEnds;
    size_t lastSame = 0;  // the last write of the later pass that is the music of the pass before (a fade's included)
    size_t other = 0;     // OtherMusic: the first new sound
};

// Describes the ending of a repetition. Needs start + period + pairs <= writes.size().
EndingOf DescribeEnding(const LogTimes& log, const Repetition& repetition);

enum class Verdict {
    Loop,
    TooShort,        // no body of kMinimumBodyMs
    PassIncomplete,  // the log ends before the pass covers enough of a body
    Breaks,          // other music follows the repetition
    EndsInSilence,   // the music ended and the log is silent after it
};

struct Judgement {
    Verdict verdict = Verdict::TooShort;
    uint32_t fromMs = 0;   // where the repetition starts
    uint32_t breakMs = 0;  // Breaks: where the other music begins
    bool wholeBody = false;  // a whole body repeated
};

// Writes this close together at the very end of a log are the player stopping
// the music (keys off, levels down), not more music: the byte rules' stop.
inline constexpr uint32_t kStopBurstMs = 250;

// Where the music of a log compared by its bytes ends: its last write when
// nothing is written for kSilentEndMs or more after it, else the end of the
// log. For LogTimes of a table decoded with Hearing::Bytes.
uint32_t ByteMusicEndTicks(std::span<const SoundWrite> writes, uint32_t endTicks, TickClock clock);

// Whether a repetition ends where one of its passes ends, give or take the
// band of its timing (or a player's stop, kStopBurstMs, into the next pass): a
// song played through whole passes. Needs start +
// period + pairs <= writes.size() and period > 0.
bool EndsOnAPassBoundary(const LogTimes& log, const Repetition& repetition);

// Judges a repetition of a log compared write by write by its bytes, where
// silence is no write: a repetition is a loop when its body lasts at least
// kMinimumBodyMs and
// - a whole body repeated and at most kMaximumTailMs of other writes follow;
// - less than a whole body repeated and the log stops there (it ends, fades
//   with only level writes changing, or stops within kStopBurstMs), the part
//   repeated covering 3/4 of a body;
// - a log still for kSilentEndMs at its end has ended, unless the stillness is
//   a rest of the music or the music faded out after a whole body.
// Needs what JudgeRepetition needs, and a LogTimes whose music end is
// ByteMusicEndTicks.
Judgement JudgeByteRepetition(const LogTimes& log, const Repetition& repetition);

// Judges a repetition of the log by the table above. Needs start + period +
// pairs <= writes.size() and a log of at least two writes.
Judgement JudgeRepetition(const LogTimes& log, const Repetition& repetition);

}  // namespace vemto
