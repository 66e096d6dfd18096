/*
 * Turns a file of either format into one loaded image and hides the format from the code that
 * searches it for a loop. LoadLogFile must succeed first; SourceOf then lends views of the loaded
 * image, and the LogSource methods pick the decoder by format. FindLoopOfLog builds the tables
 * from such a source, has the loop chosen and lends the result to a callback.
 */
#include "engine/automatic/log_source.h"

#include "engine/support/byte_reader.h"
#include "engine/support/inflate.h"
#include "engine/writes/channel_timeline.h"

namespace vemto {

std::optional<JobOutcome> LoadLogFile(std::u16string_view path, LoadedLog& log) {
    // Either format is read into this buffer, which is where LoadedLog::Bytes() looks for it.
    FileContents& file = log.s98.file;
    if (auto failed = ReadInputFile(path, file)) return failed;
    if (HasGzipMagic(file.bytes.Span())) {
        // Set before inflating, so that the refusals below already carry the format.
        log.format = LogFormat::Vgm;
        InflatedBytes inflated = InflateGzip(file.bytes.Span());
        switch (inflated.status) {
            case InflateStatus::Ok: break;
            case InflateStatus::TooLarge: return RefusedOutcome(Refusal::InflatedTooLarge);
            case InflateStatus::Broken: return RefusedOutcome(Refusal::BrokenGzip);
            case InflateStatus::OutOfMemory: return OutOfMemoryOutcome();
        }
        file.bytes = std::move(inflated.bytes);  // the compressed bytes are let go
        // Without this test, a gzip file holding something else would fall through to the S98
        // branch.
        if (!HasVgmMagic(file.bytes.Span())) return RefusedOutcome(Refusal::NotVgm);
    }
    // Reached by plain and inflated files alike, so the layout is read from the inflated image.
    if (HasVgmMagic(file.bytes.Span())) {
        log.format = LogFormat::Vgm;
        const std::optional<VgmLayout> layout = ReadVgmLayout(file.bytes.Span());
        if (!layout) return RefusedOutcome(Refusal::NotVgm);
        log.layout = *layout;
        return std::nullopt;
    }
    log.format = LogFormat::S98;
    if (const auto refusal = AcceptS98(log.s98, S98Acceptance::AnyDevices)) return RefusedOutcome(*refusal);
    log.chips = ReadS98Chips(log.s98.image);
    return std::nullopt;
}

LogSource SourceOf(const LoadedLog& log) {
    LogSource source;
    source.format = log.format;
    source.bytes = log.s98.file.bytes.Span();
    if (log.format == LogFormat::Vgm) {
        // The clock keeps its default of one tick per sample, and the chips and dump offset stay
        // empty.
        source.layout = log.layout;
        return source;
    }
    source.bytes = log.s98.image.bytes;
    source.clock = TickClock(log.s98.numerator, log.s98.denominator);
    source.dumpOffset = log.s98.dumpOffset;
    source.chips = log.chips;
    return source;
}

LogSource ImageSourceOf(const LoadedLog& log, std::span<const uint8_t> image,
                        std::optional<std::span<const uint8_t>> gd3) {
    LogSource source = SourceOf(log);
    // Everything but the bytes and the tag comes from `log`, so the image's stream must start at
    // the same offset as the loaded one.
    source.bytes = image;
    // Replaced even when absent, since the tag of the loaded layout does not belong to this image.
    source.layout.gd3 = gd3;
    return source;
}

std::optional<SoundWriteTable> LogSource::Decode(JobEvents* events, Hearing hearing, HeardListener* listener,
                                                 PackedWriteTable* bytesTable) const {
    if (format == LogFormat::Vgm) return DecodeVgmSoundWrites(bytes, layout, events, hearing, listener, bytesTable);
    return DecodeSoundWrites(bytes, dumpOffset, chips, clock, events, hearing, listener, bytesTable);
}

std::optional<PackedWriteTable> LogSource::DecodeBytes(JobEvents* events) const {
    if (format == LogFormat::Vgm) return DecodePackedVgmSoundWrites(bytes, layout, events);
    return DecodePackedSoundWrites(bytes, dumpOffset, chips, events);
}

std::optional<SoundWriteTable> LogSource::DecodeThrough(uint32_t through, size_t after) const {
    if (format == LogFormat::Vgm) return DecodeVgmSoundWritesThrough(bytes, layout, through, after);
    return DecodeSoundWritesThrough(bytes, dumpOffset, chips, clock, through, after);
}

void LogSource::Hear(HeardListener& listener, uint32_t last) const {
    if (format == LogFormat::Vgm) {
        HearVgmSoundWrites(bytes, layout, listener, last);
    } else {
        HearSoundWrites(bytes, dumpOffset, chips, clock, listener, last);
    }
}

uint8_t EndMarkerOf(LogFormat format) {
    return format == LogFormat::Vgm ? uint8_t(VgmCommand::End) : uint8_t(S98Command::EndOfStream);
}

void MarkAsLogThatDoesNotLoop(std::span<uint8_t> image, const LoadedLog& log, uint32_t totalUnits,
                              std::optional<uint32_t> gd3At) {
    if (log.format == LogFormat::Vgm) {
        // VGM offsets count from their own field: in an image of 4096 bytes the field at 4 holds
        // 4092.
        StoreU32LE(image, uint32_t(VgmField::EndOfFile), uint32_t(image.size()) - uint32_t(VgmField::EndOfFile));
        // Zero stands for no tag; a tag at 3000 is stored in the field at 20 as 2980.
        StoreU32LE(image, uint32_t(VgmField::Gd3Offset), gd3At ? *gd3At - uint32_t(VgmField::Gd3Offset) : 0);
        StoreU32LE(image, uint32_t(VgmField::TotalSamples), totalUnits);
        StoreU32LE(image, uint32_t(VgmField::LoopOffset), 0);
        StoreU32LE(image, uint32_t(VgmField::LoopSamples), 0);
        return;
    }
    const auto loopOffset = uint32_t(S98Field::LoopOffset);
    const auto tagOffset = uint32_t(S98Field::TagOffset);  // version 3: the tag; version 1: the title
    StoreU32LE(image, loopOffset, 0);
    // Kept only where it points into the header copied.
    if (LoadU32LE(image, tagOffset).value_or(0) >= log.StreamStart()) StoreU32LE(image, tagOffset, 0);
}

bool FindLoopOfLog(const LogSource& log, JobEvents* events, std::optional<LogRows>* rows,
                   const std::function<void(const LogLoop&)>& use) {
    // The picture hears the whole log as the heard table is decoded; else
    // the bytes are decoded alone, and the chip models run only as far as
    // the choice asks.
    std::optional<RowsFromDecoding> picture;
    if (rows != nullptr) picture.emplace(log.clock, log.chips);
    PackedWriteTable written;
    std::optional<SoundWriteTable> sound;
    if (picture) {
        // One walk fills the picture, the heard table and the table by bytes, so each unknown
        // command reaches `events` once.
        sound = log.Decode(events, Hearing::Notes, &*picture, &written);
        // `rows` is filled only after this test, so a failed decoding leaves it as the caller
        // passed it.
        if (!sound) return false;
        *rows = picture->Take();
    } else {
        std::optional<PackedWriteTable> decoded = log.DecodeBytes(events);
        if (!decoded) return false;
        written = std::move(*decoded);
    }
    // Built after `written` is filled, because it needs its ticksWrap. Its decodings take no
    // `events`, so going over the first writes again reports nothing twice.
    HeardTableBy onDemand([&](uint32_t through, size_t after) { return log.DecodeThrough(through, after); },
                          written.ticksWrap);
    std::optional<HeardTable> decodedWhole;
    if (sound) decodedWhole.emplace(*sound);
    // The choice reads the same interface either way: the whole table when the picture already
    // paid for it, else one that decodes as far as asked.
    HeardTable& heard = decodedWhole ? *decodedWhole : onDemand;
    const SeamHeardBy seam([&](HeardListener& listener, uint32_t last) { log.Hear(listener, last); });
    // `use` has to finish with the loop before returning, as the tables go when this function
    // ends.
    use(FindLogLoop(HeardAndBytes{heard, written, seam}, log.clock));
    return true;
}

}  // namespace vemto
