#pragma once
// Which loop a log has. The passes are compared by their bytes first: where a
// log repeats byte for byte (timer writes aside), that is the seam a ripper
// cuts at, every write in place. What the chips play (the chip models) decides
// where the bytes disagree, moves a byte loop back where the notes repeat
// earlier with the seam on corresponding writes, and says where the music
// ended: a byte loop that starts in the silence after it is refused.

#include <span>

#include "engine/automatic/loop_finder.h"
#include "engine/formats/tick_clock.h"
#include "engine/writes/channel_timeline.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

// Every write of a log by its bytes, as the choice reads it: a packed table
// (the automatic mode's) or a plain one.
struct ByteWrites {
    ByteWrites(const PackedWriteTable& table)  // NOLINT: either table reads alike
        : writes(table.Writes()), endTicks(table.endTicks), soundEndTicks(table.soundEndTicks) {}
    ByteWrites(const SoundWriteTable& table)  // NOLINT
        : writes(table.Writes()), endTicks(table.endTicks), soundEndTicks(table.soundEndTicks) {}

    SoundWriteView writes;
    uint32_t endTicks = 0;
    uint32_t soundEndTicks = 0;
};

// A log decoded both ways: every write by its bytes, and what the chips play,
// decoded as far as the choice reads it.
struct HeardAndBytes {
    HeardTable& heard;             // Hearing::Notes
    ByteWrites bytes;              // Hearing::Bytes
    const SeamSound& sound;        // what the channels play, as the walk that fills `heard` hears it
};

// The loop chosen: its search (its loop indexes `writes`, its why says how it
// was found, accepted and moved) and the table it indexes.
struct LogLoop {
    LoopSearch search;
    SoundWriteView writes;
};

// Finds the loop of a log decoded both ways, by the choice of loop_rules.h:
// NotFound with the reason the notes give (the bytes' where the song played
// through byte for byte and fell silent), OutOfMemory when a working table
// cannot be allocated. The answer's why names every rule that made it.
LogLoop FindLogLoop(const HeardAndBytes& log, TickClock clock);

}  // namespace vemto
