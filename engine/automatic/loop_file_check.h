#pragma once
// The check every loop file passes before it gets its name: what the writer can
// get wrong. It walks the file as written, command by command, with no table of
// the search's: the bytes before the cut are the input's, the end marker stands
// at the cut, the header fields and the tag hold what they must, the loop
// offset starts a command, and the time the file's own waits add up to at the
// loop offset and at the end marker is the time the search found there (so the
// loop lies where the search put it and the body is as long as it found). Which
// music repeats is the search's judgement, not the writer's, and is not judged
// again.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/formats/vgm.h"

namespace vemto {

// The loop a file was written for, in the input's offsets.
struct LoopCut {
    uint32_t cut = 0;         // the first write of the second pass: the end marker goes here
    uint32_t loopTarget = 0;  // the first write of the first pass
    uint32_t cutTicks = 0;    // ticks before the write at the cut, as the search decoded them
    uint32_t loopTicks = 0;   // and before the write at the loop target
};

// Checks S98 loop files cut from one input. Made before the file is written,
// while the input's header is as loaded.
class S98LoopFileCheck {
public:
    S98LoopFileCheck(std::span<const uint8_t> input, size_t devices);

    // Whether `written` is the loop file of `loop`.
    bool Passes(std::span<const uint8_t> written, const LoopCut& loop) const;

private:
    std::span<const uint8_t> input_;  // the image: the writer rewrites its header fields, kept in header_
    std::vector<uint8_t> header_;
    size_t devices_;                  // write commands are device × 2 + port
};

// Checks VGM loop files cut from one input, likewise.
class VgmLoopFileCheck {
public:
    VgmLoopFileCheck(std::span<const uint8_t> input, const VgmLayout& layout);

    bool Passes(std::span<const uint8_t> written, const LoopCut& loop) const;

private:
    std::span<const uint8_t> input_;
    std::vector<uint8_t> header_;
    VgmLayout layout_;
};

}  // namespace vemto
