#pragma once
// The search job: one dropped file from path to result text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/formats/s98.h"
#include "engine/formats/s98_file.h"
#include "engine/support/file_system.h"

namespace vemto {

struct SearchResult {
    std::u16string text;     // never empty
    bool searchRan = false;  // the search ran to its end (found something or nothing)
};

// Loads the S98 file at `inputPath`, checks it, builds its event table, writes
// one candidate file per loop candidate named after `outputBase` and, when
// asked, the search log. Every outcome, failures included, is the returned text.
SearchResult RunLoopSearch(std::u16string_view inputPath, std::u16string_view outputBase,
                           const SearchSettings& settings, ResultList& results);

}  // namespace vemto
