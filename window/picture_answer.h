#pragma once
// What the loop picture shows of a job: the job's outcome turned into the
// picture's answer (engine/picture/log_picture.h), and the files a window's
// list shows, each with its first line and its answer, so that selecting any
// of a file's lines shows that file's picture.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automatic/auto_loop_job.h"
#include "engine/check/loop_check.h"
#include "engine/picture/log_picture.h"
#include "engine/search/candidate_search.h"
#include "engine/split/log_split.h"
#include "engine/support/job_outcome.h"

namespace vemto {

// What the ordinary search reported of its candidates, as the events came.
struct SearchReport {
    struct Candidate {
        std::u16string file;
        uint32_t cutMs = 0;  // the start point's write: where the search started
        std::optional<CandidateRating> rating;  // -v
    };
    uint32_t startMs = 0;  // the start second asked for, in ms
    std::vector<Candidate> candidates;
    std::u16string best;  // -v: the file of the longest match
};

// The answer the picture draws for a job's outcome. The automatic mode
// (`automatic` not null): its loop's start and cut for a loop found (written,
// failed its check or not writable), the reason and its times for no loop.
// The ordinary search: its rated candidates (-v; unrated ones have no match to
// show and are left out), the search's start and the best candidate. Every
// other outcome is a refusal.
PictureAnswer PictureAnswerOf(const JobOutcome& outcome, const AutoLoopOutcome* automatic,
                              const SearchReport& search);

// The answer the picture draws for a checked file: its own loop, where its
// loop point could be read, with the check's verdict and findings; else a refusal.
PictureAnswer PictureAnswerOfCheck(const LoopCheckOutcome& checked);

// The answer the picture draws for a split log: each song's stretch of the
// log with its number, and the split's result; a refusal for a refused log.
PictureAnswer PictureAnswerOfSplit(const SplitOutcome& split);

// Collects the ordinary search's candidate events into a SearchReport and
// passes every event on to `next`.
class SearchReportEvents final : public SearchEvents {
public:
    SearchReportEvents(SearchEvents& next, SearchReport& report) : next_(next), report_(report) {}

    void OnUnknownCommand(uint8_t command) override { next_.OnUnknownCommand(command); }
    void OnMoreUnknownCommands(uint64_t count) override { next_.OnMoreUnknownCommands(count); }
    void OnCandidateWritten(const CandidateFile& candidate) override;
    void OnCandidateRated(const CandidateRating& rating) override;
    void OnBestCandidate(std::u16string_view file) override;

private:
    SearchEvents& next_;
    SearchReport& report_;
};

// One file the list shows: the index of its name line, its path and the answer
// its picture shows (the picture itself is made again when it is shown).
struct ListedFile {
    int32_t firstLine = 0;
    std::u16string path;
    PictureAnswer answer;
};

// The files of a window's list in the order they were handled. A file's lines
// run from its name line to the line before the next file's name line.
class ListedFiles {
public:
    // Adds a file whose name line is at `firstLine` (not before the last file's).
    void Add(int32_t firstLine, std::u16string path, PictureAnswer answer);
    // The index of the file the line at `line` belongs to (its name line, its
    // engine lines or its result line); nothing for a line before the first file's.
    std::optional<size_t> FileOfLine(int32_t line) const;
    const ListedFile& At(size_t index) const { return files_[index]; }
    size_t Count() const { return files_.size(); }

private:
    std::vector<ListedFile> files_;
};

}  // namespace vemto
