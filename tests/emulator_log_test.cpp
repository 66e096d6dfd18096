// The automatic mode on logs as emulator loggers write them: writes stamped by
// the emulated CPU's clock, so that they jitter around the driver's tick from
// pass to pass; test tones and look-alike endings that must not loop; fades and
// new scenes after whole passes that must.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/automatic/auto_loop_job.h"
#include "engine/automatic/loop_file_check.h"
#include "engine/automatic/loop_finder.h"
#include "engine/formats/s98.h"
#include "engine/writes/sound_writes.h"
#include "tests/support/automatic_answer.h"
#include "tests/support/driver_log.h"
#include "tests/support/test_support.h"

namespace vemto {
namespace {

using testing::AutomaticAnswer;
using testing::DriverLogger;
using testing::FindAutomaticLoop;
using testing::DriverMusic;
using testing::DriverWrite;
using testing::GetU32;
using testing::kDriverTickMs;
using testing::OpllTune;
using testing::PsgTune;
using testing::PutU32;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using testing::Ticks;
using testing::Together;

constexpr uint32_t kPsg = uint32_t(S98DeviceType::Psg);
constexpr uint32_t kOpll = uint32_t(S98DeviceType::Opll);
constexpr uint32_t kOpl3 = uint32_t(S98DeviceType::Opl3);
constexpr uint32_t kUnmodelled = 0x7F;  // a device type S98 does not name: no chip model

// A log and the time its loop must start at (within one driver tick), or the
// reason it has none.
struct Case {
    std::string what;
    std::vector<uint8_t> log;
    std::optional<double> loopMs;
    NoLoopReason reason = NoLoopReason::NoRepetition;
};

const std::vector<DriverWrite> kPsgLevels = {{0, 8, 15}, {0, 9, 15}, {0, 10, 15}};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const DriverMusic intro = PsgTune(1, 2400);  // 40 s
    const DriverMusic figure = PsgTune(2, 120);  // 2 s
    {
        DriverLogger log({kPsg}, 11);
        log.Play(intro);
        const double first = log.Play(figure)[0];
        for (int pass = 1; pass < 40; ++pass) log.Play(figure);
        cases.push_back({"a PSG figure repeated to the end, writes jittering by 1.5 ms", log.Finish(), first});
    }
    {
        DriverLogger log({kPsg}, 12, 0.75, 44100);
        log.Play(intro);
        const double first = log.Play(figure)[0];
        for (int pass = 1; pass < 40; ++pass) log.Play(figure);
        log.Play(Ticks(figure, 0, 100));
        cases.push_back({"the same stamped in samples, stopped inside a pass", log.Finish(), first});
    }
    const DriverMusic msxIntro = Together(OpllTune(3, 600), PsgTune(4, 600, 1));  // 10 s
    const DriverMusic msxBody = Together(OpllTune(5, 882), PsgTune(6, 882, 1));   // 14.7 s
    {
        DriverLogger log({kOpll, kPsg}, 13, 0.75, 44100);
        log.Play(msxIntro);
        const double first = log.Play(msxBody)[0];
        for (int pass = 1; pass < 18; ++pass) log.Play(msxBody);
        log.Play(Ticks(msxBody, 0, 300));
        cases.push_back({"an MSX log, OPLL and PSG, its 14.7 s body played for 5 minutes", log.Finish(), first});
    }
    {
        DriverLogger log({kOpll, kPsg}, 14);
        log.Play(msxIntro);
        log.Play(msxBody);
        log.Play(msxBody, 1.01);
        cases.push_back({"a second pass 1 % slower", log.Finish(), std::nullopt, NoLoopReason::NoRepetition});
    }
    {
        DriverLogger log({kOpll, kPsg}, 15, 0.0);  // no jitter: the repetition holds to the break
        log.Play(msxIntro);
        log.Play(msxBody);
        log.Play(Ticks(msxBody, 0, 705));  // 80 % of a pass
        log.Play(Together(OpllTune(7, 600), PsgTune(8, 600, 1)));
        cases.push_back({"80 % of a pass, then other notes", log.Finish(), std::nullopt, NoLoopReason::Breaks});
    }
    {
        DriverLogger log({kOpll, kPsg}, 16);
        log.Play(msxIntro);
        const double first = log.Play(msxBody)[0];
        log.Play(Ticks(msxBody, 0, 705));
        const std::vector<DriverWrite> levels = {{0, 0x30, 0x10}, {0, 0x31, 0x10}, {0, 0x32, 0x10}, {2, 8, 15}};
        log.FadeOut(Ticks(msxBody, 705, 882), 2900, levels);
        cases.push_back({"80 % of a pass, then it fades out", log.Finish(), first});
    }
    {
        DriverLogger log({kOpll, kPsg}, 17);
        log.Play(msxIntro);
        const double first = log.Play(msxBody)[0];
        log.Play(msxBody);
        log.Play(Together(OpllTune(9, 900), PsgTune(10, 900, 1)));  // 15 s of a new scene
        cases.push_back({"two whole passes, then another scene", log.Finish(), first});
    }
    // A player's test tone: one note, its waveform 0 to 7 (the OPL3's own
    // waveforms on: 4-7 sound unlike 0-3), six seconds each; on the OPL3, and
    // on a chip vemto has no model of, whose writes the notes compare by their
    // bytes as well.
    for (const uint32_t device : {kOpl3, kUnmodelled}) {
        DriverLogger log({device}, 18, 0.0);
        for (uint8_t waveform = 0; waveform < 8; ++waveform) {
            DriverMusic segment(360);
            segment[0] = {{1, 0x05, 0x01}, {0, 0xE0, waveform}, {0, 0xE3, waveform}, {0, 0xA0, 0x41}, {0, 0xB0, 0x32}};
            segment[354] = {{0, 0xB0, 0x12}};  // key off
            log.Play(segment);
        }
        // Without a model, the log ending within its last segment: the writes
        // after the waveform's repeat over most of a segment, and a segment's
        // six writes are too few to put the loop the notes find on the bytes.
        if (device == kOpl3) log.Silence(1000);
        cases.push_back({device == kOpl3 ? "a test tone whose segments differ in one register"
                                         : "the same on a chip without a model, ending with its last segment",
                         log.Finish(), std::nullopt, NoLoopReason::NoRepetition});
    }
    return cases;
}

TEST(EmulatorLogs, LoopsWhereTheMusicRepeatsAndNowhereElse) {
    for (const Case& c : Cases()) {
        const AutomaticAnswer found = FindAutomaticLoop(c.log);
        if (c.loopMs) {
            ASSERT_EQ(found.search.outcome, LoopOutcome::Found) << c.what;
            EXPECT_LE(std::abs(double(found.StartMs()) - *c.loopMs), kDriverTickMs) << c.what;
        } else {
            EXPECT_EQ(found.search.outcome, LoopOutcome::NotFound) << c.what << ": a loop at " << found.StartMs();
            EXPECT_EQ(found.search.reason, c.reason) << c.what;
        }
    }
}

// The line before the result says why a log has no loop.
TEST(EmulatorLogs, TheReasonForNoLoopIsOneLine) {
    const DriverMusic intro = PsgTune(1, 300);  // 5 s
    const DriverMusic body = PsgTune(2, 600);   // 10 s
    const auto log = [&](auto&& play) {
        DriverLogger logger({kPsg}, 21, 0.0);
        play(logger);
        return logger.Finish();
    };
    struct Reason {
        const char* what;
        std::vector<uint8_t> log;
        std::string line;
    };
    const Reason reasons[] = {
        {"silent at the end", log([&](DriverLogger& l) {
             l.Play(intro);
             l.Play(body);
             l.Play({{{0, 8, 0}, {0, 9, 0}, {0, 10, 0}}});  // the last notes cut
             l.Silence(6000);
         }),
         "曲は0:15.000で終わり、ログの最後は無音です"},
        {"nothing repeats", log([&](DriverLogger& l) { l.Play(OpllTune(3, 1200)); }),
         "1秒以上の長さで繰り返す部分がありません"},
        {"half a second pass", log([&](DriverLogger& l) {
             l.Play(intro);
             l.Play(body);
             l.Play(Ticks(body, 0, 300));
         }),
         "0:05.016から繰り返していますが、1周する前にログが終わっています(もっと長く録音してください)"},
        {"80 % of a pass, then other notes", log([&](DriverLogger& l) {
             l.Play(intro);
             l.Play(body);
             l.Play(Ticks(body, 0, 480));
             l.Play(PsgTune(4, 600));
         }),
         "0:05.016からの繰り返しが0:23.016で途切れ、別の書き込みが続いています"},
    };
    for (const Reason& r : reasons) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        WriteBytes(dir / "song.s98", r.log);
        testing::CollectedLines lines;
        const std::u16string path = testing::U16(dir / "song.s98");
        EXPECT_EQ(ToUtf8(ResultText(RunAutoLoopSearch(path, path, false, lines))), "ループが見つかりませんでした");
        EXPECT_EQ(lines.lines, std::vector<std::string>{r.line});
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"song.s98"});
    }
}

// The check of a loop file, against the file as written and damaged after writing.
TEST(LoopFileCheck, PassesTheFileAsWrittenAndNoDamagedOne) {
    DriverLogger logger({kPsg}, 22, 0.75);
    logger.Play(PsgTune(1, 300));
    const DriverMusic body = PsgTune(2, 600);
    logger.Play(body);
    logger.Play(body);
    std::vector<uint8_t> input = logger.Finish();
    PutU32(input, 0x10, uint32_t(input.size()));  // a tag block: the text after the stream
    input.insert(input.end(), {'[', 'S', '9', '8', ']'});

    TempDir dir;
    WriteBytes(dir / "song.s98", input);
    testing::CollectedLines lines;
    const std::u16string path = testing::U16(dir / "song.s98");
    ASSERT_EQ(ToUtf8(ResultText(RunAutoLoopSearch(path, path, false, lines))), "ループ付きのファイルを出力しました");
    const std::vector<uint8_t> written = ReadBytes(dir / "song.s98.loop.s98");

    const S98Image image{input, int32_t(input.size())};
    const std::vector<Chip> chips = ReadS98Chips(image);
    const AutomaticAnswer found = FindAutomaticLoop(input);
    ASSERT_TRUE(found.Found());
    const LoopCut loop{found.cutOffset, found.startOffset, found.cutTicks, found.startTicks};
    ASSERT_EQ(GetU32(written, 0x18), loop.loopTarget);
    const S98LoopFileCheck check(input, chips.size());
    EXPECT_TRUE(check.Passes(written, loop));

    const auto damaged = [&](auto&& damage) {
        std::vector<uint8_t> bytes = written;
        damage(bytes);
        return bytes;
    };
    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
        LoopCut loop;
    };
    const LoopCut shiftedLoop{loop.cut, loop.loopTarget + 1, loop.cutTicks, loop.loopTicks};
    const LoopCut earlierCut{loop.cut - 3, loop.loopTarget, loop.cutTicks, loop.loopTicks};
    const LoopCut halfBody{loop.cut, loop.loopTarget + 3 * ((loop.cut - loop.loopTarget) / 6), loop.cutTicks,
                           loop.loopTicks};
    const LoopCut longerBody{loop.cut, loop.loopTarget, loop.cutTicks + 1, loop.loopTicks};
    const Damage damages[] = {
        {"loop offset off its write", damaged([&](auto& b) { PutU32(b, 0x18, loop.loopTarget + 1); }), shiftedLoop},
        {"loop offset elsewhere", damaged([&](auto& b) { PutU32(b, 0x18, loop.loopTarget + 3); }), loop},
        {"cut one write earlier", damaged([&](auto& b) { b[loop.cut - 3] = 0xFD; }), earlierCut},
        {"end marker overwritten", damaged([&](auto& b) { b[loop.cut] = 0xFF; }), loop},
        {"timer changed", damaged([&](auto& b) { PutU32(b, 0x08, 500); }), loop},
        {"tag offset wrong", damaged([&](auto& b) { PutU32(b, 0x10, loop.cut); }), loop},
        {"tag block cut short", damaged([&](auto& b) { b.pop_back(); }), loop},
        {"a write in the body changed", damaged([&](auto& b) { b[loop.loopTarget + 2] ^= 0x40; }), loop},
        {"a loop offset the search did not find", written, halfBody},
        {"a body of another length than found", written, longerBody},
    };
    for (const Damage& d : damages) EXPECT_FALSE(check.Passes(d.bytes, d.loop)) << d.what;
}

}  // namespace
}  // namespace vemto
