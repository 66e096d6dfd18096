#pragma once
// The -o log of both searches, one text file beside the input: every kept
// write with its time and offset. The ordinary search logs its table; the
// automatic mode walks the input once more for its log, so that the log needs
// none of the search's memory.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/formats/s98.h"
#include "engine/formats/tick_clock.h"
#include "engine/formats/vgm.h"

namespace vemto {

// Writes inputPath + ".log" with every entry of the table when `writeLog` is
// set; does nothing otherwise. A log that cannot be created or fully written is
// not reported, and a partial one is removed.
void WriteSearchLog(bool writeLog, std::u16string_view inputPath, std::span<const PitchEvent> table, int32_t count);

// The automatic mode's log of an S98: every pitch write of the stream that
// starts at `dumpOffset`, as the ordinary search logs it with no channel chosen.
void WriteS98SearchLog(std::u16string_view inputPath, const S98Image& image, uint32_t dumpOffset, TickClock clock,
                       size_t devices);

// The automatic mode's log of a VGM: every write its search compares (every
// write but the timers', sound_writes.h), with its time, offset and first three bytes.
void WriteVgmSearchLog(std::u16string_view inputPath, std::span<const uint8_t> bytes, const VgmLayout& layout);

// One entry line: "%8d:%8x:%02x,%02x,%02x\r\n" of timeMs, offset, port, reg, data.
void AppendLogLine(std::string& out, const PitchEvent& event);

}  // namespace vemto
