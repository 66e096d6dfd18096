#pragma once
// Decoding of the S98 command stream into the table of pitch-register writes
// (pitch_registers.h says which are kept).

#include <cstdint>
#include <optional>
#include <span>

#include "engine/formats/pitch_registers.h"
#include "engine/formats/s98.h"
#include "engine/formats/tick_clock.h"
#include "engine/support/job_outcome.h"

namespace vemto {

// Counts the writes of the stream (the bytes from the dump-data offset on) that
// pass both tests, reporting each of the first 1000 unknown command bytes and,
// after the walk, how many more were left out (command_stream.h).
// The end of the bytes ends the stream like an end marker.
int32_t CountPitchEvents(std::span<const uint8_t> stream, int32_t channel, JobEvents& events);

// Fills `table` with the kept writes of the stream that starts at `dumpOffset`,
// in stream order, with file offsets and times in milliseconds. Writes at most
// table.size() entries; given the count of CountPitchEvents it writes exactly that many.
void FillEventTable(const S98Image& image, uint32_t dumpOffset, std::span<PitchEvent> table,
                    uint32_t numerator, uint32_t denominator, int32_t channel);

struct DecodedEvents {
    int32_t count = 0;           // entries filled
    int32_t firstAtOrAfter = 0;  // FindEventAtTime(table, targetMs, count), found while filling
};

// Both passes in one walk: fills `table`, which must have room for every
// register write of the stream (its length / 3 is enough), reports unknown
// command bytes as CountPitchEvents does, and finds the first entry at or after
// `targetMs` on the way. With `untilMs`, filling stops after the first entry,
// from that one on, whose time is not below `untilMs` (read as unsigned): the
// entries are then a prefix of the whole table, and the rest of the stream is
// walked only for its unknown command bytes.
DecodedEvents DecodePitchEvents(const S98Image& image, uint32_t dumpOffset, std::span<PitchEvent> table,
                                uint32_t numerator, uint32_t denominator, int32_t channel, int32_t targetMs,
                                std::optional<int32_t> untilMs, JobEvents& events);

// The first index whose timeMs is not below `targetMs` (read as unsigned), or
// the count when there is none; 0 for a count of 0 or less.
int32_t FindEventAtTime(std::span<const PitchEvent> table, int32_t targetMs, int32_t count);

}  // namespace vemto
