#include "engine/automatic/loop_file_check.h"

#include <algorithm>
#include <optional>

#include "engine/automatic/loop_acceptance.h"
#include "engine/formats/s98.h"
#include "engine/support/byte_reader.h"
#include "engine/writes/sound_writes.h"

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

struct LoopTicks {
    uint32_t atLoop;  // ticks before the write at the loop target
    uint32_t atCut;   // and before the write at the cut
};

// Whether the repetition from `loopTarget` to `cut` in an input's sound writes
// is a loop, with the passes' timing as found: `decode(stop)` decodes them, up
// to one body past the cut at first. When the whole body after the cut is the
// same music as the body from the loop target, it loops; else (the log ends,
// fades or stops within it) the loop rules judge the whole log. The ticks at
// both ends when it loops; both offsets must be those of writes.
template <class Decode>
std::optional<LoopTicks> MusicLoops(Decode&& decode, const LoopCut& loop, TickClock clock,
                                    CBuffer<SoundWrite>* scratch) {
    std::optional<SoundWriteTable> sound;
    // The scratch memory goes back to its owner, holding the last decoding.
    struct GiveBack {
        std::optional<SoundWriteTable>& table;
        CBuffer<SoundWrite>* scratch;
        void Now() {
            if (scratch != nullptr && table) *scratch = std::move(table->writes);
        }
        ~GiveBack() { Now(); }
    } giveBack{sound, scratch};
    std::optional<OneBodyPast> stop = OneBodyPast{loop.loopTarget, loop.cut};
    for (;;) {
        giveBack.Now();
        sound = decode(stop);
        if (!sound) return std::nullopt;
        const std::span<const SoundWrite> writes = sound->Writes();
        const auto indexOf = [&](uint32_t offset) -> std::optional<size_t> {
            const auto it = std::lower_bound(writes.begin(), writes.end(), offset,
                                             [](const SoundWrite& w, uint32_t o) { return w.offset < o; });
            if (it == writes.end() || it->offset != offset) return std::nullopt;
            return size_t(it - writes.begin());
        };
        const auto first = indexOf(loop.loopTarget);
        const auto second = indexOf(loop.cut);
        if (!first || !second || *first >= *second) return std::nullopt;
        const size_t period = *second - *first;
        size_t pairs = 0;
        while (*second + pairs < writes.size() && Agree(writes, *first + pairs, *second + pairs, loop.timing)) ++pairs;
        const LoopTicks ticks{writes[*first].ticks, writes[*second].ticks};
        if (pairs >= period) return ticks;
        if (sound->whole) {
            const LogTimes log(writes, sound->endTicks, clock);
            const Verdict verdict = JudgeRepetition(log, Repetition{*first, period, pairs, loop.timing}).verdict;
            return verdict == Verdict::Loop ? std::optional(ticks) : std::nullopt;
        }
        stop.reset();  // the body after the cut breaks off: the rules need the whole log
    }
}

}  // namespace

S98LoopFileCheck::S98LoopFileCheck(std::span<const uint8_t> input, std::span<const Chip> chips, TickClock clock)
    : input_(input), header_(CopyHeader(input)), chips_(chips.begin(), chips.end()), clock_(clock) {}

bool S98LoopFileCheck::Passes(std::span<const uint8_t> written, const LoopCut& loop,
                              CBuffer<SoundWrite>* scratch) const {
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

    // The image holds the written bytes up to the cut (its header fields as
    // rewritten) and the input's from there on: its writes are the loop file's
    // up to the end marker, then what the loop must repeat. Both offsets must
    // start writes of that stream.
    const uint32_t dump = FieldOf(header_, kS98DumpOffset);
    const auto decode = [&](std::optional<OneBodyPast> stop) {
        return DecodeSoundWrites(input_, dump, chips_, nullptr, scratch, stop);
    };
    return MusicLoops(decode, loop, clock_, scratch).has_value();
}

VgmLoopFileCheck::VgmLoopFileCheck(std::span<const uint8_t> input, const VgmLayout& layout)
    : input_(input), header_(CopyHeader(input)), layout_(layout) {}

bool VgmLoopFileCheck::Passes(std::span<const uint8_t> written, const LoopCut& loop,
                              CBuffer<SoundWrite>* scratch) const {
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

    // The music, and the samples that the header counts: to the cut, and of one body.
    const auto decode = [&](std::optional<OneBodyPast> stop) {
        return DecodeVgmSoundWrites(input_, layout_, nullptr, scratch, stop);
    };
    const auto ticks = MusicLoops(decode, loop, TickClock(1, kVgmSampleRate), scratch);
    return ticks && FieldOf(written, uint32_t(VgmField::TotalSamples)) == ticks->atCut &&
           FieldOf(written, uint32_t(VgmField::LoopSamples)) == ticks->atCut - ticks->atLoop;
}

}  // namespace vemto
