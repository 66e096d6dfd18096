#include "engine/automatic/auto_loop_job.h"

#include <algorithm>

#include "engine/automatic/loop_file_check.h"
#include "engine/automatic/loop_finder.h"
#include "engine/formats/s98_file.h"
#include "engine/formats/vgm.h"
#include "engine/logs/search_log.h"
#include "engine/support/c_buffer.h"
#include "engine/support/inflate.h"
#include "engine/support/text.h"
#include "engine/support/language.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

namespace {

std::u16string LoopLine(uint32_t startMs, uint32_t endMs, std::u16string_view name) {
    return Say(Message::LoopFound,
                      {ClockText(startMs), ClockText(endMs), ClockText(endMs - startMs), FileNamePart(name)});
}

}  // namespace

namespace {

SearchResult Refuse(Message message) { return {Say(message), false}; }

// The line that says why a log has no loop.
std::u16string NoLoopLine(const LoopSearch& search) {
    switch (search.reason) {
        case NoLoopReason::EndsInSilence:
            return Say(Message::EndsInSilence, {ClockText(search.atMs)});
        case NoLoopReason::PassIncomplete:
            return Say(Message::PassIncomplete, {ClockText(search.fromMs)});
        case NoLoopReason::Breaks:
            return Say(Message::Breaks, {ClockText(search.fromMs), ClockText(search.atMs)});
        case NoLoopReason::NoRepetition:
            break;
    }
    return Say(Message::NoRepetition);
}

enum class Written { Yes, No, FailedCheck };

// Finds the loop of `writes` and, when there is one, appends its line and has
// `writeLoopFile(name, loop)` write outputBase + suffix; when there is none,
// appends the line that says why.
template <class WriteLoopFile>
SearchResult FindAndWriteLoop(std::span<const SoundWrite> writes, uint32_t endTicks, TickClock clock,
                              std::u16string_view outputBase, std::u16string_view suffix, ResultList& results,
                              WriteLoopFile&& writeLoopFile) {
    const LoopSearch search = FindLoop(writes, endTicks, clock);
    if (search.outcome == LoopOutcome::OutOfMemory) return Refuse(Message::OutOfMemory);
    if (search.outcome != LoopOutcome::Found) {
        results.Append(NoLoopLine(search));
        return {Say(Message::NoLoop), true};
    }
    const SoundWrite& first = writes[search.loop.start];
    const SoundWrite& second = writes[search.loop.start + search.loop.period];
    const std::u16string name = std::u16string(outputBase) + std::u16string(suffix);
    results.Append(LoopLine(clock.Ms(first.ticks), clock.Ms(second.ticks), name));
    const LoopCut cut{second.offset, first.offset, search.loop.timing};
    switch (writeLoopFile(name, cut, second.ticks - first.ticks, second.ticks)) {
        case Written::Yes: return {Say(Message::LoopWritten), true};
        case Written::FailedCheck: return {Say(Message::CheckFailed, {FileNamePart(name)}), false};
        case Written::No: break;
    }
    return {Say(Message::CannotWrite, {FileNamePart(name)}), false};
}

// Writes a loop file with `write(check)`, which the file must pass before it
// gets its name, and tells whether it was written.
// `scratch` (the search's table, no longer read) is memory for the check's own decoding.
template <class Write, class Check>
Written WriteChecked(Write&& write, const Check& check, const LoopCut& cut, CBuffer<SoundWrite>& scratch) {
    bool checked = false;
    bool passed = false;
    const ContentCheck content = [&](std::span<const uint8_t> bytes) {
        checked = true;
        passed = check.Passes(bytes, cut, &scratch);
        return passed;
    };
    if (write(content)) return Written::Yes;
    return checked && !passed ? Written::FailedCheck : Written::No;
}

SearchResult FindVgmLoop(std::span<uint8_t> bytes, std::u16string_view inputPath, std::u16string_view outputBase,
                         bool writeLog, ResultList& results) {
    const std::optional<VgmLayout> layout = ReadVgmLayout(bytes);
    if (!layout) return Refuse(Message::NotVgm);
    std::optional<SoundWriteTable> sound = DecodeVgmSoundWrites(bytes, *layout, &results);
    if (!sound) return Refuse(Message::OutOfMemory);
    const std::span<const SoundWrite> writes = sound->Writes();
    const TickClock clock(1, kVgmSampleRate);
    const VgmLoopFileCheck check(bytes, *layout);
    const SearchResult result = FindAndWriteLoop(
        writes, sound->endTicks, clock, outputBase, u".loop.vgm", results,
        [&](std::u16string_view name, const LoopCut& cut, uint32_t loopSamples, uint32_t samplesAtCut) {
            return WriteChecked(
                [&](const ContentCheck& content) {
                    const VgmLoopCut vgmCut{cut.cut, cut.loopTarget, samplesAtCut, loopSamples};
                    return WriteVgmLoopFile(name, bytes, *layout, vgmCut, content);
                },
                check, cut, sound->writes);
        });
    if (result.text == Tr(Message::OutOfMemory)) return result;
    if (writeLog) WriteVgmSearchLog(inputPath, bytes, *layout);
    return result;
}

SearchResult FindS98Loop(LoadedS98& loaded, std::u16string_view inputPath, std::u16string_view outputBase,
                         bool writeLog, ResultList& results) {
    const std::vector<Chip> chips = ReadS98Chips(loaded.image);
    std::optional<SoundWriteTable> sound = DecodeSoundWrites(loaded.image.bytes, loaded.dumpOffset, chips, &results);
    if (!sound) return Refuse(Message::OutOfMemory);
    const TickClock clock(loaded.numerator, loaded.denominator);
    const S98LoopFileCheck check(loaded.image.bytes, chips, clock);
    const SearchResult result = FindAndWriteLoop(
        sound->Writes(), sound->endTicks, clock, outputBase, u".loop.s98", results,
        [&](std::u16string_view name, const LoopCut& cut, uint32_t, uint32_t) {
            return WriteChecked(
                [&](const ContentCheck& content) {
                    return WriteS98LoopFile(name, loaded.image, cut.cut, cut.loopTarget, TakeTagBlock(loaded.image),
                                            content);
                },
                check, cut, sound->writes);
        });
    if (result.text == Tr(Message::OutOfMemory)) return result;
    if (writeLog) WriteS98SearchLog(inputPath, loaded.image, loaded.dumpOffset, clock);
    return result;
}

}  // namespace

SearchResult RunAutoLoopSearch(std::u16string_view inputPath, std::u16string_view outputBase, bool writeLog,
                               ResultList& results) {
    LoadedS98 loaded;
    if (auto refusal = ReadInputFile(inputPath, loaded.file)) return {std::move(*refusal), false};
    // The kind is told by the first bytes: gzip (VGZ), VGM, else S98.
    if (HasGzipMagic(loaded.file.bytes.Span())) {
        InflatedBytes inflated = InflateGzip(loaded.file.bytes.Span());
        switch (inflated.status) {
            case InflateStatus::Ok: break;
            case InflateStatus::TooLarge: return Refuse(Message::InflatedTooLarge);
            case InflateStatus::Broken: return Refuse(Message::BrokenGzip);
            case InflateStatus::OutOfMemory: return Refuse(Message::OutOfMemory);
        }
        loaded.file.bytes = std::move(inflated.bytes);  // the compressed bytes are let go
        if (!HasVgmMagic(loaded.file.bytes.Span())) return Refuse(Message::NotVgm);
    }
    if (HasVgmMagic(loaded.file.bytes.Span())) {
        return FindVgmLoop(loaded.file.bytes.Span(), inputPath, outputBase, writeLog, results);
    }
    if (auto refusal = AcceptS98(loaded, S98Acceptance::AnyDevices)) return {std::move(*refusal), false};
    return FindS98Loop(loaded, inputPath, outputBase, writeLog, results);
}

}  // namespace vemto
