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

#include "engine/automatic/loop_finder.h"
#include "engine/formats/s98.h"
#include "engine/writes/sound_writes.h"
#include "tests/support/driver_log.h"

namespace vemto {
namespace {

using testing::DriverLogger;
using testing::DriverMusic;
using testing::DriverWrite;
using testing::GetU32;
using testing::kDriverTickMs;
using testing::OpllTune;
using testing::PsgTune;
using testing::Ticks;
using testing::Together;

constexpr uint32_t kPsg = uint32_t(S98DeviceType::Psg);
constexpr uint32_t kOpll = uint32_t(S98DeviceType::Opll);
constexpr uint32_t kOpl3 = uint32_t(S98DeviceType::Opl3);

// What FindLoop says of an S98 log: the loop's start in ms, or the reason.
struct Found {
    LoopSearch search;
    uint32_t startMs = 0;
};

Found FindLoopIn(std::vector<uint8_t> bytes) {
    const S98Image image{bytes, int32_t(bytes.size())};
    const std::vector<Chip> chips = ReadS98Chips(image);
    const auto table = DecodeSoundWrites(bytes, GetU32(bytes, 0x14), chips, nullptr);
    EXPECT_TRUE(table.has_value());
    const TickClock clock(GetU32(bytes, 0x04), GetU32(bytes, 0x08));
    Found found{FindLoop(table->Writes(), table->endTicks, clock)};
    if (found.search.outcome == LoopOutcome::Found) {
        found.startMs = clock.Ms(table->Writes()[found.search.loop.start].ticks);
    }
    return found;
}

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
        cases.push_back({"a second pass 1 % slower", log.Finish(), std::nullopt, NoLoopReason::Breaks});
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
    {
        // A player's test tone: one note, its waveform 0 to 7, six seconds each.
        DriverLogger log({kOpl3}, 18, 0.0);
        for (uint8_t waveform = 0; waveform < 8; ++waveform) {
            DriverMusic segment(360);
            segment[0] = {{0, 0xE0, waveform}, {0, 0xE3, waveform}, {0, 0xA0, 0x41}, {0, 0xB0, 0x32}};
            segment[354] = {{0, 0xB0, 0x12}};  // key off
            log.Play(segment);
        }
        log.Silence(1000);
        cases.push_back({"a test tone whose segments differ in one register", log.Finish(), std::nullopt,
                         NoLoopReason::EndsInSilence});
    }
    return cases;
}

TEST(EmulatorLogs, LoopsWhereTheMusicRepeatsAndNowhereElse) {
    for (const Case& c : Cases()) {
        const Found found = FindLoopIn(c.log);
        if (c.loopMs) {
            ASSERT_EQ(found.search.outcome, LoopOutcome::Found) << c.what;
            EXPECT_LE(std::abs(double(found.startMs) - *c.loopMs), kDriverTickMs) << c.what;
        } else {
            EXPECT_EQ(found.search.outcome, LoopOutcome::NotFound) << c.what << ": a loop at " << found.startMs;
            EXPECT_EQ(found.search.reason, c.reason) << c.what;
        }
    }
}

}  // namespace
}  // namespace vemto
