#pragma once
// The loop candidate search: every earlier run of the table that repeats the
// reference window, and one looping S98 file written per run.

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/formats/s98.h"
#include "engine/support/file_system.h"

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
bool WriteLoopingFile(std::u16string_view name, S98Image& image, uint32_t cut, uint32_t loopTarget,
                      const TagBlock& tag, const ContentCheck& check = nullptr);

// Says more about each candidate file written, right after its line.
class CandidateNotes {
public:
    virtual ~CandidateNotes() = default;
    virtual void AfterCandidateLine(uint32_t loopTarget, uint32_t cut, std::u16string_view fileName) = 0;
};

// Writes one candidate file per match, named outputBase + ".%04d.s98", and
// appends a line naming each file written (then whatever `notes` adds); returns
// the number of matches, counting those whose file could not be created or
// written. Rewrites the loop-offset (and for a tagged version 3 input the
// tag-offset) field of the image.
int32_t SearchLoopCandidates(std::u16string_view outputBase, S98Image& image, const EventTable& table,
                             int32_t startIndex, int32_t endIndex, ResultList& results,
                             CandidateNotes* notes = nullptr);

}  // namespace vemto
