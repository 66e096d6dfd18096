// Hostile and broken files, and outputs that fail: whatever happens, one
// result text, no crash, the input untouched, and no partial or stray file.
#include <csignal>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "engine/automatic/auto_loop_job.h"
#include "engine/search/search_job.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"

namespace vemto {
namespace {

using testing::CollectedLines;
using testing::GetU32;
using testing::PutU32;
using testing::ReadBytes;
using testing::RepeatingSong;
using testing::S98Builder;
using testing::TempDir;
using testing::U16;
using testing::WriteBytes;

const SearchSettings kSettings{9000, 2000, NoChannelFilter, true};

bool IsKnownResult(const std::string& text) {
    static const std::set<std::string> fixed = {
        "0", "メモリが確保できませんでした", "s98ファイルではありません", "OPNA/OPN/PSGのS98ファイルを指定してください",
        "未対応のバージョンです", "ループポイント検索時間設定が正しくありません", "ループポイント候補が見つかりませんでした"};
    if (fixed.count(text) != 0) return true;
    if (text.rfind("ファイルが開けませんでした:", 0) == 0) return true;
    const std::string found = "個所のループポイント候補が見つかりました";
    return text.size() > found.size() && text.compare(text.size() - found.size(), found.size(), found) == 0 &&
           text.find_first_not_of("0123456789") == text.size() - found.size() && text[0] != '0';
}

struct Outcome {
    std::string text;
    std::vector<std::string> lines;
};

// A tag block that overlaps the header fields a loop file rewrites would be
// carried changed: the loop file's check refuses it.
bool FailedTheCheck(const std::string& text) {
    return text == "出力したファイルの検査に通らなかったため出力しませんでした:song.s98.loop.s98";
}

bool IsKnownAutomaticResult(const std::string& text) {
    static const std::set<std::string> fixed = {
        "ループ付きのファイルを出力しました", "ループが見つかりませんでした", "メモリが確保できませんでした",
        "s98ファイルではありません", "OPNA/OPN/PSGのS98ファイルを指定してください", "未対応のバージョンです"};
    return fixed.count(text) != 0 || text.rfind("ファイルが開けませんでした:", 0) == 0 || FailedTheCheck(text);
}

// The automatic mode on the same bytes: a known result, the input unchanged,
// at most the loop file and the log beside it, the loop file pointing inside
// itself and announced by one line.
void RunAutomaticChecked(const std::vector<uint8_t>& bytes) {
    TempDir dir;
    WriteBytes(dir / "song.s98", bytes);
    CollectedLines lines;
    const std::u16string path = U16(dir / "song.s98");
    const std::string text = ToUtf8(ResultText(RunAutoLoopSearch(path, path, true, lines)));
    EXPECT_TRUE(IsKnownAutomaticResult(text)) << text;
    EXPECT_EQ(ReadBytes(dir / "song.s98"), bytes);
    size_t loopLines = 0;
    for (const auto& line : lines.lines) loopLines += line.rfind("ループを発見しました。", 0) == 0;
    const bool written = std::filesystem::exists(dir / "song.s98.loop.s98");
    EXPECT_EQ(written, text == "ループ付きのファイルを出力しました");
    // A loop file that fails its check is announced but never gets its name.
    EXPECT_EQ(loopLines, written || FailedTheCheck(text) ? 1u : 0u);
    for (const std::string& name : dir.Names()) {
        EXPECT_TRUE(name == "song.s98" || name == "song.s98.log" || name == "song.s98.loop.s98") << name;
    }
    if (!written) return;
    const auto loop = ReadBytes(dir / "song.s98.loop.s98");
    ASSERT_GE(loop.size(), 0x1Du);
    EXPECT_LT(GetU32(loop, 0x18), loop.size());
    if (bytes[3] == '3') {
        EXPECT_LE(GetU32(loop, 0x10), loop.size());
    }
}

// Runs the job on `bytes` as song.s98 and checks what must hold for any input:
// a known result, the input unchanged, only candidate files and the log beside
// it, each candidate a whole file that points inside itself.
Outcome RunChecked(const std::vector<uint8_t>& bytes, const SearchSettings& settings = kSettings) {
    TempDir dir;
    WriteBytes(dir / "song.s98", bytes);
    CollectedLines lines;
    const std::u16string path = U16(dir / "song.s98");
    const auto result = RunLoopSearch(path, path, settings, lines);
    const std::string text = ToUtf8(ResultText(result));
    EXPECT_TRUE(IsKnownResult(text)) << text;
    EXPECT_EQ(ReadBytes(dir / "song.s98"), bytes);
    size_t candidates = 0;
    for (const std::string& name : dir.Names()) {
        if (name == "song.s98" || name == "song.s98.log") continue;
        EXPECT_EQ(name.rfind("song.s98.", 0), 0u) << name;
        ++candidates;
        const auto candidate = ReadBytes(dir / name);
        EXPECT_GE(candidate.size(), 0x1Du) << name;
        if (candidate.size() < 0x1D) continue;
        const uint32_t tag = GetU32(candidate, 0x10);
        const uint32_t loop = GetU32(candidate, 0x18);
        if (bytes[3] == '3') {
            EXPECT_LE(tag, candidate.size()) << name << ": tag offset past the end";
        }
        EXPECT_LT(loop, candidate.size()) << name << ": loop offset past the end";
    }
    size_t candidateLines = 0;
    for (const auto& line : lines.lines) candidateLines += line.rfind("ループ候補位置を発見しました。", 0) == 0;
    EXPECT_EQ(candidateLines, candidates);
    RunAutomaticChecked(bytes);
    return {text, lines.lines};
}

TEST(HostileInput, EveryTruncationOfAValidFile) {
    for (const auto& full : {RepeatingSong(S98Builder::Version1()).Bytes(), RepeatingSong(S98Builder::Version3({4})).Tag("[S98]t").Bytes()}) {
        for (size_t length = 0; length <= full.size(); ++length) {
            SCOPED_TRACE("length " + std::to_string(length));
            RunChecked(std::vector<uint8_t>(full.begin(), full.begin() + std::ptrdiff_t(length)));
        }
    }
}

TEST(HostileInput, HeaderOffsetsAnywhere) {
    const auto song = RepeatingSong(S98Builder::Version3({4})).Tag("[S98]t").Bytes();
    const uint32_t size = uint32_t(song.size());
    const uint32_t dump = GetU32(song, 0x14);
    struct Case {
        const char* what;
        uint32_t field, value;
    };
    const Case cases[] = {
        {"dump at the end", 0x14, size},
        {"dump one before the end", 0x14, size - 1},
        {"dump one past the end", 0x14, size + 1},
        {"dump at 0xFFFFFFFF", 0x14, 0xFFFFFFFF},
        {"dump at 0", 0x14, 0},
        {"dump inside the header", 0x14, 0x10},
        {"dump in the middle of a write", 0x14, dump + 1},
        {"tag past the end", 0x10, size + 100},
        {"tag at 0xFFFFFFFF", 0x10, 0xFFFFFFFF},
        {"tag inside the stream", 0x10, dump + 5},
        {"tag inside the header", 0x10, 4},
        {"tag at the end", 0x10, size},
        {"device count 0xFFFFFFFF", 0x1C, 0xFFFFFFFF},
        {"device type 0xFFFFFFFF", 0x20, 0xFFFFFFFF},
        {"timer numerator 0xFFFFFFFF", 0x04, 0xFFFFFFFF},
        {"timer denominator 0xFFFFFFFF", 0x08, 0xFFFFFFFF},
        {"timer 1/1", 0x08, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = song;
        PutU32(bytes, c.field, c.value);
        RunChecked(bytes);
    }
}

TEST(HostileInput, StreamsOfOneKindOfByte) {
    struct Case {
        const char* what;
        uint8_t byte;
        size_t unknownLines;
    };
    // 4000 unknown bytes: 1000 lines of their own and one summary line.
    const Case cases[] = {{"only 0xFE", 0xFE, 0}, {"only 0xFF", 0xFF, 0}, {"only 0x80", 0x80, 1001},
                          {"only 0x02", 0x02, 1001}, {"only 0x00", 0x00, 0}, {"only 0xA0", 0xA0, 1001}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = S98Builder::Version1().Bytes();
        bytes.insert(bytes.end(), 4000, c.byte);
        const Outcome outcome = RunChecked(bytes, SearchSettings{1000, 1000, NoChannelFilter, true});
        EXPECT_EQ(outcome.lines.size(), c.unknownLines);
    }
    // Long tick counts: six and more bytes, and one that never ends.
    auto longTicks = RepeatingSong(S98Builder::Version1().Raw({0xFE, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01})).Bytes();
    EXPECT_EQ(RunChecked(longTicks).text, "3個所のループポイント候補が見つかりました");
    auto endless = S98Builder::Version1().Write(0, 0xA0, 1).Bytes();
    endless.push_back(0xFE);
    endless.insert(endless.end(), 5000, 0x80);
    RunChecked(endless);
}

#ifndef _WIN32
using testing::InChild;

std::string RunAndDescribe(const std::filesystem::path& input) {
    CollectedLines lines;
    const std::u16string path = U16(input);
    std::string said = ToUtf8(ResultText(RunLoopSearch(path, path, kSettings, lines))) + "\n";
    for (const auto& line : lines.lines) said += line + "\n";
    return said;
}

TEST(FailingOutput, FilesBeyondTheFileSizeLimitAreRemovedAndNotReported) {
    TempDir dir;
    const auto song = RepeatingSong(S98Builder::Version3({4})).Tag(std::string(3000, 't')).Bytes();
    WriteBytes(dir / "song.s98", song);
    const auto modified = std::filesystem::last_write_time(dir / "song.s98");
    // Candidates are the prefix plus a 3000-byte tag: over a 2000-byte limit.
    const std::string said = InChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{2000, 2000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return RunAndDescribe(dir / "song.s98");
    });
    EXPECT_EQ(said, "3個所のループポイント候補が見つかりました\n");
    // The log is small enough to fit; no candidate is.
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"song.s98", "song.s98.log"}));
    EXPECT_EQ(ReadBytes(dir / "song.s98"), song);
    EXPECT_EQ(std::filesystem::last_write_time(dir / "song.s98"), modified);
}

TEST(FailingOutput, AReadOnlyFolderGetsNoFiles) {
    TempDir dir;
    const auto song = RepeatingSong(S98Builder::Version1()).Bytes();
    WriteBytes(dir / "song.s98", song);
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                                 std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    const std::string said = InChild([&] {
        // Root writes anywhere: look at the folder as an ordinary user would.
        if (::geteuid() == 0 && ::setuid(65534) != 0) return std::string("setuid failed");
        return RunAndDescribe(dir / "song.s98");
    });
    EXPECT_EQ(said, "3個所のループポイント候補が見つかりました\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"song.s98"});
}

TEST(FailingOutput, ANameTooLongForTheFileSystem) {
    TempDir dir;
    const auto song = RepeatingSong(S98Builder::Version1()).Bytes();
    // 250 characters: the input and its log fit in NAME_MAX (255), the candidates do not.
    const std::string name = std::string(246, 'n') + ".s98";
    WriteBytes(dir / name, song);
    CollectedLines lines;
    const std::u16string path = U16(dir / name);
    EXPECT_EQ(ToUtf8(ResultText(RunLoopSearch(path, path, kSettings, lines))), "3個所のループポイント候補が見つかりました");
    EXPECT_TRUE(lines.lines.empty());
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{name, name + ".log"}));
}

TEST(FailingOutput, AFullFileSystemKeepsOnlyWholeFiles) {
    TempDir dir;
    const auto mountPoint = dir / "small";
    std::filesystem::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{mountPoint};
    // A 20 KB tag makes each candidate about 20 KB: the third or fourth file no longer fits.
    const auto song = RepeatingSong(S98Builder::Version3({4})).Tag(std::string(20000, 't')).Bytes();
    WriteBytes(mountPoint / "song.s98", song);
    const std::string said = RunAndDescribe(mountPoint / "song.s98");
    EXPECT_EQ(said.substr(0, said.find('\n')), "3個所のループポイント候補が見つかりました");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(mountPoint)) {
        const std::string name = entry.path().filename().string();
        if (name == "song.s98") continue;
        names.push_back(name);
        if (name == "song.s98.log") continue;
        // Whole: the prefix up to the cut, the end marker, the whole tag block.
        const uint32_t tagField = GetU32(ReadBytes(entry.path()), 0x10);
        EXPECT_EQ(entry.file_size(), tagField + song.size() - GetU32(song, 0x10)) << name;
        EXPECT_NE(said.find(name + "ファイルとして出力します"), std::string::npos) << name << " has no line";
    }
    EXPECT_LT(names.size(), 4u);  // something did not fit
    EXPECT_EQ(ReadBytes(mountPoint / "song.s98"), song);
}
#endif

}  // namespace
}  // namespace vemto
