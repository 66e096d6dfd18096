#pragma once
// What a job did with one file, and what it met on the way, as data: kinds,
// reasons and values (times, names, counts, offsets), never sentences. The
// window logic (window/job_words.h) words them in the user's language, and no
// decision reads a word of them.

#include <cstdint>
#include <string>
#include <string_view>

namespace vemto {

// Why a file was not searched.
enum class Refusal : uint8_t {
    // Refusals of the settings, which the window logic makes before any job.
    StartNotGiven,  // the start box ticked with no start second
    WrongChannel,   // a channel outside 0-8 (JobOutcome::typed holds the field's text)
    // The ordinary search's own.
    NoSearchTimes,  // no start or no length
    BadSearchTime,  // the window holds no write, or its times do not fit 32 bits
    // The input.
    CannotOpen,  // cannot be read as a whole file (JobOutcome::file names it)
    NotS98,
    WrongDevice,  // an S98 of a chip the ordinary search does not read
    UnsupportedVersion,
    NotVgm,
    InflatedTooLarge,  // a VGZ that would inflate past the bound
    BrokenGzip,
    // The check and the split.
    TooLong,  // the log's time does not fit the 32-bit counts its positions are given in
};

enum class OutcomeKind : uint8_t {
    Candidates,   // the ordinary search ran: `candidates` files (0: no candidate)
    LoopWritten,  // the automatic mode wrote `file`
    NoLoop,       // the automatic mode found no loop (AutoLoopOutcome says why)
    Refused,      // `refusal` says why
    OutOfMemory,
    CheckFailed,  // the loop file `file` failed its check and was removed
    CannotWrite,  // the loop file `file` could not be written
    // The check of a file that loops (engine/check/loop_check.h).
    LoopRight,    // its loop is one the automatic mode would write
    LoopWrong,    // it is not: LoopCheckOutcome says what is wrong
    NoLoopPoint,  // the file does not loop
    // The split of a log of many songs (engine/split/log_split.h).
    Split,        // every song found was written
    SplitFailed,  // a song's file could not be written
    NoSongs,      // the log holds no song
};

struct JobOutcome {
    OutcomeKind kind = OutcomeKind::Refused;
    Refusal refusal = Refusal::CannotOpen;  // Refused: why
    int32_t candidates = 0;                 // Candidates: how many matched; Split: how many songs
    std::u16string file;                    // see the kinds and refusals above; LoopWrong: the file --fix wrote
    std::u16string typed;                   // WrongChannel: the field's text

    // Whether the search ran to its end (found something or nothing).
    bool SearchRan() const {
        return kind == OutcomeKind::Candidates || kind == OutcomeKind::LoopWritten || kind == OutcomeKind::NoLoop;
    }
    // Whether the job did its work and found nothing wrong: a search that ran,
    // a check that found the loop right or none, or a split that wrote every song.
    bool Succeeded() const {
        return SearchRan() || kind == OutcomeKind::LoopRight || kind == OutcomeKind::NoLoopPoint ||
               kind == OutcomeKind::Split;
    }
};

inline JobOutcome OutcomeOf(OutcomeKind kind) {
    JobOutcome outcome;
    outcome.kind = kind;
    return outcome;
}

inline JobOutcome RefusedOutcome(Refusal why, std::u16string_view file = {}) {
    return {OutcomeKind::Refused, why, 0, std::u16string(file), {}};
}

inline JobOutcome OutOfMemoryOutcome() { return OutcomeOf(OutcomeKind::OutOfMemory); }

// What a decoding meets in a command stream, as it meets it.
class JobEvents {
public:
    virtual ~JobEvents() = default;
    // One of the first kUnknownCommandLinesShown unknown command bytes of a file.
    virtual void OnUnknownCommand(uint8_t command) = 0;
    // After the walk: `count` more unknown command bytes were not reported one by one.
    virtual void OnMoreUnknownCommands(uint64_t count) = 0;
};

}  // namespace vemto
