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
#include "engine/formats/chip_models.h"
#include "engine/support/job_outcome.h"

namespace vemto {

enum class FindingKind : uint8_t { LoopPointBroken, StartsLate, WholePasses, SeamSoundsOtherwise };

// The header field of a broken loop point.
enum class LoopField : uint8_t { LoopOffset, LoopSamples, TotalSamples };

// What is wrong with it.
enum class BrokenHow : uint8_t {
    OutsideStream,  // the loop offset lies before the first command or past the file
    InsideCommand,  // it does not start a command
    AtOrAfterEnd,   // it lies at or after the end marker
    Zero,           // loop samples 0
    Disagrees,      // a count other than the one the stream gives
};

// What sounds otherwise on a channel after the jump (bits).
enum SeamAspect : uint8_t { kSeamKeyed = 1, kSeamPitch = 2, kSeamInstrument = 4, kSeamLoudness = 8 };

// A channel that plays otherwise after the jump than after the intro.
struct SeamChannel {
    uint8_t instance = 0;  // as HeardChange names it
    Chip chip = Chip::Unknown;
    uint8_t channel = 0;
    uint8_t aspects = 0;       // SeamAspect bits, where it first differs
    ChannelSound atLoopStart;  // what it plays there the first time
    ChannelSound atJump;       // and after the jump
    double fromSeconds = 0;    // after the loop start: where it first differs
    double untilSeconds = 0;   // and where it last differs (the body's end when it never agrees)
};

struct CheckFinding {
    FindingKind kind = FindingKind::LoopPointBroken;
    // LoopPointBroken: the field, what is wrong, the value found and, where
    // the stream tells it, the value it should hold.
    LoopField field = LoopField::LoopOffset;
    BrokenHow how = BrokenHow::OutsideStream;
    uint32_t found = 0;
    std::optional<uint32_t> expected;
    // StartsLate: the earliest start of the same loop, and by how much the file's is late.
    FilePoint earliest;
    double lateSeconds = 0;
    // WholePasses: how many passes the body holds, and the length of one.
    uint32_t passes = 0;
    uint32_t bodyUnits = 0;
    double bodySeconds = 0;
    // SeamSoundsOtherwise: every channel that differs.
    std::vector<SeamChannel> channels;
};

// The loop the file should have: where it starts, and the write where its second pass begins.
struct RightLoop {
    FilePoint start;
    FilePoint end;
};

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
