#pragma once
// The automatic mode's job: one file from path to outcome, with no start
// second given. It finds where the log repeats itself and writes one finished
// looping file: the intro once, then the body forever.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/automatic/loop_file_check.h"
#include "engine/automatic/loop_finder.h"
#include "engine/automatic/log_source.h"
#include "engine/picture/log_picture.h"
#include "engine/support/job_outcome.h"

namespace vemto {

// The loop found: the first writes of its first two passes. The file loops
// back to the first and is cut at the second.
struct LoopPoints {
    uint32_t startTicks = 0;  // S98 ticks, VGM samples, from the start of the stream
    uint32_t cutTicks = 0;
    uint32_t startMs = 0;
    uint32_t cutMs = 0;
    uint32_t startOffset = 0;  // file offsets: the loop offset
    uint32_t cutOffset = 0;    // and where the end marker goes
};

// Why a log has no loop, with the times the reason names.
struct NoLoopWhy {
    NoLoopReason reason = NoLoopReason::NoRepetition;
    uint32_t fromMs = 0;
    uint32_t atMs = 0;
    uint32_t bodyMs = 0;  // the body of the repetition the reason names, where there is one
};

// What the automatic mode reports as it goes, besides unknown command bytes.
class AutoLoopEvents : public virtual JobEvents {
public:
    // Before the file is written: the loop and the name of the file it goes to.
    virtual void OnLoopFound(const LoopPoints& loop, std::u16string_view file) = 0;
    virtual void OnNoLoop(const NoLoopWhy& why) = 0;
};

struct AutoLoopOutcome : JobOutcome {
    LogFormat format = LogFormat::S98;  // the input's kind, as far as it was told
    std::optional<LoopPoints> loop;     // LoopWritten, CheckFailed, CannotWrite: the loop
    std::optional<NoLoopWhy> noLoop;    // NoLoop: why
    std::optional<LoopWhy> why;         // the loop or NoLoop: the rules that made the answer
};

// Reads the file at `inputPath` (S98 of any chips, VGM or VGZ), finds its loop
// and writes outputBase + ".loop.s98" (".loop.vgm"): the input up to the write
// where the second pass begins, the end marker and the tag block, the loop
// offset at the first write of the first pass. Reports the loop (or why there
// is none) to `events`, and writes the search log when asked. A log that does
// not loop gets no file.
// With `rows`, the rows of the log's picture are collected in the same walk
// that decodes it (left empty when the log was not decoded).
AutoLoopOutcome RunAutoLoopSearch(std::u16string_view inputPath, std::u16string_view outputBase, bool writeLog,
                                  AutoLoopEvents& events, std::optional<LogRows>* rows = nullptr);

// Whether a loop file was written: it passed its check and got its name.
enum class Written { Yes, No, FailedCheck };

// Writes the loop file `name` of a loaded log, cut as `cut` says (the input's
// bytes up to the cut, the end marker, the tag), checked before it gets its
// name (loop_file_check.h). Rewrites the header fields of the loaded image.
Written WriteLoopFileOf(LoadedLog& log, std::u16string_view name, const LoopCut& cut);

}  // namespace vemto
