/*
 * Runs one loop search from input path to result text, refusing at the first step that cannot go
 * on. The file is read whole and checked, then its stream is walked twice, once to count the
 * events of the chosen channel and once to fill a table of that size. The start and end times
 * become table indexes, and the search between them writes under the output base.
 */
#include "engine/search_job.h"

#include <algorithm>

#include "engine/c_buffer.h"
#include "engine/candidate_search.h"
#include "engine/event_table.h"
#include "engine/file_system.h"
#include "engine/search_log.h"
#include "engine/text.h"
#include "engine/texts.h"

namespace vemto {

namespace {

constexpr uint32_t kDefaultNumerator = 10;
constexpr uint32_t kDefaultDenominator = 1000;

SearchResult Refuse(std::u16string_view text) { return {std::u16string(text), false}; }

std::u16string FoundText(int32_t found) {
    if (found == 0) return std::u16string(texts::kNoCandidate);
    return DecimalText(found) + std::u16string(texts::kCandidatesFound);
}

}  // namespace

SearchResult RunLoopSearch(std::u16string_view inputPath, std::u16string_view outputBase,
                           const SearchSettings& settings, ResultList& results) {
    if (settings.startMs == 0 || settings.windowMs == 0) return Refuse(texts::kZero);

    FileContents file = ReadWholeFile(inputPath);
    switch (file.status) {
        case ReadStatus::Ok:
            break;
        case ReadStatus::CannotOpen:
            return Refuse(std::u16string(texts::kCannotOpen) + FileNamePart(inputPath));
        case ReadStatus::TooLarge:
        case ReadStatus::OutOfMemory:
            return Refuse(texts::kOutOfMemory);
    }
    // Views the bytes that `file` owns, so `file` must outlive the search.
    S98Image image{file.bytes.Span(), int32_t(file.bytes.Count())};
    if (const auto refusal = CheckS98Image(image)) return Refuse(*refusal);

    // Present on every accepted image: the header checks cover these fields.
    const uint32_t numerator = ReadHeaderField(image, S98Field::TimerNumerator).value_or(0);
    const uint32_t denominator = ReadHeaderField(image, S98Field::TimerDenominator).value_or(0);
    const uint32_t dumpOffset = ReadHeaderField(image, S98Field::DumpDataOffset).value_or(0);
    // Clamped because a subspan past the end is undefined; an offset beyond the file gives an
    // empty stream.
    const std::span<const uint8_t> stream = image.bytes.subspan(std::min<size_t>(dumpOffset, image.bytes.size()));

    // Must use the same channel as the fill below, since this count sizes its table.
    const int32_t count = CountPitchEvents(stream, settings.channel, results);
    CBuffer<PitchEvent> entries;
    if (!entries.Allocate(size_t(count))) return Refuse(texts::kOutOfMemory);
    // Each zero field is replaced on its own: 0/0 becomes 10/1000, but 0/60 becomes 10/60.
    FillEventTable(image, dumpOffset, entries.Span(), numerator == 0 ? kDefaultNumerator : numerator,
                   denominator == 0 ? kDefaultDenominator : denominator, settings.channel);
    const EventTable table{entries.Span(), count};

    const int32_t startIndex = FindEventAtTime(table.entries, settings.startMs, count);
    // The end time wraps around in 32 bits.
    const int32_t endMs = int32_t(uint32_t(settings.startMs) + uint32_t(settings.windowMs));
    int32_t endIndex = FindEventAtTime(table.entries, endMs, count);
    // The last entry never belongs to the window.
    if (endIndex == count) endIndex = count - 1;
    if (endIndex <= startIndex) return Refuse(texts::kBadSearchTime);

    const int32_t found = SearchLoopCandidates(outputBase, image, table, startIndex, endIndex, results);
    // Logs the whole table, not just the window, and cannot change the result.
    WriteSearchLog(settings.writeLog, inputPath, table.entries, count);
    // Finding no candidates still counts as a completed search, hence true.
    return {FoundText(found), true};
}

}  // namespace vemto
