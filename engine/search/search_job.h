#pragma once
// The search job: one dropped file from path to result text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/support/file_system.h"
#include "engine/formats/s98.h"

namespace vemto {

struct SearchResult {
    std::u16string text;     // never empty
    bool searchRan = false;  // the search ran to its end (found something or nothing)
};

// An input file loaded and accepted, with the header fields the jobs use.
struct LoadedS98 {
    FileContents file;
    S98Image image;               // over file.bytes
    uint32_t numerator = 0;       // the timer, with the defaults for 0 applied
    uint32_t denominator = 0;
    uint32_t dumpOffset = 0;
};

// Reads the file at `inputPath` whole into `file`; returns the refusal text
// (cannot open, out of memory), or nothing when it was read.
std::optional<std::u16string> ReadInputFile(std::u16string_view inputPath, FileContents& file);

enum class S98Acceptance {
    Ordinary,    // version 1, or 3 with no device or one OPNA, OPN or PSG
    AnyDevices,  // version 1 or 3 with any device list (the automatic mode)
};

// Applies the acceptance rules to the bytes in `loaded.file` and reads the
// header fields the jobs use; returns the refusal text (not S98, version,
// devices), or nothing when `loaded` holds an accepted image.
std::optional<std::u16string> AcceptS98(LoadedS98& loaded, S98Acceptance acceptance);

// ReadInputFile and AcceptS98 with the ordinary search's rules.
std::optional<std::u16string> LoadS98File(std::u16string_view inputPath, LoadedS98& loaded);

// Loads the S98 file at `inputPath`, checks it, builds its event table, writes
// one candidate file per loop candidate named after `outputBase` and, when
// asked, the search log. Every outcome, failures included, is the returned text.
SearchResult RunLoopSearch(std::u16string_view inputPath, std::u16string_view outputBase,
                           const SearchSettings& settings, ResultList& results);

}  // namespace vemto
