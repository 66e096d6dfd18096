#pragma once
// S98 files as whole files: reading and accepting an input, and writing a
// looping file cut from it. Both searches load their inputs and write their
// loop files here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/formats/s98.h"
#include "engine/formats/tick_clock.h"
#include "engine/support/file_system.h"
#include "engine/support/job_outcome.h"

namespace vemto {

// An input file loaded and accepted, with the header fields the jobs use.
struct LoadedS98 {
    FileContents file;
    S98Image image;               // over file.bytes
    uint32_t numerator = 0;       // the timer, with the defaults for 0 applied
    uint32_t denominator = 0;
    uint32_t dumpOffset = 0;
};

// Reads the file at `inputPath` whole into `file`; returns what stopped it
// (cannot open, out of memory), or nothing when it was read.
std::optional<JobOutcome> ReadInputFile(std::u16string_view inputPath, FileContents& file);

enum class S98Acceptance {
    Ordinary,    // version 1, or 3 with no device or one OPNA, OPN or PSG
    AnyDevices,  // version 1 or 3 with any device list (the automatic mode)
};

// Applies the acceptance rules to the bytes in `loaded.file` and reads the
// header fields the jobs use; returns the refusal (not S98, version,
// devices), or nothing when `loaded` holds an accepted image.
std::optional<Refusal> AcceptS98(LoadedS98& loaded, S98Acceptance acceptance);

// The tick of an image's timer fields, 0 read as the defaults (10/1000 s);
// the defaults where the header is too short to hold them.
TickClock S98TickClock(const S98Image& image);

// ReadInputFile and AcceptS98 with the ordinary search's rules.
std::optional<JobOutcome> LoadS98File(std::u16string_view inputPath, LoadedS98& loaded);

// The tag block of an input as loaded: every looping file written from the
// input carries it (Copy), or, when the tag offset lies past the end of the
// file, clears the tag-offset field (Clear). Version 1 and untagged files: None.
struct TagBlock {
    enum class Mode { None, Copy, Clear };
    Mode mode = Mode::None;
    uint32_t offset = 0;
};

// Takes the tag block of the image; call it before any looping file rewrites the header.
TagBlock TakeTagBlock(const S98Image& image);

// Writes the file `name`: the image's bytes up to `cut` (a register write) with
// the loop offset set to `loopTarget` and the tag offset moved to cut + 1 (or
// cleared), the end marker, then the tag block. Rewrites those header fields in
// the image. With `check`, the file is read back and gets its name only when
// the check passes. False, leaving no file behind, when it cannot be written.
bool WriteS98LoopFile(std::u16string_view name, S98Image& image, uint32_t cut, uint32_t loopTarget,
                      const TagBlock& tag, const ContentCheck& check = nullptr);

}  // namespace vemto
