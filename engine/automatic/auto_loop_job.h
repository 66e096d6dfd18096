#pragma once
// The automatic mode's job: one file from path to result text, with no start
// second given. It finds where the log repeats itself and writes one finished
// looping file: the intro once, then the body forever.

#include <string_view>

#include "engine/formats/s98.h"
#include "engine/search/search_job.h"

namespace vemto {

// Loads and checks the S98 file at `inputPath` as the ordinary search does,
// finds its loop and writes outputBase + ".loop.s98": the input up to the write
// where the second pass begins, the end marker and the tag block, the loop
// offset at the first write of the first pass. Appends a line with the loop's
// start, end and body length, and writes the search log when asked. A log that
// does not loop gets no file. Every outcome is the returned text; `searchRan`
// is false for a refused file and for a loop file that could not be written.
SearchResult RunAutoLoopSearch(std::u16string_view inputPath, std::u16string_view outputBase, bool writeLog,
                               ResultList& results);

}  // namespace vemto
