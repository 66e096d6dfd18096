#include "engine/automatic/loop_file_check.h"

#include <algorithm>
#include <optional>

#include "engine/formats/command_stream.h"
#include "engine/formats/s98.h"
#include "engine/formats/vgm_walk.h"
#include "engine/support/byte_reader.h"

namespace vemto {

namespace {

constexpr uint32_t kS98TagOffset = 0x10;
constexpr uint32_t kS98DumpOffset = 0x14;
constexpr uint32_t kS98LoopOffset = 0x18;
constexpr uint8_t kS98End = 0xFD;
constexpr uint8_t kVgmEnd = 0x66;
// Enough of a header for every field either format's loop file rewrites.
constexpr size_t kHeaderCopy = 0x40;

std::vector<uint8_t> CopyHeader(std::span<const uint8_t> input) {
    const auto head = input.first(std::min(input.size(), kHeaderCopy));
    return {head.begin(), head.end()};
}

// The input's byte at `at` as loaded: the header from its copy.
uint8_t InputByte(std::span<const uint8_t> input, const std::vector<uint8_t>& header, size_t at) {
    return at < header.size() ? header[at] : input[at];
}

uint32_t FieldOf(std::span<const uint8_t> bytes, uint32_t at) { return LoadU32LE(bytes, at).value_or(0); }

// Whether `written` holds the input's bytes before `cut`, but for the header
// fields (four bytes each, at `rewritten`, within the header) that a loop file sets.
bool SamePrefix(std::span<const uint8_t> written, std::span<const uint8_t> input, const std::vector<uint8_t>& header,
                uint32_t cut, std::span<const uint32_t> rewritten) {
    if (written.size() <= cut || input.size() < cut) return false;
    const size_t head = std::min<size_t>(header.size(), cut);
    for (size_t at = 0; at < head; ++at) {
        const bool field = std::any_of(rewritten.begin(), rewritten.end(),
                                       [&](uint32_t f) { return at >= f && at < size_t(f) + 4; });
        if (!field && written[at] != header[at]) return false;
    }
    return std::equal(written.begin() + std::ptrdiff_t(head), written.begin() + std::ptrdiff_t(cut),
                      input.begin() + std::ptrdiff_t(head));
}

// Walks a file's commands, adding up their waits: where the loop target
// starts a command, the ticks before it; and the ticks to the end of the stream.
struct TimeWalk {
    uint32_t loopTarget;
    uint32_t ticks = 0;
    std::optional<uint32_t> atLoop;
    bool pastEnd = false;  // a command at or after the cut: the stream does not end there
    uint32_t cut;

    void At(size_t offset) {
        if (offset == loopTarget) atLoop = ticks;
        if (offset >= cut) pastEnd = true;
    }
    // S98
    void OnWrite(size_t at, uint8_t, uint8_t, uint8_t) { At(at); }
    void OnTicks(uint32_t n) { ticks += n; }
    void OnUnknown(uint8_t) {}
    // VGM
    void OnChipWrite(size_t at, uint8_t, Chip, uint8_t, uint8_t, uint8_t) { At(at); }
    void OnCommand(size_t at, std::span<const uint8_t>) { At(at); }
    void OnWait(uint32_t n) { ticks += n; }

    bool Holds(const LoopCut& loop) const {
        return !pastEnd && atLoop == loop.loopTicks && ticks == loop.cutTicks;
    }
};

}  // namespace

S98LoopFileCheck::S98LoopFileCheck(std::span<const uint8_t> input, size_t devices)
    : input_(input), header_(CopyHeader(input)), devices_(devices) {}

bool S98LoopFileCheck::Passes(std::span<const uint8_t> written, const LoopCut& loop) const {
    const uint32_t rewritten[] = {kS98TagOffset, kS98LoopOffset};
    if (header_.size() < kS98LoopOffset + 4 || loop.loopTarget >= loop.cut) return false;
    if (!SamePrefix(written, input_, header_, loop.cut, rewritten) || written[loop.cut] != kS98End) return false;
    if (FieldOf(written, kS98LoopOffset) != loop.loopTarget) return false;

    // The tag block as loaded follows the end marker, and the tag offset points at it.
    const uint32_t tag = FieldOf(header_, kS98TagOffset);
    const bool tagged = header_[3] == '3' && tag != 0;
    const std::span<const uint8_t> after = written.subspan(size_t(loop.cut) + 1);
    if (!tagged) {
        if (!after.empty() || FieldOf(written, kS98TagOffset) != tag) return false;
    } else if (tag > input_.size()) {
        if (!after.empty() || FieldOf(written, kS98TagOffset) != 0) return false;
    } else {
        if (FieldOf(written, kS98TagOffset) != loop.cut + 1 || after.size() != input_.size() - tag) return false;
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i] != InputByte(input_, header_, tag + i)) return false;
        }
    }

    TimeWalk walk{loop.loopTarget, 0, std::nullopt, false, loop.cut};
    WalkCommandStream(written, FieldOf(header_, kS98DumpOffset), walk,
                      uint8_t(std::min(devices_, kMaxS98Devices) * 2));
    return walk.Holds(loop);
}

VgmLoopFileCheck::VgmLoopFileCheck(std::span<const uint8_t> input, const VgmLayout& layout)
    : input_(input), header_(CopyHeader(input)), layout_(layout) {}

bool VgmLoopFileCheck::Passes(std::span<const uint8_t> written, const LoopCut& loop) const {
    const uint32_t rewritten[] = {uint32_t(VgmField::EndOfFile), uint32_t(VgmField::Gd3Offset),
                                  uint32_t(VgmField::TotalSamples), uint32_t(VgmField::LoopOffset),
                                  uint32_t(VgmField::LoopSamples)};
    if (loop.loopTarget >= loop.cut || loop.loopTarget < layout_.dataStart) return false;
    if (!SamePrefix(written, input_, header_, loop.cut, rewritten) || written[loop.cut] != kVgmEnd) return false;

    // The tag block follows the end command; the fields point at it and at the end.
    const std::span<const uint8_t> tag = layout_.gd3 ? *layout_.gd3 : std::span<const uint8_t>();
    const std::span<const uint8_t> after = written.subspan(size_t(loop.cut) + 1);
    if (!std::equal(after.begin(), after.end(), tag.begin(), tag.end())) return false;
    if (FieldOf(written, uint32_t(VgmField::EndOfFile)) != written.size() - uint32_t(VgmField::EndOfFile)) return false;
    const uint32_t gd3 = tag.empty() ? 0 : loop.cut + 1 - uint32_t(VgmField::Gd3Offset);
    if (FieldOf(written, uint32_t(VgmField::Gd3Offset)) != gd3) return false;
    if (FieldOf(written, uint32_t(VgmField::LoopOffset)) != loop.loopTarget - uint32_t(VgmField::LoopOffset)) {
        return false;
    }

    // The samples that the header counts: to the cut, and of one body.
    TimeWalk walk{loop.loopTarget, 0, std::nullopt, false, loop.cut};
    WalkVgmStream(written, layout_, walk);
    return walk.Holds(loop) && FieldOf(written, uint32_t(VgmField::TotalSamples)) == loop.cutTicks &&
           FieldOf(written, uint32_t(VgmField::LoopSamples)) == loop.cutTicks - loop.loopTicks;
}

}  // namespace vemto
