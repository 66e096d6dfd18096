#include "engine/automatic/auto_loop_job.h"

#include <algorithm>

#include "engine/support/c_buffer.h"
#include "engine/search/candidate_search.h"
#include "engine/search/event_table.h"
#include "engine/automatic/loop_finder.h"
#include "engine/search/search_log.h"
#include "engine/automatic/sound_writes.h"
#include "engine/support/text.h"
#include "engine/support/texts.h"

namespace vemto {

namespace {

// Lines that nobody sees: the log's decoding pass repeats what the loop
// search's decoding already reported.
class NoLines final : public ResultList {
public:
    void Append(std::u16string_view) override {}
};

// The search log of every pitch write, as the ordinary search writes it.
bool WriteLogOfPitchWrites(const LoadedS98& loaded, std::u16string_view inputPath) {
    const std::span<const uint8_t> stream =
        loaded.image.bytes.subspan(std::min<size_t>(loaded.dumpOffset, loaded.image.bytes.size()));
    NoLines quiet;
    const int32_t count = CountPitchEvents(stream, NoChannelFilter, quiet);
    CBuffer<PitchEvent> entries;
    if (!entries.Allocate(size_t(count))) return false;
    FillEventTable(loaded.image, loaded.dumpOffset, entries.Span(), loaded.numerator, loaded.denominator,
                   NoChannelFilter);
    WriteSearchLog(true, inputPath, entries.Span(), count);
    return true;
}

std::u16string LoopLine(uint32_t startMs, uint32_t endMs, std::u16string_view name) {
    return std::u16string(texts::kLoopFoundHead) + ClockText(startMs) + std::u16string(texts::kLoopFoundEnd) +
           ClockText(endMs) + std::u16string(texts::kLoopFoundBody) + ClockText(endMs - startMs) +
           std::u16string(texts::kLoopFoundFile) + FileNamePart(name) + std::u16string(texts::kCandidateWrittenTail);
}

}  // namespace

SearchResult RunAutoLoopSearch(std::u16string_view inputPath, std::u16string_view outputBase, bool writeLog,
                               ResultList& results) {
    LoadedS98 loaded;
    if (const auto refusal = LoadS98File(inputPath, loaded)) return {*refusal, false};

    std::optional<SoundWriteTable> sound = DecodeSoundWrites(loaded.image.bytes, loaded.dumpOffset, &results);
    if (!sound) return {std::u16string(texts::kOutOfMemory), false};
    const std::span<const SoundWrite> writes = sound->Writes();
    const TickClock clock(loaded.numerator, loaded.denominator);
    const LoopSearch search = FindLoop(writes, sound->endTicks, clock);
    if (search.outcome == LoopOutcome::OutOfMemory) return {std::u16string(texts::kOutOfMemory), false};

    SearchResult result{std::u16string(texts::kNoLoop), true};
    if (search.outcome == LoopOutcome::Found) {
        const SoundWrite& first = writes[search.loop.start];
        const SoundWrite& second = writes[search.loop.start + search.loop.period];
        const std::u16string name = std::u16string(outputBase) + u".loop.s98";
        results.Append(LoopLine(clock.Ms(first.ticks), clock.Ms(second.ticks), name));
        const TagBlock tag = TakeTagBlock(loaded.image);
        result = WriteLoopingFile(name, loaded.image, second.offset, first.offset, tag)
                     ? SearchResult{std::u16string(texts::kLoopWritten), true}
                     : SearchResult{std::u16string(texts::kCannotWrite) + FileNamePart(name), false};
    }
    if (writeLog && !WriteLogOfPitchWrites(loaded, inputPath)) return {std::u16string(texts::kOutOfMemory), false};
    return result;
}

}  // namespace vemto
