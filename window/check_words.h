#pragma once
// The check's answers in words: a line for each finding of a checked loop,
// the right loop and the file --fix wrote, in the current language, and the
// stable codes scripts read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/check/loop_check.h"
#include "engine/split/log_split.h"

namespace vemto {

// The lines after a checked file's verdict: one a finding (a seam, one a
// channel), then the right loop and the file written, where there are.
std::vector<std::u16string> CheckLines(const LoopCheckOutcome& checked);

// The lines after a split log's result: one a song, one a sound left out.
std::vector<std::u16string> SplitLines(const SplitOutcome& split);

// The findings' lines and the right loop's: CheckLines without the file written.
std::vector<std::u16string> FindingLines(const std::vector<CheckFinding>& findings,
                                         const std::optional<RightLoop>& right);

// The line of one channel of a seam that sounds otherwise.
std::u16string SeamChannelLine(const SeamChannel& channel);

// "OPNA FM1", "OPNA#2 FM1", "PSG A": a seam's channel as the picture's rows name it.
std::u16string ChannelLabel(const SeamChannel& channel);

// Stable names: "loop_point_broken", …; "loop_offset", …; "inside_command", …;
// the aspects of a seam ("keyed", "pitch", "instrument", "loudness").
std::string_view FindingCode(FindingKind kind);
std::string_view LoopFieldCode(LoopField field);
std::string_view BrokenCode(BrokenHow how);
std::vector<std::string_view> AspectCodes(uint8_t aspects);

}  // namespace vemto
