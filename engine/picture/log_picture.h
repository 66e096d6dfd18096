#pragma once
// A picture of a log and of what vemto answered about it, as plain data: the
// whole log on a time axis with one row per channel that sounds (or per chip
// that vemto has no model of), a mark for every note or write, and on top of
// them the loop start, the cut, the body and its replay, or for a log with no
// loop the repetition and where it broke or the music ended. A close-up of the
// seam lays the seconds around the cut over the same seconds one body earlier,
// so that a note more or less at the loop point shows.
//
// The picture holds times and kinds only. Its words are chosen by the window
// logic (window/picture_view.h), which also lays it out for every face and for
// the SVG writer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/automatic/loop_rules.h"
#include "engine/check/check_findings.h"
#include "engine/formats/chips.h"
#include "engine/formats/tick_clock.h"
#include "engine/support/job_outcome.h"
#include "engine/writes/channel_tracker.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

// What vemto answered about the log, in milliseconds from its start.
enum class AnswerKind : uint8_t {
    Loop,        // a loop was found: startMs .. endMs is the first pass
    NoLoop,      // none: `reason` says why, with its times
    Candidates,  // the ordinary search's rated candidates (-v)
    Refused,     // the file was refused or could not be searched
    Songs,       // the split of a log: each song's stretch of the log
    Checked,     // the check of a file with no loop to draw (none, or a broken loop point): its verdict only
};

// Why a log has no loop (the line vemto prints says the same).
enum class NoLoopKind : uint8_t {
    NoRepetition,    // nothing repeats for a body of a second or more
    EndsInSilence,   // the song ends at atMs and the log is silent after it
    PassIncomplete,  // the music repeats from fromMs, but the log ends before one pass is complete
    Breaks,          // the repetition from fromMs breaks at atMs, other writes follow
};

struct PictureCandidate {
    uint32_t startMs = 0;  // where the candidate's loop starts
    uint32_t bodyMs = 0;   // its body: the search's start point lies one body later
    uint32_t matchMs = 0;  // how long the music after it matches
};

// A channel the check found to sound otherwise after the loop's jump, with the
// chip numbered as the picture's rows number it (RowInstanceOfHeard).
struct CheckedChannel {
    uint8_t rowInstance = 0;
    SeamChannel seam;
};

// The check of a file's own loop, told above the picture: its verdict and
// findings as the check answered; the channels of a seam that sounds
// otherwise are marked in the seam's close-up.
struct PictureCheck {
    OutcomeKind verdict = OutcomeKind::LoopRight;
    std::vector<CheckFinding> findings;
    std::optional<RightLoop> right;
    std::vector<CheckedChannel> seamChannels;
};

// A song of a split log: its stretch of the log, from its first write to
// where its stretch ends.
struct PictureSong {
    uint32_t number = 0;  // 1, 2, … as the split numbers its files
    uint32_t startMs = 0;
    uint32_t endMs = 0;
    // Where the song loops: its loop start and cut in the log.
    std::optional<uint32_t> loopStartMs;
    std::optional<uint32_t> cutMs;
};

// The split of a log, told above the picture: its result and its songs.
struct PictureSplit {
    JobOutcome verdict;
    std::vector<PictureSong> songs;
};

struct PictureAnswer {
    AnswerKind kind = AnswerKind::Refused;
    // Loop: the first pass, from its first write to the cut.
    uint32_t startMs = 0;
    uint32_t endMs = 0;
    // NoLoop: the reason and its times; bodyMs, when known (not 0), lets the
    // picture lay the music at atMs over the music one body earlier.
    NoLoopKind reason = NoLoopKind::NoRepetition;
    uint32_t fromMs = 0;
    uint32_t atMs = 0;
    uint32_t bodyMs = 0;
    // Candidates: each rated candidate, the search's start point, and which
    // candidate matches longest (its seam is the one shown).
    std::vector<PictureCandidate> candidates;
    uint32_t searchStartMs = 0;
    std::optional<size_t> best;
    // The automatic mode: the rules that made its answer, told beside the picture.
    std::optional<LoopWhy> why;
    // The check: its verdict and findings (a Loop answer of the file's own loop).
    std::optional<PictureCheck> check;
    // Songs: the split's result and each song's stretch of the log.
    std::optional<PictureSplit> split;
};

// A mark on a row: a note from its key-on to its key-off (or the log's end),
// a one-shot such as a rhythm hit, or a chip write (a run of writes closer than kWriteRunGapMs is one mark).
enum class MarkKind : uint8_t { Note, Write };

inline constexpr uint32_t kWriteRunGapMs = 2;

struct PictureMark {
    uint32_t startMs = 0;
    uint32_t endMs = 0;  // a write or a note cut at once: endMs == startMs
    MarkKind kind = MarkKind::Note;
};

// A row: one channel a chip model follows, or one chip whose writes are
// marked as they come (a chip without a model, and the writes of a modelled
// chip that its model does not follow, such as sample data).
enum class RowKind : uint8_t { Channel, Chip };

struct PictureRow {
    RowKind kind = RowKind::Chip;
    uint8_t instance = 0;  // the chip: its S98 device, or its VGM kind and whether first or second
    Chip chip = Chip::Unknown;
    uint8_t channel = 0;   // Channel rows
    std::u16string name;   // "OPNA FM1", "OPN2#2 DAC …", "OPLL": chip and channel names, no words
    std::vector<PictureMark> marks;  // in time order
};

// A stretch of the time axis with a meaning.
enum class SpanKind : uint8_t {
    Body,        // the first pass: loop start to cut
    Replay,      // after the cut, the stretch that plays the body again
    Repetition,  // no loop: the music that repeats (from fromMs)
    Silence,     // no loop: after the song's end, the silent log
    Candidate,   // -v: a candidate's loop start to the search's start point
    Song,        // a split log: one song's stretch
};

struct PictureSpan {
    SpanKind kind = SpanKind::Body;
    uint32_t fromMs = 0;
    uint32_t toMs = 0;
    int candidate = -1;  // Candidate: its index in the answer; Song: its index in the split's songs
};

// A moment marked across every row, each with its label.
enum class MomentKind : uint8_t {
    LoopStart,    // the first pass begins
    Cut,          // the second pass begins: the loop file ends here
    RepeatsFrom,  // no loop: the repetition begins
    Breaks,       // no loop: the repetition breaks
    SongEnds,     // no loop: the music ends, silence follows
    LogEnds,      // no loop: the log ends before a pass is complete
    SearchStart,  // -v: the start point the candidates loop back from
};

struct PictureMoment {
    MomentKind kind = MomentKind::LoopStart;
    uint32_t ms = 0;
};

// A line of text about the whole picture, where no moment says it.
enum class NoteKind : uint8_t {
    NothingRepeats,  // no loop, no repetition to show
    Refused,         // the answer was a refusal
    Unreadable,      // the log's bytes could not be read as S98 or VGM
    Silent,          // the log has no writes to draw
};

// The close-up of the seam: marks within kSeamHalfMs of the seam (the cut, or
// where a repetition broke) and the marks one body earlier, moved on by the
// body, row by row. A mark agrees when the other pass has a mark of the same
// kind on the same row that starts within kSeamToleranceMs of it.
inline constexpr uint32_t kSeamHalfMs = 2000;
inline constexpr uint32_t kSeamToleranceMs = 10;

struct SeamMark {
    int32_t startMs = 0;  // relative to the seam: -kSeamHalfMs .. +kSeamHalfMs
    int32_t endMs = 0;
    MarkKind kind = MarkKind::Note;
    bool agrees = false;
};

struct SeamRow {
    size_t row = 0;                 // index into LogPicture::rows
    std::vector<SeamMark> earlier;  // the pass before, moved on by one body
    std::vector<SeamMark> later;    // around the seam itself
    // The check's seamChannels entry of this row's channel, which sounds
    // otherwise after the jump. Such a row is in the close-up even with no mark.
    std::optional<size_t> checked;
};

struct PictureSeam {
    uint32_t atMs = 0;    // the seam: the cut, or where the repetition broke
    uint32_t bodyMs = 0;  // the earlier pass lies this much before
    uint32_t beforeMs = 0;  // how far the close-up reaches either side (the log's bounds cut it)
    uint32_t afterMs = 0;
    std::vector<SeamRow> rows;  // rows with a mark in either pass, in row order
    size_t agreeing = 0;  // marks of both passes that agree
    size_t differing = 0; // marks that do not
};

struct LogPicture {
    AnswerKind answer = AnswerKind::Refused;
    uint32_t lengthMs = 0;  // the log's length: its last wait included
    std::vector<PictureRow> rows;
    std::vector<PictureSpan> spans;
    std::vector<PictureMoment> moments;
    std::vector<NoteKind> notes;
    std::optional<PictureSeam> seam;
    std::vector<PictureCandidate> candidates;  // -v, as answered
    std::optional<size_t> best;
    std::optional<LoopWhy> why;  // the automatic mode's reasons, as answered
    std::optional<PictureCheck> check;  // the check's verdict and findings, as answered
    std::optional<PictureSplit> split;  // the split's result and songs, as answered
};

// The rows of a log: what each channel played and each chip was written.
// Collects the channel tracker's changes into notes and chip writes into
// marks; exposed so that tests can feed it changes of their own.
class RowCollector {
public:
    // Names a row when it is first met: chip and channel names, no words.
    using RowNamer = std::u16string (*)(RowKind kind, uint8_t instance, Chip chip, uint8_t channel, const void* context);
    RowCollector(RowNamer namer, const void* context) : namer_(namer), context_(context) {}

    // A change the tracker told at the end of a moment, at `ms`. A note starts
    // at an attack or where a silent channel starts to sound; it ends where the
    // channel falls silent, or at the next note. An attack on a channel that
    // does not sound on (a rhythm hit, a sample, a key-on under a silent
    // level) is a note of no length.
    void Heard(const HeardChange& change, uint32_t ms);
    // A write that is marked as it comes (not followed by a chip model).
    void Written(uint8_t instance, Chip chip, uint32_t ms);
    // Ends the notes still sounding at `endMs` and returns the rows: channel
    // rows by chip and channel, each chip's own row after its channels.
    std::vector<PictureRow> Finish(uint32_t endMs);

private:
    size_t RowOf(RowKind kind, uint8_t instance, Chip chip, uint8_t channel);
    RowNamer namer_;
    const void* context_;
    std::vector<PictureRow> rows_;
    std::vector<std::optional<size_t>> openNote_;  // by row: the note still sounding
    std::unordered_map<uint32_t, size_t> rowIndex_;  // by kind, instance and channel
};

// The rows' number of the chip a HeardChange names `instance`: an S98's device
// as it is; a VGM's chips by kind and whether first or second.
uint8_t RowInstanceOfHeard(uint8_t instance, Chip chip, bool vgm);

// The short name of a chip kind: "OPNA", "PSG", "?" for an unknown one.
std::u16string_view ChipName(Chip chip);

// A channel's name from its chip's model, the chip not said again ("FM1", "A"
// for "PSG A"); empty for a chip without a model.
std::u16string ChannelNameOf(Chip chip, uint8_t channel);

// A chip as the rows name it: its kind, then "#2", "#3" … for a second or
// later chip of that kind (`number` counts from 0); a VGM command of a chip
// vemto does not know adds its command byte ("?b4").
std::u16string ChipInstanceName(Chip chip, int number, uint8_t command = 0);

// A channel as the rows name it: "OPNA FM1", "OPNA#2 FM1", "PSG#2 A"; the
// chip alone for a chip without a model.
std::u16string ChannelRowName(Chip chip, int number, uint8_t channel);

// Decodes a log's bytes (S98, VGM, or VGZ: the kind told by the first bytes)
// into its rows and length. Nothing when they are none of these.
struct LogRows {
    uint32_t lengthMs = 0;
    std::vector<PictureRow> rows;
};
std::optional<LogRows> ReadLogRows(std::span<const uint8_t> bytes);

// The picture of `rows` with `answer` drawn on them.
LogPicture PictureOfRows(LogRows rows, const PictureAnswer& answer);

// The picture of rows read from a log, or of none (an unreadable log), with
// the notes that say so or that the log has no sound.
LogPicture PictureOfLogRows(std::optional<LogRows> rows, const PictureAnswer& answer);

// Collects a log's rows as the loop search decodes it, so that a picture of
// the log costs no second walk: the same rows as ReadLogRows. `s98Chips` are
// an S98's device kinds (by device), empty for a VGM.
class RowsFromDecoding final : public HeardListener {
public:
    RowsFromDecoding(TickClock clock, std::span<const Chip> s98Chips);
    ~RowsFromDecoding() override;

    void Restart() override;
    void Heard(const HeardChange& change) override;
    void Written(uint8_t source, uint8_t instance, Chip chip, uint32_t ticks) override;
    void Ended(uint32_t ticks) override;

    // The rows, once the decoding has ended.
    LogRows Take();

private:
    struct State;
    uint8_t RowInstance(uint8_t source, uint8_t instance, Chip chip);
    TickClock clock_;
    std::vector<Chip> s98Chips_;
    std::unique_ptr<State> state_;
    LogRows rows_;
};

// The picture of the log in `bytes`: ReadLogRows, then PictureOfRows; a log
// that cannot be read gives the answer's marks on no rows, with the
// Unreadable note.
LogPicture BuildLogPicture(std::span<const uint8_t> bytes, const PictureAnswer& answer);

}  // namespace vemto
