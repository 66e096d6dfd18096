// The automatic loop search on logs with a known loop, and the comparison it
// makes; the job that writes the looping file is tested with it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/automatic/auto_loop_job.h"
#include "engine/automatic/loop_finder.h"
#include "engine/writes/sound_writes.h"
#include "tests/support/loop_log.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"

namespace vemto {
namespace {

using testing::CollectedLines;
using testing::GetU32;
using testing::Joined;
using testing::LoopLog;
using testing::MusicSection;
using testing::ReadBytes;
using testing::S98Builder;
using testing::Section;
using testing::Steps;
using testing::TempDir;
using testing::WriteBytes;

std::vector<SoundWrite> Decode(const std::vector<uint8_t>& file, uint32_t* endTicks = nullptr,
                               uint32_t* soundEndTicks = nullptr) {
    const Chip opna[] = {Chip::Opna};
    auto table = DecodeSoundWrites(file, GetU32(file, 0x14), opna, TickClock(1, 1000), nullptr);
    EXPECT_TRUE(table.has_value());
    if (!table) return {};
    if (endTicks != nullptr) *endTicks = table->endTicks;
    if (soundEndTicks != nullptr) *soundEndTicks = table->soundEndTicks;
    const auto span = table->Writes();
    return {span.begin(), span.end()};
}

// The loop found, as the file offsets of the writes where the first and the
// second pass begin; nothing when no loop is found.
struct Offsets {
    uint32_t first;
    uint32_t second;
    bool operator==(const Offsets&) const = default;
};

std::optional<Offsets> FindLoopOffsets(const std::vector<uint8_t>& file) {
    uint32_t endTicks = 0;
    uint32_t soundEndTicks = 0;
    const auto writes = Decode(file, &endTicks, &soundEndTicks);
    const LoopSearch search = FindLoop(writes, endTicks, soundEndTicks, TickClock(1, 1000));
    if (search.outcome != LoopOutcome::Found) return std::nullopt;
    return Offsets{writes[search.loop.start].offset, writes[search.loop.start + search.loop.period].offset};
}

std::ostream& operator<<(std::ostream& out, const std::optional<Offsets>& o) {
    if (!o) return out << "no loop";
    return out << "loop " << o->first << " -> " << o->second;
}

struct KnownLoop {
    const char* what;
    std::vector<uint8_t> file;
    std::optional<Offsets> expected;
};

// Each case plays an intro and passes of a body as a logger records them.
std::vector<KnownLoop> KnownLoops() {
    const Section intro = MusicSection(1, 58);   // 7 s
    const Section body = MusicSection(2, 200);   // 24 s
    const Section other = MusicSection(3, 200);  // music that is not the body
    std::vector<KnownLoop> cases;
    {
        LoopLog log;
        log.Play(intro);
        const auto first = log.Play(body);
        const auto second = log.Play(Steps(body, 0, 190));
        cases.push_back({"intro, a pass and most of a second, stopped", log.Finish(), Offsets{first[0], second[0]}});
    }
    {
        LoopLog log('1', 0.83, 7.77);
        log.Play(intro);
        const auto first = log.Play(body);
        const auto second = log.Play(body);
        log.FadeOut(body, 6000);
        cases.push_back({"timer writes on every interrupt, then a fade-out", log.Finish(), Offsets{first[0], second[0]}});
    }
    {
        LoopLog log('3', 0.5, 16.6);
        log.Tagged();
        log.Play(intro);
        const auto first = log.Play(body);
        const auto second = log.Play(body);
        log.Play(body);
        log.Play(Steps(body, 0, 40));
        log.FadeOut(body, 4000);
        cases.push_back({"three passes and a fade-out, tagged", log.Finish(), Offsets{first[0], second[0]}});
    }
    {
        LoopLog log;
        log.Play(intro);
        const auto first = log.Play(body);
        const auto second = log.Play(Steps(body, 0, 160));  // 80 % of a body
        cases.push_back({"less than one full second pass", log.Finish(), Offsets{first[0], second[0]}});
    }
    {
        LoopLog log;
        const auto start = log.Play(Joined(intro, Steps(body, 190, 200)));  // the intro ends like the body
        const auto first = log.Play(body);
        log.Play(body);
        log.FadeOut(body, 3000);
        cases.push_back({"intro ending like the body", log.Finish(), Offsets{start[58], first[190]}});
    }
    {
        const Section half = MusicSection(4, 100);
        LoopLog log;
        log.Play(intro);
        const auto first = log.Play(Joined(half, half));
        log.Play(Joined(half, half));
        log.FadeOut(half, 3000);
        cases.push_back({"a body of two equal halves loops on one half", log.Finish(), Offsets{first[0], first[100]}});
    }
    {
        const Section half = MusicSection(4, 100);
        Section almost = half;
        almost[99].writes[0][2] ^= 1;  // one write differs in the second half
        const Section twoHalves = Joined(half, almost);
        LoopLog log;
        log.Play(intro);
        const auto first = log.Play(twoHalves);
        const auto second = log.Play(twoHalves);
        log.FadeOut(half, 3000);
        cases.push_back({"halves that differ in one write loop on the whole body", log.Finish(),
                         Offsets{first[0], second[0]}});
    }
    {
        LoopLog log;
        log.Play(body, 1.25);  // the same notes at another tempo: another passage
        const auto first = log.Play(body);
        const auto second = log.Play(body);
        log.FadeOut(body, 3000);
        cases.push_back({"an intro playing the body slower", log.Finish(), Offsets{first[0], second[0]}});
    }
    {
        LoopLog log;
        log.Play(intro);
        const auto first = log.Play(body);
        const auto second = log.Play(body);
        log.Play(Steps(body, 0, 30));
        log.KeysOff();
        log.Silence(8000);
        cases.push_back({"a recording cut off in its third pass, then silent", log.Finish(),
                         Offsets{first[0], second[0]}});
    }
    {
        LoopLog log('1', 0.2, 10.0);
        log.Play(intro);
        log.Play(body);
        log.Play(body);
        log.KeysOff();
        log.Silence(6000);
        cases.push_back({"exactly two passes, then silence with timer writes only", log.Finish(), std::nullopt});
    }
    {
        LoopLog log;
        log.Play(intro);
        log.Play(body);
        log.Play(Steps(body, 0, 100));  // half a body
        cases.push_back({"only half a second pass", log.Finish(), std::nullopt});
    }
    {
        LoopLog log;
        log.Play(intro);
        log.Play(body);
        log.Play(body, 1.05);  // the second pass drifts
        cases.push_back({"a second pass at another tempo", log.Finish(), std::nullopt});
    }
    {
        LoopLog log;
        log.Play(intro);
        log.Play(body);
        log.Play(other);
        cases.push_back({"no repetition", log.Finish(), std::nullopt});
    }
    return cases;
}

TEST(FindLoop, FindsTheKnownLoopOfEveryGeneratedLog) {
    for (const KnownLoop& c : KnownLoops()) {
        EXPECT_EQ(FindLoopOffsets(c.file), c.expected) << c.what;
    }
}

// The automatic mode's answer for a file, its loop file written beside it.
AutoLoopOutcome AutoLoopOfFile(const std::filesystem::path& file) {
    CollectedLines lines;
    const std::u16string path = testing::U16(file);
    return RunAutoLoopSearch(path, path, false, lines);
}

// What the loop file plays after its cut: every write from the loop target to
// the end marker, then again. It must be the input's music after the cut.
TEST(RunAutoLoopSearch, EveryLoopFileWrittenPlaysSeamlessly) {
    for (const KnownLoop& c : KnownLoops()) {
        if (!c.expected) continue;
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteBytes(dir / "song.s98", c.file);
        const AutoLoopOutcome result = AutoLoopOfFile(dir / "song.s98");
        EXPECT_EQ(ToUtf8(ResultText(result)), "ループ付きのファイルを出力しました");
        EXPECT_EQ(ReadBytes(dir / "song.s98"), c.file);
        const auto loopFile = ReadBytes(dir / "song.s98.loop.s98");
        ASSERT_GT(loopFile.size(), c.expected->second);
        EXPECT_EQ(GetU32(loopFile, 0x18), c.expected->first);
        EXPECT_EQ(loopFile[c.expected->second], 0xFD);
        EXPECT_TRUE(std::equal(c.file.begin() + 0x1C, c.file.begin() + c.expected->second, loopFile.begin() + 0x1C));

        const auto input = Decode(c.file);
        const auto looped = Decode(loopFile);
        size_t target = 0;
        while (target < looped.size() && looped[target].offset != c.expected->first) ++target;
        ASSERT_LT(target, looped.size());
        size_t cut = 0;
        while (cut < input.size() && input[cut].offset != c.expected->second) ++cut;
        ASSERT_EQ(looped.size(), cut);  // the loop file holds the writes before the cut
        // Once round the loop, the writes are the input's second pass from the
        // cut on, as far as the input holds it.
        for (size_t k = 0; cut + k < input.size() && k < cut - target; ++k) {
            ASSERT_EQ(looped[target + k].symbol, input[cut + k].symbol) << "write " << k << " after the cut";
        }
    }
}

// A logger that stamps the first writes of a moment a tick or two early in
// one pass only: the loop still starts at that moment's time, on the first of
// its writes that lies the passes' own distance from its repeat, so that the
// body is that distance and the file does not drift from the passes. Where
// the whole moment is stamped early, the loop starts at the next moment, told
// as a move; where every moment of more than a second is, it stays.
TEST(RunAutoLoopSearch, TheBodyIsThePassesDistanceWhereAMomentsFirstWritesAreStampedEarly) {
    constexpr double kStepMs = 120.0;  // whole ticks: the passes lie exactly one body apart
    constexpr double kEarlyMs = 2.0;
    constexpr uint32_t kWriteBytes = 3;  // an S98 write: device and port, register, data
    const Section intro = MusicSection(1, 58, kStepMs);
    const Section body = MusicSection(2, 200, kStepMs);
    const auto bodyMs = uint32_t(body.size() * kStepMs);
    struct Case {
        const char* name;
        size_t earlyWrites;  // of the body's first moment, in the second pass
        size_t earlySteps;   // or whole moments from the second pass's first
        // The loop's start: the first pass's step and how many of its writes after that step's first.
        size_t step;
        size_t writesIn;
        bool movedOn;  // told as a move: the start's time is not where the bytes first repeat
    };
    const Case cases[] = {
        {"the moment's first writes", 3, 0, 0, 3, false},
        {"the whole moment", 0, 1, 1, 0, true},
        {"every moment of 1.2 s", 0, 10, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(body[0].writes.size(), c.earlyWrites);
        Section firstPass = body;
        firstPass.back().ms -= kEarlyMs;
        Section secondPass = body;
        if (c.earlySteps > 0) {
            secondPass[c.earlySteps - 1].ms += kEarlyMs;
        } else {
            testing::Step early{{body[0].writes.begin(), body[0].writes.begin() + std::ptrdiff_t(c.earlyWrites)},
                                kEarlyMs};
            secondPass[0].writes.erase(secondPass[0].writes.begin(),
                                       secondPass[0].writes.begin() + std::ptrdiff_t(c.earlyWrites));
            secondPass.insert(secondPass.begin(), early);
        }
        LoopLog log;
        log.Play(intro);
        const std::vector<uint32_t> first = log.Play(firstPass);
        log.Play(secondPass);
        log.Play(Steps(body, 0, 150));
        TempDir dir;
        WriteBytes(dir / "song.s98", log.Finish());
        const AutoLoopOutcome result = AutoLoopOfFile(dir / "song.s98");
        ASSERT_TRUE(result.loop.has_value());
        EXPECT_EQ(result.loop->startOffset, first[c.step] + c.writesIn * kWriteBytes) << "the loop's first write";
        const bool steady = c.earlySteps * kStepMs <= 1000;
        EXPECT_EQ(result.loop->cutTicks - result.loop->startTicks, steady ? bodyMs : bodyMs - uint32_t(kEarlyMs))
            << "the body";
        ASSERT_TRUE(result.why.has_value());
        ASSERT_EQ(result.why->moves.size(), c.movedOn ? 1u : 0u);
        if (c.movedOn) {
            const LoopMove& move = result.why->moves[0];
            EXPECT_EQ(RuleCode(move.rule), "seam_on_steady_timing");
            EXPECT_EQ(move.toStartMs - move.fromStartMs, uint32_t(kStepMs)) << "on to the next moment";
            EXPECT_EQ(move.fromCutMs, move.fromStartMs + bodyMs - uint32_t(kEarlyMs)) << "the cut it had";
            EXPECT_EQ(move.toCutMs, move.toStartMs + bodyMs);
        }
    }
}

// A driver's song that loops from its start, whose first pass writes part of
// its set-up again in its middle: the bytes repeat only from there, the notes
// from the song's first write.
TEST(RunAutoLoopSearch, ADriversLoopFromTheSongsStartWhoseFirstPassWritesItsSetUpAgain) {
    struct Case {
        const char* what;
        int introSteps;     // sounding before the passes
        size_t otherSteps;  // steps before the set-up's whose unheard SSG periods the first pass writes otherwise
        bool fromTheStart;
    };
    const Case cases[] = {
        {"six writes more: the loop from the song's start", 0, 0, true},
        {"the passes 2.4 s after the song's first sound: the byte loop", 20, 0, false},
        {"the first pass's unheard periods otherwise in 30 steps, over 1 write in 32: the byte loop", 0, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::SetUpAgainSong song = testing::DriverSongWithSetUpAgain(c.introSteps, c.otherSteps);
        TempDir dir;
        WriteBytes(dir / "song.s98", song.bytes);
        const AutoLoopOutcome result = AutoLoopOfFile(dir / "song.s98");
        ASSERT_TRUE(result.loop.has_value());
        ASSERT_TRUE(result.why.has_value());
        EXPECT_EQ(result.loop->cutTicks - result.loop->startTicks,
                  uint32_t(testing::kSetUpAgainSteps * testing::kSetUpAgainStepMs))
            << "the body";
        if (c.fromTheStart) {
            EXPECT_EQ(result.loop->startOffset, song.firstPass[0]) << "the song's first write";
            ASSERT_EQ(result.why->moves.size(), 1u);
            EXPECT_EQ(result.why->moves[0].rule, LoopRule::NotesRepeatEarlier);
        } else {
            EXPECT_GT(result.loop->startOffset, song.firstPass[testing::kSetUpAgainStep]) << "where the bytes repeat";
            EXPECT_TRUE(result.why->moves.empty());
        }
    }
}

// A waveform written sample by sample: 10 s of one 20 ms cycle of writes to
// a sounding SSG tone's period, one a tick. Every run of it repeats with any period of
// whole cycles, but it is one held sound, no loop.
TEST(RunAutoLoopSearch, AWaveformWrittenSampleBySampleIsNoLoop) {
    S98Builder song = S98Builder::Version1();
    song.Timer(1, 1000);
    song.Write(0, 7, 0x3E).Write(0, 8, 15);  // SSG A: tone on, loudest
    for (int i = 0; i < 10000; ++i) song.Write(0, 0, uint8_t(100 + i % 20)).Tick();
    TempDir dir;
    WriteBytes(dir / "tone.s98", song.End().Bytes());
    const AutoLoopOutcome result = AutoLoopOfFile(dir / "tone.s98");
    EXPECT_FALSE(result.loop.has_value());
    ASSERT_TRUE(result.noLoop.has_value());
    EXPECT_FALSE(std::filesystem::exists(dir / "tone.s98.loop.s98"));
}

TEST(RunAutoLoopSearch, LinesFilesAndResults) {
    LoopLog log('3');
    log.Tagged();
    const Section intro = MusicSection(1, 58);
    const Section body = MusicSection(2, 200);
    log.Play(intro);
    log.Play(body);
    log.Play(body);
    const auto song = log.Finish();
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        bool writeLog;
        std::vector<std::string> lines;
        std::string result;
        bool searchRan;
        std::vector<std::string> files;
    };
    const std::string found = "ループを発見しました。開始0:06.981、終了0:31.055、ループ長0:24.074。"
                              "song.s98.loop.s98ファイルとして出力します";
    std::vector<uint8_t> silent = song;
    // Every note keyed off, then 6 s of silence before the end.
    silent.insert(silent.begin() + std::ptrdiff_t(silent.size() - 17),
                  {0, 0x28, 0, 0, 0x28, 1, 0, 0x28, 2, 0, 0x28, 4, 0, 0x28, 5, 0, 0x28, 6, 0xFE, 0xD0, 0x2E});
    const Case cases[] = {
        {"a loop", song, false, {found}, "ループ付きのファイルを出力しました", true, {"song.s98", "song.s98.loop.s98"}},
        {"a loop and the log", song, true, {found}, "ループ付きのファイルを出力しました", true,
         {"song.s98", "song.s98.log", "song.s98.loop.s98"}},
        {"no loop", silent, false, {"曲は0:55.129で終わり、ログの最後は無音です"}, "ループが見つかりませんでした", true,
         {"song.s98"}},
        {"not S98", {'X', '9', '8', '1'}, false, {}, "s98ファイルではありません", false, {"song.s98"}},
        {"unknown commands", S98Builder::Version1().Raw(std::vector<uint8_t>(1002, 0x80)).End().Bytes(), false,
         {}, "ループが見つかりませんでした", true, {"song.s98"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        WriteBytes(dir / "song.s98", c.file);
        CollectedLines lines;
        const std::u16string path = testing::U16(dir / "song.s98");
        const auto result = RunAutoLoopSearch(path, path, c.writeLog, lines);
        EXPECT_EQ(ToUtf8(ResultText(result)), c.result);
        EXPECT_EQ(result.SearchRan(), c.searchRan);
        if (std::string(c.what) == "unknown commands") {
            ASSERT_EQ(lines.lines.size(), 1002u);
            EXPECT_EQ(lines.lines[1000], "謎のコマンドが他に2個ありました");
            EXPECT_EQ(lines.lines.back(), "1秒以上の長さで繰り返す部分がありません");
        } else {
            EXPECT_EQ(lines.lines, c.lines);
        }
        EXPECT_EQ(dir.Names(), c.files);
        EXPECT_EQ(ReadBytes(dir / "song.s98"), c.file);
    }
}

TEST(CountAgreeingWrites, PairsWithinTheBandEitherSideOfTheSteadyDistance) {
    // Two runs of the same writes 10 ticks apart, the second at `distances`
    // ticks from the first, pair by pair (1 ms ticks: a band of 2 ms and one
    // tick of rounding, 3 ticks either side).
    const auto runs = [](std::vector<uint32_t> distances, size_t differentAt = SIZE_MAX) {
        std::vector<SoundWrite> writes;
        for (size_t i = 0; i < distances.size(); ++i) writes.push_back({uint32_t(i), uint32_t(i * 10), i + 1});
        for (size_t i = 0; i < distances.size(); ++i) {
            writes.push_back({uint32_t(100 + i), uint32_t(i * 10 + distances[i]), i == differentAt ? 99u : i + 1});
        }
        return writes;
    };
    const auto growing = [] {
        std::vector<uint32_t> distances;
        for (uint32_t i = 0; i < 20; ++i) distances.push_back(1000 + i);
        return distances;
    }();
    struct Case {
        const char* what;
        std::vector<SoundWrite> writes;
        size_t agreeing;
    };
    const Case cases[] = {
        {"same distances", runs({1000, 1000, 1000, 1000, 1000, 1000}), 6},
        {"jitter either side", runs({1000, 1003, 997, 1001, 999, 1003, 997}), 7},
        {"the first pair jittered", runs({1002, 998, 1000, 1000, 1000, 1001}), 6},
        {"one pair four ticks off", runs({1000, 1000, 1004, 1000, 1000}), 2},
        {"a tempo that differs", runs(growing), 0},
        {"another write", runs({1000, 1000, 1000, 1000, 1000, 1000, 1000}, 5), 5},
    };
    const TickClock millisecond(1, 1000);
    for (const Case& c : cases) {
        const size_t half = c.writes.size() / 2;
        EXPECT_EQ(CountAgreeingWrites(c.writes, 0, half, millisecond), c.agreeing) << c.what;
    }
    const auto writes = runs({1000, 1000});
    EXPECT_EQ(CountAgreeingWrites(writes, 2, 2, millisecond), 0u);
    EXPECT_EQ(CountAgreeingWrites(writes, 2, 0, millisecond), 0u);
    EXPECT_EQ(CountAgreeingWrites(writes, 0, 4, millisecond), 0u);
}

}  // namespace
}  // namespace vemto

namespace vemto {
namespace {

// Where the room for every write the stream could hold cannot be had, the
// decoding counts first and then fills a table of its own size; the search,
// its loop file and its log are the same, and no memory is shared between the
// table, the loop file's check and the log.
TEST(RunAutoLoopSearch, TheSameFilesWhenTheFirstTableIsRefused) {
    const std::vector<uint8_t> song = testing::TwoPassSong();
    const auto run = [&](int refusals) {
        TempDir dir;
        WriteBytes(dir / "song.s98", song);
        const std::u16string path = testing::U16(dir / "song.s98");
        CollectedLines lines;
        // The packed byte table's room (8 bytes for every 3 bytes of the
        // stream) is the first request past twice the file's size; refused,
        // the walk counts the table's writes and asks for it at that size.
        RefuseMemoryRequestsForTesting(2 * song.size(), refusals);
        const auto outcome = RunAutoLoopSearch(path, path, true, lines);
        RefuseMemoryRequestsForTesting(0, 0);
        return std::tuple{ToUtf8(ResultText(outcome)), lines.lines, ReadBytes(dir / "song.s98.loop.s98"),
                          ReadBytes(dir / "song.s98.log")};
    };
    const auto plain = run(0);
    EXPECT_EQ(std::get<0>(plain), "ループ付きのファイルを出力しました");
    EXPECT_EQ(run(1), plain) << "the counted table";

    // Neither the room nor the counted table: no table, and the caller is told.
    const Chip opna[] = {Chip::Opna};
    RefuseMemoryRequestsForTesting(1, 2);
    const auto none = DecodeSoundWrites(song, GetU32(song, 0x14), opna, TickClock(1, 1000), nullptr);
    RefuseMemoryRequestsForTesting(0, 0);
    EXPECT_FALSE(none.has_value());
}

// A write that changes several channels at once (a PSG's mixer) can make more
// heard changes than the stream has bytes for writes: the table is then walked
// again at its counted size, and none is lost.
TEST(DecodeSoundWrites, MoreChangesThanWritesAreAllKept) {
    testing::S98Builder song = testing::S98Builder::Version3({uint32_t(S98DeviceType::Psg)});
    song.Timer(1, 1000);
    for (uint8_t ch = 0; ch < 3; ++ch) song.Write(0, uint8_t(8 + ch), 15).Write(0, uint8_t(2 * ch), uint8_t(100 + ch));
    song.Wait(20);
    for (int i = 0; i < 200; ++i) song.Write(0, 7, i % 2 == 0 ? 0x3F : 0x38).Wait(20);  // all off, all on
    const std::vector<uint8_t> bytes = song.End().Bytes();
    const Chip psg[] = {Chip::Psg};
    const auto table = DecodeSoundWrites(bytes, testing::GetU32(bytes, 0x14), psg, TickClock(1, 1000), nullptr);
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->count, 3u + 200u * 3u) << "three channels heard at the start, then three at every mixer write";
}

}  // namespace
}  // namespace vemto
