/*
 * Runs RunLoopSearch end to end on small S98 songs kept in temporary folders and checks what a
 * user would notice: the result text, the lines reported on the way, and the files left next to
 * the input. Most tests build song bytes with S98Builder and RepeatingSong, change a byte or two
 * if needed, and hand them to RunJob, which writes the file, runs the job and gathers the outcome
 * as a JobRun. Tests that need links, file times or special files set up their own TempDir, since
 * RunJob's folder is gone once it returns.
 */
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "engine/search/search_job.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"

namespace vemto {
namespace {

using testing::CollectedLines;
using testing::ReadBytes;
using testing::RepeatingSong;
using testing::S98Builder;
using testing::TempDir;
using testing::U16;
using testing::WriteBytes;

// The braces fill SearchSettings by position, with the channel before the log flag, while this
// helper takes the log flag first. Keep the two orders in mind when adding a field.
SearchSettings Settings(int32_t startMs, int32_t windowMs, bool log = false, int32_t channel = NoChannelFilter) {
    return SearchSettings{startMs, windowMs, channel, log};
}

struct JobRun {
    std::string text;
    bool searchRan;
    std::vector<std::string> lines;
    // One more than the job wrote whenever RunJob was given an input.
    std::vector<std::string> files;  // what the folder holds afterwards, input included
};

// A null input leaves the file uncreated while the path still names it, which is how the "no such
// file" cases are made.
JobRun RunJob(const std::vector<uint8_t>* input, const SearchSettings& settings, const std::string& name = "song.s98") {
    TempDir dir;
    if (input != nullptr) WriteBytes(dir / name, *input);
    CollectedLines lines;
    const std::u16string path = U16(dir / name);
    const auto result = RunLoopSearch(path, path, settings, lines);
    // The names are read while building the return value, before dir is destroyed at the end of
    // the function.
    return {ToUtf8(ResultText(result)), result.SearchRan(), lines.lines, dir.Names()};
}

// Also pins the order of the checks: a start of 0 answers "0" even when the file does not exist,
// and a wrong magic is reported ahead of an unsupported version.
TEST(RunLoopSearch, EveryOutcomeHasItsText) {
    const auto song = RepeatingSong(S98Builder::Version3({4})).Bytes();
    const auto v1 = RepeatingSong(S98Builder::Version1()).Bytes();
    const auto twoDevices = RepeatingSong(S98Builder::Version3({4, 4})).Bytes();
    const auto opm = RepeatingSong(S98Builder::Version3({5})).Bytes();
    const auto noDevice = RepeatingSong(S98Builder::Version3()).Bytes();
    auto lowerMagic = song;
    lowerMagic[0] = 's';
    auto version2 = song;
    version2[3] = '2';
    auto version0 = song;
    version0[3] = '0';
    // Wrong in both magic and version, so the text shows which of the two is looked at first.
    auto version2BadMagic = version2;
    version2BadMagic[1] = '8';
    // Holds two register writes, but none that enters the pitch table, so the time settings have
    // nothing to fall on.
    const auto noPitch = S98Builder::Version1().Write(0, 0x28, 0xF0).Wait(100).Write(0, 0x07, 0x38).Tick().End().Bytes();
    // The magic and version are valid here; only the rest of the header is absent, and the answer
    // is still that this is no S98 file.
    const std::vector<uint8_t> magicOnly = {'S', '9', '8', '1'};
    const std::string none = "ループポイント候補が見つかりませんでした";
    const std::string badTime = "ループポイント検索時間設定が正しくありません";
    struct Case {
        const char* what;
        // Null means that no file is put in the folder.
        const std::vector<uint8_t>* input;
        SearchSettings settings;
        std::string text;
        // True as soon as the table was searched, even if nothing was found; false when the job
        // stopped at the settings or the file.
        bool searchRan;
        // Candidate files plus the log, without the input. Cases that ask for a log and expect 0
        // show that a refused search leaves no log either, while a search without candidates still
        // writes one.
        size_t filesWritten;
    };
    const Case cases[] = {
        {"start 0", &song, Settings(0, 1000), "0", false, 0},
        {"window 0", &song, Settings(9000, 0), "0", false, 0},
        {"start 0, no such file", nullptr, Settings(0, 1000), "0", false, 0},
        {"no such file", nullptr, Settings(9000, 2000), "ファイルが開けませんでした:song.s98", false, 0},
        {"lower-case magic", &lowerMagic, Settings(9000, 2000), "s98ファイルではありません", false, 0},
        {"version 2 with a wrong magic", &version2BadMagic, Settings(9000, 2000), "s98ファイルではありません", false, 0},
        {"4 bytes", &magicOnly, Settings(9000, 2000), "s98ファイルではありません", false, 0},
        {"two devices", &twoDevices, Settings(9000, 2000), "OPNA/OPN/PSGのS98ファイルを指定してください", false, 0},
        {"an OPM", &opm, Settings(9000, 2000), "OPNA/OPN/PSGのS98ファイルを指定してください", false, 0},
        {"version 2", &version2, Settings(9000, 2000), "未対応のバージョンです", false, 0},
        {"version 0", &version0, Settings(9000, 2000), "未対応のバージョンです", false, 0},
        {"no pitch write: empty table", &noPitch, Settings(1000, 1000, true), badTime, false, 0},
        {"no write on the channel", &song, Settings(9000, 2000, true, 5), badTime, false, 0},
        {"start after the last write", &song, Settings(20000, 1000, true), badTime, false, 0},
        {"window with no write in it", &song, Settings(9100, 500, true), badTime, false, 0},
        {"negative start", &song, Settings(-2000, 1000, true), badTime, false, 0},
        {"start at the last entry", &song, Settings(14000, 5000, true), badTime, false, 0},
        {"nothing before the window to match", &song, Settings(1, 1000), none, true, 0},
        {"no candidate, with log", &song, Settings(1, 1000, true), none, true, 1},
        {"three candidates", &song, Settings(9000, 2000), "3個所のループポイント候補が見つかりました", true, 3},
        {"three candidates and a log", &song, Settings(9000, 2000, true), "3個所のループポイント候補が見つかりました",
         true, 4},
        {"version 1", &v1, Settings(9000, 2000), "3個所のループポイント候補が見つかりました", true, 3},
        {"version 3 without devices", &noDevice, Settings(9000, 2000), "3個所のループポイント候補が見つかりました",
         true, 3},
        // An end past the last write stops one entry before it: window 12..13, matches at 0, 3, 6, 9.
        {"end beyond the last write", &song, Settings(12000, 60000), "4個所のループポイント候補が見つかりました", true,
         4},
        {"channel 0 keeps A4 and A0 only", &song, Settings(9000, 2000, false, 0),
         "2個所のループポイント候補が見つかりました", true, 2},
    };
    for (const Case& c : cases) {
        const JobRun run = RunJob(c.input, c.settings);
        EXPECT_EQ(run.text, c.text) << c.what;
        EXPECT_EQ(run.searchRan, c.searchRan) << c.what;
        // One line is expected for each candidate and none for the log. With three candidates and
        // a log, 4 files minus 1 gives 3 lines; with a log alone, 1 minus 1 gives 0. The second
        // condition keeps 0 files from becoming a negative count.
        EXPECT_EQ(run.lines.size(), c.filesWritten - (c.settings.writeLog && c.filesWritten > 0)) << c.what;
        // The input adds one file if there was one: 4 written files give 5 names.
        EXPECT_EQ(run.files.size(), c.filesWritten + (c.input != nullptr)) << c.what;
    }
}

// Output names are the whole input name, extension included, with a four-digit number from 0000 or
// "log" appended.
TEST(RunLoopSearch, WritesCandidatesAndTheLogNextToTheInput) {
    const auto song = RepeatingSong(S98Builder::Version3({4})).Tag("[S98]title=t").Bytes();
    const JobRun run = RunJob(&song, Settings(9000, 2000, true));
    // The comparison is by position, so it relies on Names() returning the names in this order.
    EXPECT_EQ(run.files, (std::vector<std::string>{"song.s98", "song.s98.0000.s98", "song.s98.0001.s98",
                                                   "song.s98.0002.s98", "song.s98.log"}));
    EXPECT_EQ(run.lines, (std::vector<std::string>{
                             "ループ候補位置を発見しました。song.s98.0000.s98ファイルとして出力します",
                             "ループ候補位置を発見しました。song.s98.0001.s98ファイルとして出力します",
                             "ループ候補位置を発見しました。song.s98.0002.s98ファイルとして出力します"}));
}

TEST(RunLoopSearch, TheInputIsNeverWritten) {
    TempDir dir;
    const auto song = RepeatingSong(S98Builder::Version3({4})).Tag("[S98]title=t").Bytes();
    WriteBytes(dir / "song.s98", song);
    // A day back, so that any write would show in the time whatever its resolution.
    std::filesystem::last_write_time(dir / "song.s98",
                                     std::filesystem::last_write_time(dir / "song.s98") - std::chrono::hours(24));
    const auto modified = std::filesystem::last_write_time(dir / "song.s98");
    CollectedLines lines;
    const std::u16string path = U16(dir / "song.s98");
    EXPECT_TRUE(RunLoopSearch(path, path, Settings(9000, 2000, true), lines).SearchRan());
    // Equal bytes alone would not reveal a rewrite with the same contents; the unchanged time
    // below covers that.
    EXPECT_EQ(ReadBytes(dir / "song.s98"), song);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "song.s98"), modified);
}

// An output name that already exists as a link to the input is replaced by a
// new regular file; the input keeps its bytes.
TEST(RunLoopSearch, OutputNamesLinkedToTheInputAreReplacedNotWrittenThrough) {
    TempDir dir;
    const auto song = RepeatingSong(S98Builder::Version1()).Bytes();
    WriteBytes(dir / "song.s98", song);
    // A hard link shares the input's data, so opening this name for writing and truncating it
    // would destroy the song.
    std::filesystem::create_hard_link(dir / "song.s98", dir / "song.s98.0001.s98");
#ifndef _WIN32
    std::filesystem::create_symlink(dir / "song.s98", dir / "song.s98.0000.s98");
    // This target is relative and resolves from the link's own folder, so both absolute and
    // relative links are covered.
    std::filesystem::create_symlink("song.s98", dir / "song.s98.log");
#endif
    CollectedLines lines;
    const std::u16string path = U16(dir / "song.s98");
    EXPECT_EQ(ToUtf8(ResultText(RunLoopSearch(path, path, Settings(9000, 2000, true), lines))),
              "3個所のループポイント候補が見つかりました");
    EXPECT_EQ(ReadBytes(dir / "song.s98"), song);
    // Back to 1 because the name 0001 now belongs to a separate file instead of the input's data.
    EXPECT_EQ(std::filesystem::hard_link_count(dir / "song.s98"), 1u);
    for (const char* name : {"song.s98.0000.s98", "song.s98.0001.s98", "song.s98.log"}) {
        // symlink_status looks at the name itself; plain status would follow a surviving link to
        // the input and call it a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir / name))) << name;
        EXPECT_NE(ReadBytes(dir / name), song) << name;
    }
}

// Without the log the table stops at the window's end entry: the lines and
// the candidate files must be those of the run with the log, an unknown
// command after the window included.
TEST(RunLoopSearch, TheLogFlagChangesNothingButTheLog) {
    auto song = RepeatingSong(S98Builder::Version3({4})).Tag("[S98]title=t").Bytes();
    // Only the low byte of the header's tag offset is read, which holds while the song stays under
    // 256 bytes; the assertion below stops the test if the marker is not there.
    const uint32_t endMarker = song[0x10] - 1u;  // the tag follows the end marker
    ASSERT_EQ(song[endMarker], 0xFD);
    song.insert(song.begin() + endMarker, 0x1A);
    // The inserted byte pushes the tag back by one. With a tag at 0x60, the marker moves from 0x5F
    // to 0x60 and the tag to 0x61.
    song[0x10] += 1;
    struct Case {
        const char* what;
        int32_t startMs, windowMs;
    };
    const Case cases[] = {
        {"window of two writes", 9000, 2000},   {"end between two writes", 9000, 2500},
        {"window of one write", 9000, 1000},    {"end past the last write", 12000, 60000},
        {"end time wraps around", -2000, 5000}, {"start at the last write", 14000, 5000},
    };
    for (const Case& c : cases) {
        // Results are compared between the two runs, so the cases need no expected text of their
        // own.
        struct Run {
            JobOutcome result;
            std::vector<std::string> lines;
            std::vector<std::vector<uint8_t>> candidates;
        };
        // Each call has its own folder, so candidates left by one run cannot pass for those of the
        // other.
        auto run = [&](bool log) {
            TempDir dir;
            WriteBytes(dir / "song.s98", song);
            CollectedLines lines;
            const std::u16string path = U16(dir / "song.s98");
            Run done{RunLoopSearch(path, path, Settings(c.startMs, c.windowMs, log), lines), lines.lines, {}};
            for (const std::string& name : dir.Names()) {
                // The log is skipped because only one of the runs writes it, and the input because
                // it is no output.
                if (name != "song.s98" && name != "song.s98.log") done.candidates.push_back(ReadBytes(dir / name));
            }
            return done;
        };
        const Run withLog = run(true);
        const Run without = run(false);
        EXPECT_EQ(ResultText(without.result), ResultText(withLog.result)) << c.what;
        EXPECT_EQ(without.lines, withLog.lines) << c.what;
        EXPECT_EQ(without.candidates, withLog.candidates) << c.what;
        // Must stop the test here, as front() on an empty vector is undefined.
        ASSERT_FALSE(without.lines.empty()) << c.what;
        EXPECT_EQ(without.lines.front(), "謎のコマンド1a") << c.what;
    }
}

TEST(RunLoopSearch, UnknownCommandLinesComeBeforeTheCandidateLines) {
    const auto song = RepeatingSong(S98Builder::Version1().Raw({0x1A})).Bytes();
    const JobRun run = RunJob(&song, Settings(9000, 2000));
    // One line for the unknown byte and three for the candidates.
    ASSERT_EQ(run.lines.size(), 4u);
    EXPECT_EQ(run.lines[0], "謎のコマンド1a");
}

TEST(RunLoopSearch, ManyUnknownCommandsGiveASummaryLineAndCandidatesAreStillFound) {
    const auto song = RepeatingSong(S98Builder::Version1().Raw(std::vector<uint8_t>(5000, 0x1A))).Bytes();
    const JobRun run = RunJob(&song, Settings(9000, 2000));
    // Of the 5000 unknown bytes the first 1000 get a line each, one summary line counts the other
    // 4000, and three candidate lines follow.
    ASSERT_EQ(run.lines.size(), 1000u + 1u + 3u);
    EXPECT_EQ(run.lines[999], "謎のコマンド1a");
    EXPECT_EQ(run.lines[1000], "謎のコマンドが他に4000個ありました");
    // rfind with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(run.lines[1001].rfind("ループ候補位置を発見しました。", 0), 0u);
    EXPECT_EQ(run.text, "3個所のループポイント候補が見つかりました");
}

#ifndef _WIN32
TEST(RunLoopSearch, WhatCannotBeReadAsAWholeFileIsAnOpenFailure) {
    TempDir dir;
    CollectedLines lines;
    // On Linux a folder can be opened for reading and fails only at the read, so a successful open
    // is not enough to go by.
    std::filesystem::create_directory(dir / "folder.s98");
    const std::u16string folder = U16(dir / "folder.s98");
    EXPECT_EQ(ToUtf8(ResultText(RunLoopSearch(folder, folder, Settings(9000, 2000), lines))),
              "ファイルが開けませんでした:folder.s98");
    // A FIFO without a writer: answered at once, never waited on.
    ASSERT_EQ(::mkfifo((dir / "pipe.s98").c_str(), 0600), 0);
    const std::u16string fifo = U16(dir / "pipe.s98");
    EXPECT_EQ(ToUtf8(ResultText(RunLoopSearch(fifo, fifo, Settings(9000, 2000), lines))), "ファイルが開けませんでした:pipe.s98");
    EXPECT_TRUE(lines.lines.empty());
}

TEST(RunLoopSearch, AReadShorterThanTheSizeIsAnOpenFailure) {
    // sysfs files claim 4096 bytes and deliver a few: the size taken, then less read,
    // as with a file that shrinks between the two.
    const std::u16string path = u"/sys/devices/system/cpu/online";
    // Containers and other systems may lack this file, and the test would then pass for the wrong
    // reason, as a missing file.
    if (!std::filesystem::is_regular_file(ToUtf8(path))) GTEST_SKIP() << "no sysfs here";
    CollectedLines lines;
    EXPECT_EQ(ToUtf8(ResultText(RunLoopSearch(path, path, Settings(9000, 2000), lines))), "ファイルが開けませんでした:online");
}

TEST(RunLoopSearch, AFileOfTwoGigabytesIsRefusedWithoutBeingRead) {
    TempDir dir;
    const auto song = RepeatingSong(S98Builder::Version1()).Bytes();
    WriteBytes(dir / "huge.s98", song);
    std::error_code error;
    // 2147483648 bytes, one more than a signed 32-bit size can hold. The file still begins with a
    // valid song, so its size is what sets it apart. The cast keeps the shift out of 32-bit int.
    std::filesystem::resize_file(dir / "huge.s98", uint64_t(1) << 31, error);  // sparse
    if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
    CollectedLines lines;
    const std::u16string path = U16(dir / "huge.s98");
    EXPECT_EQ(ToUtf8(ResultText(RunLoopSearch(path, path, Settings(9000, 2000), lines))), "メモリが確保できませんでした");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"huge.s98"});
}

// The name is what follows the last slash; the colon in it is kept and not taken for a separator.
TEST(RunLoopSearch, OpenFailureNamesTheFileWithoutItsFolders) {
    CollectedLines lines;
    const std::u16string path = u"/no/such/folder/曲:x.s98";
    EXPECT_EQ(ToUtf8(ResultText(RunLoopSearch(path, path, Settings(1000, 1000), lines))), "ファイルが開けませんでした:曲:x.s98");
}
#endif

}  // namespace
}  // namespace vemto
