#pragma once
// What the check of a file's own loop finds, as plain records: where its
// loop point is broken, where the loop should start, how many passes its body
// holds, and each channel that sounds otherwise after the jump. The picture
// carries them as the check answered (engine/picture/log_picture.h).

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/formats/chip_models.h"
#include "engine/formats/file_point.h"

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
    uint8_t number = 0;    // which chip of its kind: 0 the first, 1 the second …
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

}  // namespace vemto
