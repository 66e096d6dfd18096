#pragma once
// The check every loop file passes before it gets its name. It reads the file
// as written and decodes the music anew rather than trusting the search's
// tables: the bytes before the cut are the input's, the end marker stands at
// the cut, the header fields and the tag hold what they must, the loop offset
// and the cut start writes, and the music from the loop offset on is, by the
// loop rules, what the input plays after the cut.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/formats/chips.h"
#include "engine/formats/tick_clock.h"
#include "engine/formats/vgm.h"
#include "engine/support/c_buffer.h"
#include "engine/writes/same_music.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

// The loop a file was written for, in the input's offsets.
struct LoopCut {
    uint32_t cut = 0;         // the first write of the second pass: the end marker goes here
    uint32_t loopTarget = 0;  // the first write of the first pass
    PassTiming timing;        // the passes' timing, as the search found it
};

// Checks S98 loop files cut from one input. Made before the file is written,
// while the input's header is as loaded.
class S98LoopFileCheck {
public:
    S98LoopFileCheck(std::span<const uint8_t> input, std::span<const Chip> chips, TickClock clock);

    // Whether `written` is the loop file of `loop`. `scratch`, when given, is
    // memory to decode into, given back (holding that decoding) on return.
    bool Passes(std::span<const uint8_t> written, const LoopCut& loop, CBuffer<SoundWrite>* scratch = nullptr) const;

private:
    std::span<const uint8_t> input_;  // the image: the writer rewrites its header fields, kept in header_
    std::vector<uint8_t> header_;
    std::vector<Chip> chips_;
    TickClock clock_;
};

// Checks VGM loop files cut from one input, likewise.
class VgmLoopFileCheck {
public:
    VgmLoopFileCheck(std::span<const uint8_t> input, const VgmLayout& layout);

    bool Passes(std::span<const uint8_t> written, const LoopCut& loop, CBuffer<SoundWrite>* scratch = nullptr) const;

private:
    std::span<const uint8_t> input_;
    std::vector<uint8_t> header_;
    VgmLayout layout_;
};

}  // namespace vemto
