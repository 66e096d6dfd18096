#include "engine/automatic/auto_loop_job.h"

#include <algorithm>

#include "engine/automatic/loop_choice.h"
#include "engine/automatic/loop_file_check.h"
#include "engine/automatic/loop_finder.h"
#include "engine/formats/s98_file.h"
#include "engine/formats/vgm.h"
#include "engine/logs/search_log.h"
#include "engine/support/c_buffer.h"
#include "engine/support/inflate.h"
#include "engine/writes/channel_timeline.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

namespace {

AutoLoopOutcome Outcome(JobOutcome job, LogFormat format) {
    AutoLoopOutcome outcome;
    static_cast<JobOutcome&>(outcome) = std::move(job);
    outcome.format = format;
    return outcome;
}

AutoLoopOutcome Refused(Refusal why, LogFormat format) { return Outcome(RefusedOutcome(why), format); }

enum class Written { Yes, No, FailedCheck };

// Finds the loop of `writes` and, when there is one, reports it and has
// `writeLoopFile(name, loop)` write outputBase + suffix; when there is none,
// reports why.
template <class WriteLoopFile>
AutoLoopOutcome FindAndWriteLoop(const HeardAndBytes& log, TickClock clock, LogFormat format,
                                 std::u16string_view outputBase, std::u16string_view suffix, AutoLoopEvents& events,
                                 WriteLoopFile&& writeLoopFile) {
    const LogLoop found = FindLogLoop(log, clock);
    const LoopSearch& search = found.search;
    const std::span<const SoundWrite> writes = found.writes;
    if (search.outcome == LoopOutcome::OutOfMemory) return Outcome(OutOfMemoryOutcome(), format);
    AutoLoopOutcome outcome = Outcome(OutcomeOf(OutcomeKind::NoLoop), format);
    outcome.why = search.why;
    if (search.outcome != LoopOutcome::Found) {
        outcome.noLoop = NoLoopWhy{search.reason, search.fromMs, search.atMs, search.bodyMs};
        events.OnNoLoop(*outcome.noLoop);
        return outcome;
    }
    const SoundWrite& first = writes[search.loop.start];
    const SoundWrite& second = writes[search.loop.start + search.loop.period];
    const LoopPoints loop{first.ticks,  second.ticks,  clock.Ms(first.ticks), clock.Ms(second.ticks),
                          first.offset, second.offset};
    outcome.loop = loop;
    outcome.file = std::u16string(outputBase) + std::u16string(suffix);
    events.OnLoopFound(loop, outcome.file);
    const LoopCut cut{second.offset, first.offset, second.ticks, first.ticks};
    switch (writeLoopFile(outcome.file, cut, second.ticks - first.ticks, second.ticks)) {
        case Written::Yes: outcome.kind = OutcomeKind::LoopWritten; break;
        case Written::FailedCheck: outcome.kind = OutcomeKind::CheckFailed; break;
        case Written::No: outcome.kind = OutcomeKind::CannotWrite; break;
    }
    return outcome;
}

// Writes a loop file with `write(check)`, which the file must pass before it
// gets its name, and tells whether it was written.
template <class Write, class Check>
Written WriteChecked(Write&& write, const Check& check, const LoopCut& cut) {
    bool checked = false;
    bool passed = false;
    const ContentCheck content = [&](std::span<const uint8_t> bytes) {
        checked = true;
        passed = check.Passes(bytes, cut);
        return passed;
    };
    if (write(content)) return Written::Yes;
    return checked && !passed ? Written::FailedCheck : Written::No;
}

AutoLoopOutcome FindVgmLoop(std::span<uint8_t> bytes, std::u16string_view inputPath, std::u16string_view outputBase,
                            bool writeLog, AutoLoopEvents& events, std::optional<LogRows>* rows) {
    const std::optional<VgmLayout> layout = ReadVgmLayout(bytes);
    if (!layout) return Refused(Refusal::NotVgm, LogFormat::Vgm);
    std::optional<RowsFromDecoding> picture;
    if (rows != nullptr) picture.emplace(TickClock(1, kVgmSampleRate), std::span<const Chip>());
    // The picture hears the whole log as the heard table is decoded; else
    // the bytes are decoded alone, and the chip models run only as far as
    // the choice asks.
    SoundWriteTable written;
    std::optional<SoundWriteTable> sound;
    if (picture) {
        sound = DecodeVgmSoundWrites(bytes, *layout, &events, Hearing::Notes, &*picture, &written);
        if (!sound) return Outcome(OutOfMemoryOutcome(), LogFormat::Vgm);
        *rows = picture->Take();
    } else {
        std::optional<SoundWriteTable> decoded = DecodeVgmSoundWrites(bytes, *layout, &events, Hearing::Bytes);
        if (!decoded) return Outcome(OutOfMemoryOutcome(), LogFormat::Vgm);
        written = std::move(*decoded);
    }
    HeardTableBy onDemand([&](uint32_t through, size_t after) {
        return DecodeVgmSoundWritesThrough(bytes, *layout, through, after);
    }, written.ticksWrap);
    std::optional<HeardTable> decodedWhole;
    if (sound) decodedWhole.emplace(*sound);
    HeardTable& heard = decodedWhole ? *decodedWhole : onDemand;
    const TickClock clock(1, kVgmSampleRate);
    const VgmLoopFileCheck check(bytes, *layout);
    const SeamHeardBy seam([&](HeardListener& listener, uint32_t last) {
        HearVgmSoundWrites(bytes, *layout, listener, last);
    });
    const AutoLoopOutcome result = FindAndWriteLoop(
        HeardAndBytes{heard, written, seam}, clock, LogFormat::Vgm, outputBase, u".loop.vgm", events,
        [&](std::u16string_view name, const LoopCut& cut, uint32_t loopSamples, uint32_t samplesAtCut) {
            return WriteChecked(
                [&](const ContentCheck& content) {
                    const VgmLoopCut vgmCut{cut.cut, cut.loopTarget, samplesAtCut, loopSamples};
                    return WriteVgmLoopFile(name, bytes, *layout, vgmCut, content);
                },
                check, cut);
        });
    if (result.kind == OutcomeKind::OutOfMemory) return result;
    if (writeLog) WriteVgmSearchLog(inputPath, bytes, *layout);
    return result;
}

AutoLoopOutcome FindS98Loop(LoadedS98& loaded, std::u16string_view inputPath, std::u16string_view outputBase,
                            bool writeLog, AutoLoopEvents& events, std::optional<LogRows>* rows) {
    const std::vector<Chip> chips = ReadS98Chips(loaded.image);
    const TickClock clock(loaded.numerator, loaded.denominator);
    std::optional<RowsFromDecoding> picture;
    if (rows != nullptr) picture.emplace(clock, chips);
    SoundWriteTable written;
    std::optional<SoundWriteTable> sound;
    if (picture) {
        sound = DecodeSoundWrites(loaded.image.bytes, loaded.dumpOffset, chips, clock, &events, Hearing::Notes,
                                  &*picture, &written);
        if (!sound) return Outcome(OutOfMemoryOutcome(), LogFormat::S98);
        *rows = picture->Take();
    } else {
        std::optional<SoundWriteTable> decoded =
            DecodeSoundWrites(loaded.image.bytes, loaded.dumpOffset, chips, clock, &events, Hearing::Bytes);
        if (!decoded) return Outcome(OutOfMemoryOutcome(), LogFormat::S98);
        written = std::move(*decoded);
    }
    HeardTableBy onDemand([&](uint32_t through, size_t after) {
        return DecodeSoundWritesThrough(loaded.image.bytes, loaded.dumpOffset, chips, clock, through, after);
    }, written.ticksWrap);
    std::optional<HeardTable> decodedWhole;
    if (sound) decodedWhole.emplace(*sound);
    HeardTable& heard = decodedWhole ? *decodedWhole : onDemand;
    const S98LoopFileCheck check(loaded.image.bytes, chips.size());
    const SeamHeardBy seam([&](HeardListener& listener, uint32_t last) {
        HearSoundWrites(loaded.image.bytes, loaded.dumpOffset, chips, clock, listener, last);
    });
    const AutoLoopOutcome result = FindAndWriteLoop(
        HeardAndBytes{heard, written, seam}, clock, LogFormat::S98, outputBase, u".loop.s98", events,
        [&](std::u16string_view name, const LoopCut& cut, uint32_t, uint32_t) {
            return WriteChecked(
                [&](const ContentCheck& content) {
                    return WriteS98LoopFile(name, loaded.image, cut.cut, cut.loopTarget, TakeTagBlock(loaded.image),
                                            content);
                },
                check, cut);
        });
    if (result.kind == OutcomeKind::OutOfMemory) return result;
    if (writeLog) WriteS98SearchLog(inputPath, loaded.image, loaded.dumpOffset, clock, chips.size());
    return result;
}

}  // namespace

AutoLoopOutcome RunAutoLoopSearch(std::u16string_view inputPath, std::u16string_view outputBase, bool writeLog,
                                  AutoLoopEvents& events, std::optional<LogRows>* rows) {
    LoadedS98 loaded;
    if (auto failed = ReadInputFile(inputPath, loaded.file)) return Outcome(std::move(*failed), LogFormat::S98);
    // The kind is told by the first bytes: gzip (VGZ), VGM, else S98.
    if (HasGzipMagic(loaded.file.bytes.Span())) {
        InflatedBytes inflated = InflateGzip(loaded.file.bytes.Span());
        switch (inflated.status) {
            case InflateStatus::Ok: break;
            case InflateStatus::TooLarge: return Refused(Refusal::InflatedTooLarge, LogFormat::Vgm);
            case InflateStatus::Broken: return Refused(Refusal::BrokenGzip, LogFormat::Vgm);
            case InflateStatus::OutOfMemory: return Outcome(OutOfMemoryOutcome(), LogFormat::Vgm);
        }
        loaded.file.bytes = std::move(inflated.bytes);  // the compressed bytes are let go
        if (!HasVgmMagic(loaded.file.bytes.Span())) return Refused(Refusal::NotVgm, LogFormat::Vgm);
    }
    if (HasVgmMagic(loaded.file.bytes.Span())) {
        return FindVgmLoop(loaded.file.bytes.Span(), inputPath, outputBase, writeLog, events, rows);
    }
    if (const auto refusal = AcceptS98(loaded, S98Acceptance::AnyDevices)) return Refused(*refusal, LogFormat::S98);
    return FindS98Loop(loaded, inputPath, outputBase, writeLog, events, rows);
}

}  // namespace vemto
