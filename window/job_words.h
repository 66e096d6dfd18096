#pragma once
// The one place where what a job did becomes the user's words, in the current
// language (language.h): the result line of every outcome, and a line for each
// event a job reports on the way. Every face shows these lines; no other code
// makes a sentence of an outcome, and no decision reads one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automatic/auto_loop_job.h"
#include "engine/search/candidate_search.h"
#include "engine/support/job_outcome.h"

namespace vemto {

// The text of the result line of `outcome` (the face puts "-> " before it).
std::u16string ResultText(const JobOutcome& outcome);

// The line that says why a log has no loop.
std::u16string NoLoopText(const NoLoopWhy& why);

// A reason as scripts read it: a stable code, and the user's sentence.
struct ReasonWords {
    std::string_view code;
    std::u16string text;
};

// Why a log has no loop ("no_repetition", "ends_in_silence", ...).
ReasonWords NoLoopWords(const NoLoopWhy& why);

// The sentence of a loop rule.
std::u16string RuleText(LoopRule rule);

// The lines that say why the automatic mode answered as it did: the choice
// of comparison, the rule that accepted the loop or refused the best
// candidate, each move of the loop's points, and each candidate refused.
std::vector<std::u16string> WhyLines(const LoopWhy& why);

// The stable name of a comparison ("bytes", "notes").
std::string_view HearingCode(Hearing hearing);

// Why a file was refused ("not_s98", "cannot_open", ...), with its result text.
ReasonWords RefusalWords(const JobOutcome& refused);

// The stable code of an outcome's kind ("candidates", "loop_written", "no_loop", ...).
std::string_view OutcomeCode(OutcomeKind kind);

// Takes the lines a job's events make, in the order they come.
class JobLines : public SearchEvents, public AutoLoopEvents {
public:
    // Adds a line for the user.
    virtual void Append(std::u16string_view line) = 0;

    void OnUnknownCommand(uint8_t command) override;
    void OnMoreUnknownCommands(uint64_t count) override;
    void OnCandidateWritten(const CandidateFile& candidate) override;
    void OnCandidateRated(const CandidateRating& rating) override;
    void OnBestCandidate(std::u16string_view file) override;
    void OnLoopFound(const LoopPoints& loop, std::u16string_view file) override;
    void OnNoLoop(const NoLoopWhy& why) override;
};

}  // namespace vemto
