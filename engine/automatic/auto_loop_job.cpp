/*
 * Takes one log from path to outcome: it is loaded, decoded and searched, and the loop found is
 * reported and written before the optional search log. The reporting and writing run inside the
 * callback handed to FindLoopOfLog, because the writes a loop indexes live only during that call.
 * Every way out yields an AutoLoopOutcome carrying the log's format, with its kind telling how far
 * the job came.
 */
#include "engine/automatic/auto_loop_job.h"

#include "engine/automatic/loop_choice.h"
#include "engine/automatic/loop_file_check.h"
#include "engine/automatic/loop_finder.h"
#include "engine/formats/s98_file.h"
#include "engine/formats/vgm.h"
#include "engine/logs/search_log.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

namespace {

// Only the JobOutcome part is assigned, so loop, noLoop and why stay empty until the caller fills
// them.
AutoLoopOutcome Outcome(JobOutcome job, LogFormat format) {
    AutoLoopOutcome outcome;
    static_cast<JobOutcome&>(outcome) = std::move(job);
    outcome.format = format;
    return outcome;
}

// Reports the loop `found` (or why there is none) and, when there is one,
// writes it as outputBase + ".loop.s98" (".loop.vgm").
AutoLoopOutcome ReportAndWriteLoop(const LogLoop& found, LoadedLog& log, TickClock clock,
                                   std::u16string_view outputBase, AutoLoopEvents& events) {
    const LogFormat format = log.format;
    const LoopSearch& search = found.search;
    const SoundWriteView writes = found.writes;
    // Leaves before any event is sent; RunAutoLoopSearch knows this kind and then skips the search
    // log too.
    if (search.outcome == LoopOutcome::OutOfMemory) return Outcome(OutOfMemoryOutcome(), format);
    AutoLoopOutcome outcome = Outcome(OutcomeOf(OutcomeKind::NoLoop), format);
    outcome.why = search.why;
    if (search.outcome != LoopOutcome::Found) {
        outcome.noLoop = NoLoopWhy{search.reason, search.fromMs, search.atMs, search.bodyMs};
        events.OnNoLoop(*outcome.noLoop);
        return outcome;
    }
    // A loop is kept as indexes into the writes: with start 100 and period 40, write 100 opens the
    // first pass and write 140 the second, so the file is cut at 140 and jumps back to 100.
    const SoundWrite& first = writes[search.loop.start];
    const SoundWrite& second = writes[search.loop.start + search.loop.period];
    const LoopPoints loop{first.ticks,  second.ticks,  clock.Ms(first.ticks), clock.Ms(second.ticks),
                          first.offset, second.offset};
    outcome.loop = loop;
    outcome.file = std::u16string(outputBase) + (format == LogFormat::Vgm ? u".loop.vgm" : u".loop.s98");
    events.OnLoopFound(loop, outcome.file);
    // The cut comes before the loop target here, the reverse of the order in LoopPoints.
    const LoopCut cut{second.offset, first.offset, second.ticks, first.ticks};
    switch (WriteLoopFileOf(log, outcome.file, cut)) {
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
    // The writer returns only a bool, so these flags tell its failures apart: a check that ran and
    // refused gives FailedCheck, while a failure before the check, or after it passed, gives No.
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

}  // namespace

Written WriteLoopFileOf(LoadedLog& log, std::u16string_view name, const LoopCut& cut) {
    if (log.format == LogFormat::Vgm) {
        const std::span<uint8_t> bytes = log.Bytes();
        const VgmLoopFileCheck check(bytes, log.layout);
        return WriteChecked(
            [&](const ContentCheck& content) {
                // The last field is the length of the body: a cut at 441000 samples with the loop
                // at 132300 gives 308700.
                const VgmLoopCut vgmCut{cut.cut, cut.loopTarget, cut.cutTicks, cut.cutTicks - cut.loopTicks};
                return WriteVgmLoopFile(name, bytes, log.layout, vgmCut, content);
            },
            check, cut);
    }
    S98Image& image = log.s98.image;
    const S98LoopFileCheck check(image.bytes, log.chips.size());
    const TagBlock tag = TakeTagBlock(image);
    return WriteChecked(
        [&](const ContentCheck& content) { return WriteS98LoopFile(name, image, cut.cut, cut.loopTarget, tag, content); },
        check, cut);
}

AutoLoopOutcome RunAutoLoopSearch(std::u16string_view inputPath, std::u16string_view outputBase, bool writeLog,
                                  AutoLoopEvents& events, std::optional<LogRows>* rows) {
    LoadedLog log;
    // The format goes along even on failure, so a gzip file that cannot be inflated is still
    // reported as Vgm.
    if (auto failed = LoadLogFile(inputPath, log)) return Outcome(std::move(*failed), log.format);
    const LogSource source = SourceOf(log);
    AutoLoopOutcome result;
    const bool decoded = FindLoopOfLog(source, &events, rows, [&](const LogLoop& found) {
        result = ReportAndWriteLoop(found, log, source.clock, outputBase, events);
    });
    // The callback never ran in this case, so `result` holds nothing to return.
    if (!decoded) return Outcome(OutOfMemoryOutcome(), log.format);
    // A log without a loop, or one whose loop file failed, still gets its search log.
    if (result.kind == OutcomeKind::OutOfMemory || !writeLog) return result;
    if (log.format == LogFormat::Vgm) {
        WriteVgmSearchLog(inputPath, log.Bytes(), log.layout);
    } else {
        WriteS98SearchLog(inputPath, log.s98.image, log.s98.dumpOffset, source.clock, log.chips.size());
    }
    return result;
}

}  // namespace vemto
