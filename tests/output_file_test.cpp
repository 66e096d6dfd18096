// Outputs appear whole or not at all: cut at any write, by a failing write or
// by the process being killed there, every output name holds what it held
// before or the whole new file, never a part of one.
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "engine/automatic/auto_loop_job.h"
#include "engine/support/file_system.h"
#include "engine/search/search_job.h"
#include "tests/support/loop_log.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"
#include "window/main_window_logic.h"

namespace vemto {
namespace {

using testing::CollectedLines;
using testing::ReadBytes;
using testing::RepeatingSong;
using testing::S98Builder;
using testing::TempDir;
using testing::U16;
using testing::WriteBytes;

using Files = std::map<std::string, std::vector<uint8_t>>;

// A job over song.s98 in a folder, with the names of everything it writes.
struct OutputJob {
    const char* what;
    std::vector<uint8_t> song;
    std::function<std::string(const std::u16string& input)> run;  // the result text
    std::vector<std::string> outputs;
};

std::vector<OutputJob> Jobs() {
    return {
        {"ordinary search with the log", RepeatingSong(S98Builder::Version3({4})).Tag("[S98]title=t\n").Bytes(),
         [](const std::u16string& input) {
             CollectedLines lines;
             return ToUtf8(ResultText(RunLoopSearch(input, input, SearchSettings{9000, 2000, NoChannelFilter, true}, lines)));
         },
         {"song.s98.0000.s98", "song.s98.0001.s98", "song.s98.0002.s98", "song.s98.log"}},
        {"automatic mode with the log", testing::TwoPassSong(),
         [](const std::u16string& input) {
             CollectedLines lines;
             return ToUtf8(ResultText(RunAutoLoopSearch(input, input, true, lines)));
         },
         {"song.s98.log", "song.s98.loop.s98"}},
    };
}

// Every file in the folder but the input, by name.
Files Outputs(const TempDir& dir) {
    Files files;
    for (const std::string& name : dir.Names()) {
        if (name != "song.s98") files[name] = ReadBytes(dir / name);
    }
    return files;
}

// The job's outputs in a folder of their own, and how many writes made them.
struct Reference {
    Files files;
    uint64_t writes = 0;
};

uint64_t writesSeen = 0;
bool CountWrite(uint64_t before) {
    writesSeen = before + 1;
    return true;
}

Reference RunWhole(const OutputJob& job) {
    TempDir dir;
    WriteBytes(dir / "song.s98", job.song);
    writesSeen = 0;
    SetOutputWriteHook(CountWrite);
    job.run(U16(dir / "song.s98"));
    SetOutputWriteHook(nullptr);
    Reference reference{Outputs(dir), writesSeen};
    EXPECT_EQ(reference.files.size(), job.outputs.size()) << job.what;
    return reference;
}

// The folder as an earlier run left it: the input and a complete old file under every output name.
Files LayOldOutputs(const TempDir& dir, const OutputJob& job) {
    WriteBytes(dir / "song.s98", job.song);
    Files old;
    for (const std::string& name : job.outputs) {
        old[name] = std::vector<uint8_t>(100, uint8_t(name.size()));
        WriteBytes(dir / name, old[name]);
    }
    return old;
}

// Each output name holds its old bytes or its whole new bytes; nothing else is there.
void ExpectOldOrWhole(const Files& now, const Files& old, const Reference& reference, const std::string& context) {
    for (const auto& [name, bytes] : now) {
        const bool isOld = old.count(name) != 0 && bytes == old.at(name);
        const bool isNew = reference.files.count(name) != 0 && bytes == reference.files.at(name);
        EXPECT_TRUE(isOld || isNew) << context << ": " << name << " holds " << bytes.size() << " other bytes";
    }
    EXPECT_EQ(now.size(), old.size()) << context << ": files came or went";
}

uint64_t cutAt = 0;
bool FailAtCut(uint64_t before) { return before != cutAt; }

TEST(OutputFile, AWriteFailingAtAnyPointLeavesEveryNameOldOrWhole) {
    for (const OutputJob& job : Jobs()) {
        const Reference reference = RunWhole(job);
        ASSERT_GT(reference.writes, 2u) << job.what;
        for (cutAt = 0; cutAt < reference.writes; ++cutAt) {
            TempDir dir;
            const Files old = LayOldOutputs(dir, job);
            SetOutputWriteHook(FailAtCut);
            job.run(U16(dir / "song.s98"));
            SetOutputWriteHook(nullptr);
            ExpectOldOrWhole(Outputs(dir), old, reference, std::string(job.what) + ", write " + std::to_string(cutAt));
            EXPECT_EQ(ReadBytes(dir / "song.s98"), job.song);
        }
    }
}

TEST(OutputFile, ACompleteRunReplacesEveryOldFile) {
    for (const OutputJob& job : Jobs()) {
        const Reference reference = RunWhole(job);
        TempDir dir;
        LayOldOutputs(dir, job);
        job.run(U16(dir / "song.s98"));
        EXPECT_EQ(Outputs(dir), reference.files) << job.what;
    }
}

TEST(OutputFile, AFailedCommitLeavesNoTemporaryFileAndNoNewName) {
    TempDir dir;
    {
        OutputFile file;
        ASSERT_TRUE(file.Open(U16(dir / "a.bin")));
        file.Write(std::vector<uint8_t>{1, 2, 3});
        EXPECT_EQ(dir.Names().size(), 1u);  // the temporary file only
        EXPECT_FALSE(std::filesystem::exists(dir / "a.bin"));
    }  // never committed
    EXPECT_TRUE(dir.Names().empty());
    // A final name that is a folder cannot be replaced: the bytes go nowhere.
    std::filesystem::create_directory(dir / "b.bin");
    OutputFile file;
    ASSERT_TRUE(file.Open(U16(dir / "b.bin")));
    file.WriteByte(7);
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"b.bin"});
    EXPECT_TRUE(std::filesystem::is_directory(dir / "b.bin"));
}

// A read-only output stays as it was and gets the same lines as before: no
// candidate line for it, the automatic mode's line that it could not be written.
TEST(OutputFile, AReadOnlyExistingOutputIsLeftAsItWas) {
    TempDir dir;
    const auto song = RepeatingSong(S98Builder::Version1()).Bytes();
    WriteBytes(dir / "song.s98", song);
    WriteBytes(dir / "song.s98.0001.s98", {'o', 'l', 'd'});
    WriteBytes(dir / "song.s98.loop.s98", {'o', 'l', 'd'});
    std::filesystem::create_directory(dir / "auto");
    WriteBytes(dir / "auto" / "song.s98", testing::TwoPassSong());
    WriteBytes(dir / "auto" / "song.s98.loop.s98", {'o', 'l', 'd'});
    for (const auto& name : {dir / "song.s98.0001.s98", dir / "auto" / "song.s98.loop.s98"}) {
        std::filesystem::permissions(name, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
    }
    const auto run = [&] {
        std::string said;
        CollectedLines lines;
        const std::u16string input = U16(dir / "song.s98");
        said += ToUtf8(ResultText(RunLoopSearch(input, input, SearchSettings{9000, 2000, NoChannelFilter, false}, lines)));
        const std::u16string second = U16(dir / "auto" / "song.s98");
        said.append(1, '\n').append(ToUtf8(ResultText(RunAutoLoopSearch(second, second, false, lines)))).append(1, '\n');
        for (const std::string& line : lines.lines) said += line.substr(0, line.find("。") + 3) + "\n";
        return said;
    };
#ifdef _WIN32
    const std::string said = run();
#else
    // Folders anyone may write in, files only their owner: what stops the ordinary user is the file's mode.
    for (const auto& folder : {dir.Path(), dir / "auto"}) {
        std::filesystem::permissions(folder, std::filesystem::perms::all);
    }
    const std::string said = testing::InChild([&] {
        // Root writes anywhere: look at the files as an ordinary user would.
        if (::geteuid() == 0 && ::setuid(65534) != 0) return std::string("setuid failed");
        return run();
    });
#endif
    EXPECT_EQ(said,
              "3個所のループポイント候補が見つかりました\n"
              "ファイルを出力できませんでした:song.s98.loop.s98\n"
              "ループ候補位置を発見しました。\n"
              "ループ候補位置を発見しました。\n"
              "ループを発見しました。\n");
    EXPECT_EQ(ReadBytes(dir / "song.s98.0001.s98"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(ReadBytes(dir / "auto" / "song.s98.loop.s98"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"auto", "song.s98", "song.s98.0000.s98", "song.s98.0001.s98",
                                                     "song.s98.0002.s98", "song.s98.loop.s98"}));
    for (const auto& name : {dir / "song.s98.0001.s98", dir / "auto" / "song.s98.loop.s98"}) {
        std::filesystem::permissions(name, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    }
}

#ifndef _WIN32
bool KillAtCut(uint64_t before) {
    if (before == cutAt) ::raise(SIGKILL);
    return true;
}

TEST(OutputFile, AProcessKilledAtAnyWriteLeavesEveryNameOldOrWhole) {
    for (const OutputJob& job : Jobs()) {
        const Reference reference = RunWhole(job);
        for (cutAt = 0; cutAt < reference.writes; ++cutAt) {
            const std::string context = std::string(job.what) + ", killed at write " + std::to_string(cutAt);
            TempDir dir;
            const Files old = LayOldOutputs(dir, job);
            int status = 0;
            testing::InChild(
                [&] {
                    SetOutputWriteHook(KillAtCut);
                    job.run(U16(dir / "song.s98"));
                    return std::string();
                },
                &status);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << context;
            // What the killed run leaves beside the outputs: hidden temporary files only.
            Files now = Outputs(dir);
            for (auto it = now.begin(); it != now.end();) {
                const bool temporary = it->first[0] == '.' && it->first.ends_with(".tmp");
                if (temporary) {
                    EXPECT_FALSE(IsLogFileName(FromUtf8(it->first))) << context;
                }
                it = temporary ? now.erase(it) : std::next(it);
            }
            ExpectOldOrWhole(now, old, reference, context);
            // A later run is not disturbed by them and puts every whole file in place.
            EXPECT_EQ(LogsInFolder(U16(dir.Path())), std::vector<std::u16string>{U16(dir / "song.s98")}) << context;
            job.run(U16(dir / "song.s98"));
            Files after = Outputs(dir);
            std::erase_if(after, [](const auto& entry) { return entry.first[0] == '.'; });
            EXPECT_EQ(after, reference.files) << context;
        }
    }
}

// New files get the permissions of any new file: 0666 less the umask,
// whatever the file they replace had.
TEST(OutputFile, NewFilesHaveTheUsualPermissions) {
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        TempDir dir;
        const OutputJob job = Jobs()[0];
        LayOldOutputs(dir, job);
        std::filesystem::permissions(dir / "song.s98.0000.s98", std::filesystem::perms::owner_read |
                                                                    std::filesystem::perms::owner_write);
        const mode_t before = ::umask(mask);
        job.run(U16(dir / "song.s98"));
        ::umask(before);
        for (const std::string& name : job.outputs) {
            struct stat info{};
            ASSERT_EQ(::stat((dir / name).c_str(), &info), 0) << name;
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << name << " under umask " << std::oct << mask;
        }
    }
}
#endif

}  // namespace
}  // namespace vemto
