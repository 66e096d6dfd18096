// The seam check walked again when asked (SeamHeardAgain) answers as the
// timeline of every change the decoding heard, on generated songs as S98 and
// VGM: at the corresponding writes of two passes, and at points all over the
// log, mid-moment ones included.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "engine/automatic/loop_finder.h"
#include "engine/writes/channel_timeline.h"
#include "engine/writes/sound_writes.h"
#include "tests/support/memory_log.h"
#include "tests/support/song_generator.h"
#include "tests/support/vgm_from_s98.h"

namespace vemto {
namespace {

// Pairs of points: a write of the first pass and the one a body later (by the
// byte loop), then writes and the bytes after them spread over the log.
std::vector<std::pair<uint32_t, uint32_t>> Points(SoundWriteView writes, TickClock clock,
                                                  uint32_t endTicks) {
    std::vector<std::pair<uint32_t, uint32_t>> points;
    const LoopSearch loop = FindLoop(writes, endTicks, endTicks, clock, Hearing::Bytes);
    EXPECT_EQ(loop.outcome, LoopOutcome::Found);
    if (loop.outcome == LoopOutcome::Found) {
        const size_t period = loop.loop.period;
        for (size_t at = loop.loop.start; at + period < writes.size(); at += period / 7 + 1) {
            points.emplace_back(writes[at].offset, writes[at + period].offset);
        }
    }
    std::vector<uint32_t> spread;
    for (size_t at = 0; at < writes.size(); at += writes.size() / 9 + 1) {
        spread.push_back(writes[at].offset);
        spread.push_back(writes[at].offset + 1);
    }
    spread.push_back(0);
    spread.push_back(UINT32_MAX);
    for (const uint32_t a : spread) {
        for (const uint32_t b : spread) points.emplace_back(a, b);
    }
    return points;
}

TEST(SeamHeardAgain, AnswersAsTheTimelineOfTheWholeDecoding) {
    testing::SongShape shape;
    shape.introSteps = 20;
    shape.bodySteps = 60;
    shape.totalSteps = 200;
    shape.ssgTicks = 1;
    shape.fmPercent = 60;
    const std::vector<uint8_t> s98 = testing::MakeSong(shape);
    const std::vector<uint8_t> vgm = testing::VgmFromS98(s98);
    for (const bool asVgm : {false, true}) {
        SCOPED_TRACE(asVgm ? "VGM" : "S98");
        const std::span<const uint8_t> log = asVgm ? std::span<const uint8_t>(vgm) : std::span<const uint8_t>(s98);
        ChannelTimeline timeline;
        const testing::MemoryLog memory(log);
        const LogSource& source = memory.Source();
        const TickClock clock = memory.Clock();
        std::optional<PackedWriteTable> bytes(std::in_place);
        ASSERT_TRUE(source.Decode(nullptr, Hearing::Notes, &timeline, &*bytes));
        const SeamHeardBy seam([&](HeardListener& listener, uint32_t last) { source.Hear(listener, last); });
        size_t alike = 0;
        size_t otherwise = 0;
        for (const auto& [first, second] : Points(bytes->Writes(), clock, bytes->endTicks)) {
            const bool expected = timeline.SoundsAlike(first, second);
            EXPECT_EQ(seam.SoundsAlike(first, second), expected) << first << ' ' << second;
            ++(expected ? alike : otherwise);
        }
        // Both answers were asked for.
        EXPECT_GT(alike, 0u);
        EXPECT_GT(otherwise, 0u);
    }
}

}  // namespace
}  // namespace vemto
