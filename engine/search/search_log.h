#pragma once
// The optional text log of every kept write of one search.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/formats/s98.h"

namespace vemto {

// Writes inputPath + ".log" with every entry of the table when `writeLog` is
// set; does nothing otherwise. A log that cannot be created or fully written is
// not reported, and a partial one is removed.
void WriteSearchLog(bool writeLog, std::u16string_view inputPath, std::span<const PitchEvent> table, int32_t count);

// One entry line: "%8d:%8x:%02x,%02x,%02x\r\n" of timeMs, offset, port, reg, data.
void AppendLogLine(std::string& out, const PitchEvent& event);

}  // namespace vemto
