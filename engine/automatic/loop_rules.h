#pragma once
// Every rule that decides whether and where a log loops, in one place.
//
// A candidate is a run of writes that the writes `period` places later repeat
// as the same music (same_music.h), compared either by what the chips play
// (Hearing::Notes) or by every write's bytes (Hearing::Bytes; silence is then
// no write). Its facts are measured once (MeasureCandidate); then the first
// row of kCandidateRules whose comparison and test fit gives the verdict, and
// the answer names that row. The search's own refusals and the choice between
// the two comparisons are rows of the same kind (LoopRule), so that every
// answer can say which rules made it.
//
//   rule                        asks      when                                              verdict
//   body_too_short              both      the body lasts less than kMinimumBodyMs           no repetition
//                                           (one of a shorter stretch played over and over
//                                           lasts that stretch: a waveform written sample
//                                           by sample)
//   whole_passes_then_silence   notes     whole passes, no fade, then a silence that is     the song ended
//                                           no rest
//   fell_still                  bytes     no write for kSilentEndMs after the music, and    the song ended
//                                           not a fade after a whole body, nor a rest at
//                                           the last write of the repetition
//   whole_body_then_end         notes     a whole body, then the log ends, fades or stops   loop
//   other_music_then_silence    notes     a whole body, other music, then a silence         the song ended
//   other_music_too_long        both      a whole body, then more than kMaximumTailMs       it breaks
//                                           of other music
//   whole_body                  both      a whole body (then a short tail)                  loop
//   breaks_within_the_pass      both      other music before a whole body                   it breaks
//   stops_into_silence          notes     the music stops within the pass, silence after    the song ended
//   stops_with_the_log          notes     the music stops within the pass as the log ends   pass incomplete
//   silence_within_the_pass     notes     the log ends in a silence that is no rest,        the song ended
//                                           silence after the music
//   still_within_the_pass       notes     the same, the log stopping with the music         pass incomplete
//   pass_too_short              both      the part repeated covers less than 3/4 of a body  pass incomplete
//   still_after_the_pass        bytes     the log's last stillness is no rest               the song ended
//   pass_covered                both      3/4 of a body or more repeated, then the log      loop
//                                           ends, fades, or (bytes) stops within kStopBurstMs
//
// The search (loop_finder.h) then refuses the best candidate it accepted when
//   ended_every_pass            the song played whole passes and fell silent: a body of its passes is no loop
//   within_longer_repetition    it is a phrase within a longer repetition that is no loop
// and moves the start of a loop the bytes found:
//   seam_on_steady_timing       moved: on past a moment the logger stamped off the passes' steady
//                               distance by more than the jitter and a millisecond, to the first
//                               pair on it, at most 1 s on (the body is then the passes' own)
// and the choice (loop_choice.h) takes, in order:
//   bytes_first                 the loop the bytes find, every write in place (a ripper's seam)
//   byte_loop_after_the_music   refused: that loop starts where the chips no longer sound
//   partial_pass_not_heard_alike refused: less than a whole pass repeated in writes, but what they
//                               play differs (a timbre set before the part repeated is not the same)
//   notes_repeat_earlier        moved: the start back where the notes repeat more than 1 s earlier
//                               (each change played otherwise after 16 agreeing ones passed over),
//                               its seam sounding alike and either on the same write or, from the
//                               song's first second, with a first pass of more writes that differ
//                               from the next pass's in at most 1 in 32 of those (set-up written again)
//   played_through              no loop: the passes repeated byte for byte until the song fell silent
//   notes_where_bytes_find_none the loop the notes find where the bytes find none
//   seam_on_corresponding_writes moved: a loop found by the notes cut on the writes of the same moment

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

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
// Writes this close together at the very end of a log are the player stopping
// the music (keys off, levels down), not more music.
inline constexpr uint32_t kStopBurstMs = 250;

// Every rule, by the name the answers give it (RuleCode).
enum class LoopRule : uint8_t {
    // What the log is.
    NoRepetition,  // nothing repeats for a body
    SongEnded,     // the log fell silent after its music and nothing loops before
    // A candidate (kCandidateRules).
    BodyTooShort,
    WholePassesThenSilence,
    FellStill,
    WholeBodyThenEnd,
    OtherMusicThenSilence,
    OtherMusicTooLong,
    WholeBody,
    BreaksWithinThePass,
    StopsIntoSilence,
    StopsWithTheLog,
    SilenceWithinThePass,
    StillWithinThePass,
    PassTooShort,
    StillAfterThePass,
    PassCovered,
    // The search's refusals and its move.
    EndedEveryPass,
    WithinLongerRepetition,
    SeamOnSteadyTiming,
    // The choice between the comparisons.
    BytesFirst,
    ByteLoopAfterTheMusic,
    PartialPassNotHeardAlike,
    NotesRepeatEarlier,
    PlayedThrough,
    NotesWhereBytesFindNone,
    SeamOnCorrespondingWrites,
};

// The stable name of a rule ("whole_body", ...), as --json gives it.
std::string_view RuleCode(LoopRule rule);
// Every rule, in the order of the enum (for the schema test).
std::span<const LoopRule> AllLoopRules();

enum class Verdict {
    Loop,
    TooShort,        // no body of kMinimumBodyMs
    PassIncomplete,  // the log ends before the pass covers enough of a body
    Breaks,          // other music follows the repetition
    SongEnded,       // the music ended and the log is silent after it
};

// A log's writes and times as the rules read them, with where its music ends.
class LogTimes {
public:
    // `soundEndTicks` is the table's (SoundWriteTable): where the chips last
    // sounded. Compared by bytes, where silence is no write, the music ends
    // instead at the last write when nothing is written for kSilentEndMs after it.
    LogTimes(SoundWriteView writes, uint32_t endTicks, uint32_t soundEndTicks, TickClock clock,
             Hearing hearing);

    SoundWriteView Writes() const { return writes_; }
    TickClock Clock() const { return clock_; }
    Hearing Compared() const { return hearing_; }
    uint32_t MsAt(size_t i) const { return clock_.Ms(writes_.Ticks(i)); }
    uint32_t LogEndMs() const { return clock_.Ms(endTicks_); }
    uint32_t EndTicks() const { return endTicks_; }
    // Where the music last sounded (the end of the log while something sounds there).
    uint32_t MusicEndMs() const { return clock_.Ms(musicEndTicks_); }
    // How long the log is silent after its music.
    uint32_t SilenceTicks() const { return endTicks_ - musicEndTicks_; }
    // Whether the music ended and the log stayed silent for kSilentEndMs or more.
    bool FellSilent() const { return LogEndMs() - MusicEndMs() >= kSilentEndMs; }
    // How long nothing changes at the end of the log: no write, no heard change.
    uint32_t StillFor() const {
        const uint32_t lastMs = writes_.empty() ? 0 : MsAt(writes_.size() - 1);
        return LogEndMs() > lastMs ? LogEndMs() - lastMs : 0;
    }

private:
    SoundWriteView writes_;
    TickClock clock_;
    Hearing hearing_;
    uint32_t endTicks_;
    uint32_t musicEndTicks_;
};

// A candidate loop: writes from `start` on, repeated `period` places later
// (the body) for `pairs` pairs, at the distance `timing` gives.
struct LoopCandidate {
    size_t start = 0;   // L: index of the first write of the first pass
    size_t period = 0;  // P: writes in one body; the second pass begins at L + P
    size_t pairs = 0;   // writes from L on that agree with the writes P later (a moved loop: with
                        // the lone changes its walk back passed over)
    PassTiming timing;
};

// What the log does after the last pair of a repetition that agrees.
enum class Ending {
    LogEnds,     // the repetition reaches the last write
    FadesOut,    // the music goes on softer, then at most falls silent: no new sound
    Stops,       // it falls silent with no fade: no new sound
    OtherMusic,  // a new sound that the pass before did not play
};

// The facts of one candidate that the rules read, measured once.
struct CandidateFacts {
    Hearing hearing = Hearing::Notes;
    bool fits = false;             // the candidate lies within the log and has a pair
    uint32_t fromMs = 0;           // where the repetition starts
    uint32_t bodyMs = 0;
    bool wholeBody = false;        // a whole body or more repeated
    Ending ending = Ending::LogEnds;
    bool faded = false;            // the music went on softer after the repetition
    bool onPassBoundary = false;   // the repetition ended where a pass ends
    bool fellSilent = false;       // the log is silent for kSilentEndMs after its music
    bool restAtEnd = false;        // the stillness at the log's end is a rest the music makes
    bool stillLong = false;        // nothing changes for kSilentEndMs at the log's end
    bool silentAfterMusic = false; // the log goes on silent after its music (more than the band)
    uint32_t tailMs = 0;           // from the last write of the music repeated to the music's end
    uint32_t breakMs = 0;          // where the other music begins (the log's end when none does)
    bool coversEnough = false;     // what repeated covers 3/4 of a body
};

// Measures the facts of a candidate of `log`. A candidate that does not fit
// the log gets fits = false and nothing else.
CandidateFacts MeasureCandidate(const LogTimes& log, const LoopCandidate& candidate);

struct Judgement {
    Verdict verdict = Verdict::TooShort;
    LoopRule rule = LoopRule::BodyTooShort;  // the row that decided
    uint32_t fromMs = 0;
    uint32_t breakMs = 0;    // Breaks: where the other music begins
    bool wholeBody = false;  // a whole body repeated
};

// The verdict of the first row of the candidate table that fits the facts.
Judgement JudgeFacts(const CandidateFacts& facts);

// Judges a candidate of `log` by the table above.
inline Judgement JudgeCandidate(const LogTimes& log, const LoopCandidate& candidate) {
    return JudgeFacts(MeasureCandidate(log, candidate));
}

// Whether a candidate ends where one of its passes ends, give or take the
// band of its timing (or a player's stop, kStopBurstMs, into the next pass): a
// song played through whole passes. Needs a candidate that fits the log.
bool EndsOnAPassBoundary(const LogTimes& log, const LoopCandidate& candidate);

// Why a log has no loop, for the line that tells the user.
enum class NoLoopReason {
    NoRepetition,    // no run of writes repeats for a body of kMinimumBodyMs
    EndsInSilence,   // the song ended at atMs and the log is silent after it
    PassIncomplete,  // the music repeats from fromMs, but the log ends before a pass is complete
    Breaks,          // the repetition from fromMs breaks at atMs with other writes
};

// A move of the loop's start or cut by a rule of the choice.
struct LoopMove {
    LoopRule rule = LoopRule::NotesRepeatEarlier;
    uint32_t fromStartMs = 0, toStartMs = 0;
    uint32_t fromCutMs = 0, toCutMs = 0;
};

// A candidate that a rule refused, with the comparison that found it.
struct RefusedCandidate {
    LoopRule rule = LoopRule::BodyTooShort;
    Hearing hearing = Hearing::Notes;
    uint32_t fromMs = 0;
    uint32_t bodyMs = 0;
};

// Why an answer is what it is: the comparison that found the loop (or the
// best candidate refused), the choice's rule that took that comparison, the
// rule that accepted the loop (or refused the best candidate, or found
// nothing to refuse), each move of its start or cut, and the other candidates
// refused on the way.
struct LoopWhy {
    Hearing foundBy = Hearing::Bytes;
    LoopRule choice = LoopRule::BytesFirst;
    LoopRule rule = LoopRule::NoRepetition;
    std::vector<LoopMove> moves;
    std::vector<RefusedCandidate> refused;
};

// The verdict a rule gives (Loop for the rules that accept or move a loop).
Verdict VerdictOf(LoopRule rule);

}  // namespace vemto
