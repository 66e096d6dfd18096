#pragma once
// The check of a file that already loops: whether the loop its header names
// is one the automatic mode would write. The file's playing order (the whole
// stream, then the body again and again) is laid out as a log of three passes
// and judged by the automatic mode's own rules: where that log's loop starts
// and how long its body is tell a late start and whole passes; what every
// channel plays after the jump, against what it played after the intro, tells
// a seam that sounds otherwise. A broken loop point is told from the header
// and the stream alone.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/automatic/auto_loop_job.h"
#include "engine/check/check_findings.h"
#include "engine/support/job_outcome.h"

namespace vemto {

// OutcomeKind LoopRight, LoopWrong (with findings) or NoLoopPoint, or a refusal.
struct LoopCheckOutcome : JobOutcome {
    LogFormat format = LogFormat::S98;
    std::optional<FilePoint> loopStart;  // the file's loop, where its loop point is sound
    std::optional<FilePoint> loopEnd;    // (the end marker)
    std::vector<CheckFinding> findings;
    std::optional<RightLoop> right;      // where a finding tells it
    std::optional<Written> fixed;        // with fix and a right loop: the file JobOutcome::file names
};

// Reads the file at `inputPath` (S98 of any chips, VGM, VGZ) and judges its
// loop. With `fix` and a right loop known, writes it to outputBase +
// ".loop.s98" (".loop.vgm") as the automatic mode writes its files. The input
// is never written. Unknown commands go to `events`.
LoopCheckOutcome RunLoopCheck(std::u16string_view inputPath, std::u16string_view outputBase, bool fix,
                              JobEvents& events);

}  // namespace vemto
