#pragma once
// The loop candidate search: every earlier run of the table that repeats the
// reference window, and one looping S98 file written per run.

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/formats/s98.h"
#include "engine/formats/s98_file.h"
#include "engine/support/file_system.h"
#include "engine/support/job_outcome.h"

namespace vemto {

// Receives the positions of matching runs, earliest first.
class MatchSink {
public:
    virtual ~MatchSink() = default;
    virtual void OnMatch(int32_t position) = 0;
};

// True when two entries are the same write: port, register and data agree.
// Time and offset take no part, so a run played at another speed still matches.
inline bool SameWrite(const PitchEvent& a, const PitchEvent& b) {
    return a.data == b.data && a.reg == b.reg && a.port == b.port;
}

// Reports every position j < startIndex - N (N = endIndex - startIndex) whose N
// entries agree with the window at startIndex, in ascending order, in time
// linear in startIndex + N. Reports nothing when startIndex - N is 0 or less or
// when the indices do not describe a window inside the table.
void FindLoopCandidates(std::span<const PitchEvent> table, int32_t startIndex, int32_t endIndex, MatchSink& sink);

// A candidate file written: its name, its loop offset and cut (the start
// point's write), and their times.
struct CandidateFile {
    std::u16string_view file;
    uint32_t loopOffset = 0;
    uint32_t cutOffset = 0;
    uint32_t loopMs = 0;
    uint32_t cutMs = 0;
};

// -v: where a candidate's loop starts, how long its body is, and how long the
// music after it goes on matching the music after the start point.
struct CandidateRating {
    uint32_t loopMs = 0;
    uint32_t bodyMs = 0;
    uint32_t matchMs = 0;
};

// What the ordinary search reports as it goes, besides unknown command bytes.
class SearchEvents : public virtual JobEvents {
public:
    virtual void OnCandidateWritten(const CandidateFile& candidate) = 0;
    // Right after its candidate's event.
    virtual void OnCandidateRated(const CandidateRating& rating) = 0;
    // At the end: the candidate whose match holds longest.
    virtual void OnBestCandidate(std::u16string_view file) = 0;
};

// Says more about each candidate file written, right after its event.
class CandidateNotes {
public:
    virtual ~CandidateNotes() = default;
    virtual void AfterCandidateLine(uint32_t loopTarget, uint32_t cut, std::u16string_view fileName) = 0;
};

// Writes one candidate file per match, named outputBase + ".%04d.s98", and
// reports each file written (then whatever `notes` adds); returns
// the number of matches, counting those whose file could not be created or
// written. Rewrites the loop-offset (and for a tagged version 3 input the
// tag-offset) field of the image.
int32_t SearchLoopCandidates(std::u16string_view outputBase, S98Image& image, const EventTable& table,
                             int32_t startIndex, int32_t endIndex, SearchEvents& events,
                             CandidateNotes* notes = nullptr);

}  // namespace vemto
