#pragma once
// The split of a log that holds many songs into one finished file per song.
// Songs are parted where the chips fall silent for a second (whatever the
// driver writes meanwhile), where a song's passes stop repeating and other
// music takes over, and where the user says. Each song starts at the first
// write of its own music, with the silence before its first sound taken out;
// its file opens with every register the log had set before it (and, for VGM,
// the data blocks written earlier), so that it plays alone as it played in
// the log; it loops as the automatic mode loops the song alone.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/automatic/auto_loop_job.h"
#include "engine/support/job_outcome.h"

namespace vemto {

// One song of a split log.
struct SplitSong {
    uint32_t number = 0;  // 1, 2, … in playing order
    FilePoint start;      // in the log: the song's first write
    FilePoint end;        // in the log: where its stretch ends
    std::optional<FilePoint> loopStart;  // in the song's file, where it loops
    std::optional<FilePoint> loopEnd;    // (the end marker)
    // The same loop in the log's time, in seconds: where the log plays the
    // loop's start and its cut (the file's time plus the song's first sound).
    std::optional<double> loopStartInLog;
    std::optional<double> loopEndInLog;
    std::u16string file;
    Written written = Written::No;
};

// A stretch of sound too short to be a song that neither repeats nor goes on
// (a jingle, a sound effect), left out.
struct LeftOutSound {
    FilePoint start;
    FilePoint end;
};

// OutcomeKind Split (every song written), SplitFailed (some could not be
// written: each song says), NoSongs, or a refusal.
struct SplitOutcome : JobOutcome {
    LogFormat format = LogFormat::S98;
    std::vector<SplitSong> songs;
    std::vector<LeftOutSound> leftOut;
};

// Reads the log at `inputPath` (S98 of any chips, VGM, VGZ), finds its songs
// and writes each to outputBase + ".NN.s98" (".NN.vgm"). `splitAt` are
// boundaries the user gives, in seconds. The input is never written.
SplitOutcome RunLogSplit(std::u16string_view inputPath, std::u16string_view outputBase,
                         std::span<const double> splitAt, JobEvents& events);

}  // namespace vemto
