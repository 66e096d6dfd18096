#pragma once
// A log read whole and told apart (S98 of any chips, VGM, VGZ inflated), and
// the one way every mode that judges loops decodes it: every write by its
// bytes first, what the chips play only as far as the choice of loop reads it.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/automatic/loop_choice.h"
#include "engine/formats/command_stream.h"
#include "engine/formats/file_point.h"
#include "engine/formats/s98_file.h"
#include "engine/formats/vgm.h"
#include "engine/formats/vgm_walk.h"
#include "engine/picture/log_picture.h"
#include "engine/support/job_outcome.h"

namespace vemto {

enum class LogFormat : uint8_t { S98, Vgm };  // VGZ is a VGM

// A file read whole: an accepted S98 image, or a VGM image (a VGZ's inflated bytes).
struct LoadedLog {
    LogFormat format = LogFormat::S98;  // as far as it was told
    LoadedS98 s98;                      // file.bytes holds the image of either format
    VgmLayout layout;                   // VGM only
    std::vector<Chip> chips;            // S98 only: ReadS98Chips

    std::span<uint8_t> Bytes() { return s98.file.bytes.Span(); }
    std::span<const uint8_t> Bytes() const { return s98.file.bytes.Span(); }
    // Where the command stream starts.
    uint32_t StreamStart() const { return format == LogFormat::Vgm ? layout.dataStart : s98.dumpOffset; }
    UnitClock Units() const {
        return format == LogFormat::Vgm ? UnitClock{} : UnitClock{s98.numerator, s98.denominator};
    }
    // S98: the command bytes below this write to a device (device × 2 + port).
    uint8_t S98WriteCommands() const {
        return uint8_t(std::min(std::max<size_t>(chips.size(), 1), kMaxS98Devices) * 2);
    }
};

// Walks the command stream of a loaded log of either format (WalkVgmStream,
// WalkCommandStream) with `visitor`.
template <class Visitor>
void WalkLog(const LoadedLog& log, Visitor& visitor) {
    if (log.format == LogFormat::Vgm) {
        WalkVgmStream(log.Bytes(), log.layout, visitor);
    } else {
        WalkCommandStream(log.Bytes(), log.s98.dumpOffset, visitor, log.S98WriteCommands());
    }
}

// Reads the file at `path` into `log` and tells its kind by its first bytes
// (gzip, VGM, else S98); returns the refusal or OutOfMemory outcome, or
// nothing when `log` holds an image to decode.
std::optional<JobOutcome> LoadLogFile(std::u16string_view path, LoadedLog& log);

// What a decoding needs of a log image of either format.
struct LogSource {
    LogFormat format = LogFormat::S98;
    std::span<const uint8_t> bytes;
    TickClock clock{1, kVgmSampleRate};
    uint32_t dumpOffset = 0;       // S98
    std::span<const Chip> chips;   // S98
    VgmLayout layout;              // VGM

    // The decoding of the whole stream (DecodeSoundWrites, DecodeVgmSoundWrites).
    std::optional<SoundWriteTable> Decode(JobEvents* events, Hearing hearing, HeardListener* listener = nullptr,
                                          PackedWriteTable* bytesTable = nullptr) const;
    // Every write by its bytes, packed (DecodePackedSoundWrites, DecodePackedVgmSoundWrites).
    std::optional<PackedWriteTable> DecodeBytes(JobEvents* events) const;
    // Its first writes (DecodeSoundWritesThrough, DecodeVgmSoundWritesThrough).
    std::optional<SoundWriteTable> DecodeThrough(uint32_t through, size_t after) const;
    // Hears the stream up to `last` (HearSoundWrites, HearVgmSoundWrites).
    void Hear(HeardListener& listener, uint32_t last = UINT32_MAX) const;
};

// The source of a loaded log (its image as loaded; `log` must outlive it).
LogSource SourceOf(const LoadedLog& log);

// The source of an image laid out from `log` (its header copied, a stream of
// its commands), decoded as `log` is; for VGM, `gd3` is the image's tag block.
LogSource ImageSourceOf(const LoadedLog& log, std::span<const uint8_t> image,
                        std::optional<std::span<const uint8_t>> gd3 = std::nullopt);

// The command byte that ends a log's stream.
uint8_t EndMarkerOf(LogFormat format);

// Sets the header of an image laid out from `log` (its header copied, a stream
// ended by its end marker, for VGM the tag block at `gd3At`) as a log that
// does not loop: no loop point; for VGM its own length, tag offset and
// `totalUnits` samples; for S98 a tag or title offset past the header cleared.
void MarkAsLogThatDoesNotLoop(std::span<uint8_t> image, const LoadedLog& log, uint32_t totalUnits,
                              std::optional<uint32_t> gd3At);

// Decodes `log` and finds its loop (FindLogLoop), then calls `use` with it
// while the tables it indexes live. With `rows`, the picture's rows are
// collected in the same walk. Unknown commands go to `events`. False, without
// calling `use`, when a table cannot be allocated.
bool FindLoopOfLog(const LogSource& log, JobEvents* events, std::optional<LogRows>* rows,
                   const std::function<void(const LogLoop&)>& use);

}  // namespace vemto
