#pragma once
// The search job: one dropped file from path to outcome.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/formats/s98.h"
#include "engine/formats/s98_file.h"
#include "engine/search/candidate_search.h"
#include "engine/support/job_outcome.h"
#include "engine/support/file_system.h"

namespace vemto {


// Loads the S98 file at `inputPath`, checks it, builds its event table, writes
// one candidate file per loop candidate named after `outputBase` and, when
// asked, the search log. Reports what it meets to `events`; every outcome,
// failures included, is the one returned.
JobOutcome RunLoopSearch(std::u16string_view inputPath, std::u16string_view outputBase,
                         const SearchSettings& settings, SearchEvents& events);

}  // namespace vemto
