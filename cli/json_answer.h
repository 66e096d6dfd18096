#pragma once
// The vemto command's answers for scripts (--json): one JSON object per input
// file, on one line (JSON Lines), with what its job did as data, the result
// line and the reason as the user reads them, and the stable codes to test.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/automatic/auto_loop_job.h"
#include "engine/check/loop_check.h"
#include "engine/split/log_split.h"
#include "engine/search/candidate_search.h"
#include "engine/support/job_outcome.h"

namespace vemto {

// Gathers the events of one file's job, then makes its answer.
class JsonAnswer {
public:
    void AddUnknownCommands(uint64_t count) { unknownCommands_ += count; }
    void AddCandidate(const CandidateFile& candidate);
    // -v: the rating of the candidate added last.
    void RateLastCandidate(const CandidateRating& rating);
    // A file written besides the job's own (the picture's SVG), listed after them.
    void AddOutput(std::u16string_view file) { otherOutputs_.emplace_back(file); }

    // The answer for the file at `path` (no line break), and a fresh start for
    // the next file. `automatic` is the automatic mode's outcome, null for the
    // ordinary search.
    std::string Finish(std::u16string_view path, const JobOutcome& outcome, const AutoLoopOutcome* automatic);
    // The answer of the check for the file at `path`, likewise.
    std::string FinishCheck(std::u16string_view path, const LoopCheckOutcome& checked);
    // The answer of the split for the log at `path`, likewise.
    std::string FinishSplit(std::u16string_view path, const SplitOutcome& split);

private:
    // Lists the outputs (the job's `outputs`, then the others) and the unknown
    // commands, makes the line and starts afresh for the next file.
    std::string Close(nlohmann::ordered_json& answer, nlohmann::ordered_json outputs);

    struct Candidate {
        std::u16string file;
        uint32_t loopOffset, cutOffset, loopMs, cutMs;
        bool rated = false;
        uint32_t matchMs = 0;
    };
    std::vector<Candidate> candidates_;
    std::vector<std::u16string> otherOutputs_;
    uint64_t unknownCommands_ = 0;
};

}  // namespace vemto
