/*
 * Reads a log, unpacks it when it is gzipped, decodes its sound writes as VGM or S98 by its magic,
 * searches them for a loop and turns the search's result into an answer in milliseconds. The two
 * formats differ in how the writes and the tick clock are obtained; both end in the same search
 * and translation. A step that fails returns a default-made answer, and so does a search that ran
 * out of memory.
 */
#pragma once
// For picture_window: the automatic mode's answer about a log as a
// PictureAnswer, taken from the loop search itself, until the jobs report
// their outcomes as data.

#include <string_view>

#include "engine/automatic/loop_finder.h"
#include "engine/formats/s98.h"
#include "engine/formats/vgm.h"
#include "engine/picture/log_picture.h"
#include "engine/support/file_system.h"
#include "engine/support/inflate.h"
#include "engine/writes/sound_writes.h"

namespace vemto::tools {

inline PictureAnswer AnswerOf(const LoopSearch& search, std::span<const SoundWrite> writes, TickClock clock) {
    PictureAnswer answer;
    if (search.outcome == LoopOutcome::OutOfMemory) return answer;
    if (search.outcome == LoopOutcome::Found) {
        answer.kind = AnswerKind::Loop;
        // Start and period count writes, not ticks: with start 100 and period 40 the loop runs
        // from the time of write 100 to that of write 140, so start + period must still be an
        // index into `writes`.
        answer.startMs = clock.Ms(writes[search.loop.start].ticks);
        answer.endMs = clock.Ms(writes[search.loop.start + search.loop.period].ticks);
        return answer;
    }
    answer.kind = AnswerKind::NoLoop;
    switch (search.reason) {
        case NoLoopReason::NoRepetition: answer.reason = NoLoopKind::NoRepetition; break;
        case NoLoopReason::EndsInSilence: answer.reason = NoLoopKind::EndsInSilence; break;
        case NoLoopReason::PassIncomplete: answer.reason = NoLoopKind::PassIncomplete; break;
        case NoLoopReason::Breaks: answer.reason = NoLoopKind::Breaks; break;
    }
    answer.fromMs = search.fromMs;
    answer.atMs = search.atMs;
    return answer;
}

// The automatic mode's answer about the log at `path`; Refused for a file it refuses.
inline PictureAnswer AutomaticAnswer(std::u16string_view path) {
    FileContents file = ReadWholeFile(path);
    if (file.status != ReadStatus::Ok) return {};
    if (HasGzipMagic(file.bytes.Span())) {
        InflatedBytes inflated = InflateGzip(file.bytes.Span());
        if (inflated.status != InflateStatus::Ok) return {};
        // The unpacked bytes take the packed ones' place in `file`, so that they outlive this
        // block; the span below must be taken after this.
        file.bytes = std::move(inflated.bytes);
    }
    const std::span<uint8_t> bytes = file.bytes.Span();
    if (HasVgmMagic(bytes)) {
        const auto layout = ReadVgmLayout(bytes);
        if (!layout) return {};
        const auto sound = DecodeVgmSoundWrites(bytes, *layout, nullptr);
        if (!sound) return {};
        const TickClock clock(1, kVgmSampleRate);
        return AnswerOf(FindLoop(sound->Writes(), sound->endTicks, sound->soundEndTicks, clock), sound->Writes(), clock);
    }
    const S98Image image{bytes, int32_t(bytes.size())};
    if (CheckS98ImageForAnyDevices(image)) return {};
    const uint32_t numerator = ReadHeaderField(image, S98Field::TimerNumerator).value_or(0);
    const uint32_t denominator = ReadHeaderField(image, S98Field::TimerDenominator).value_or(0);
    const std::vector<Chip> chips = ReadS98Chips(image);
    // A timer field that is zero or could not be read falls back to its default: 0 and 0 give
    // 10/1000 s, a tick of 10 ms; 5 and 0 give 5 ms.
    const TickClock clock(numerator == 0 ? 10 : numerator, denominator == 0 ? 1000 : denominator);
    const auto sound =
        DecodeSoundWrites(bytes, ReadHeaderField(image, S98Field::DumpDataOffset).value_or(0), chips, clock, nullptr);
    if (!sound) return {};
    return AnswerOf(FindLoop(sound->Writes(), sound->endTicks, sound->soundEndTicks, clock), sound->Writes(), clock);
}

}  // namespace vemto::tools
