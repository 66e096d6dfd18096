// The tracker's moments (a burst of writes within 2 ms and a tick, for at most
// 4 ms) and the order of what it tells; the semitone scales every model shares.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/chip_models.h"
#include "engine/writes/channel_tracker.h"

namespace vemto {
namespace {

TEST(Semitones, TwelveToAnOctaveFromKnownValues) {
    struct Case {
        uint32_t fnumber, block, bits;
        int16_t semitone;
    };
    const Case frequencies[] = {
        {1024, 0, 11, -12}, {1024, 4, 11, 36}, {2047, 0, 11, 0},  // 12 × log2(2047) = 131.99: the next octave
        {1085, 0, 11, -11},                                        // a semitone above 1024
        {1055, 0, 11, -11},                                        // nearer 1085 than 1024
        {1054, 0, 11, -12}, {0, 3, 11, 0},
    };
    for (const Case& c : frequencies) {
        EXPECT_EQ(SemitoneOfFrequency(c.fnumber, c.block, c.bits), c.semitone) << c.fnumber << " " << c.block;
    }
    EXPECT_EQ(SemitoneOfPeriod(256), -96);
    EXPECT_EQ(SemitoneOfPeriod(128), -84) << "half the period, an octave up";
    EXPECT_EQ(SemitoneOfPeriod(0), 0);
    EXPECT_EQ(SemitoneOfPeriod(70000), 0) << "out of range";
}

// What the tracker told, moment by moment: (moment's ticks, channel) in order.
struct Told {
    uint32_t ticks;
    uint8_t channel;
    bool sounding;
    bool operator==(const Told&) const = default;
};

struct PsgWrite {
    uint32_t ticks;
    uint8_t reg, data;
};

std::vector<Told> Track(const std::vector<PsgWrite>& writes) {
    ChannelTracker tracker(TickClock(1, 1000));  // 1 ms ticks: a gap of 3 ticks, a span of 4
    std::vector<Told> told;
    const auto take = [&] {
        for (const HeardChange& c : tracker.Changes()) told.push_back({c.ticks, c.channel, c.sound.sounding});
    };
    uint32_t offset = 0;
    for (const PsgWrite& w : writes) {
        tracker.Advance(w.ticks);
        take();
        EXPECT_TRUE(tracker.Write(offset += 3, w.ticks, 0, Chip::Psg, 0, w.reg, w.data));
    }
    tracker.Advance(writes.empty() ? 0 : writes.back().ticks, true);
    take();
    return told;
}

TEST(ChannelTracker, MomentsAndTheOrderOfWhatTheyTell) {
    struct Case {
        const char* what;
        std::vector<PsgWrite> writes;
        std::vector<Told> told;
    };
    const Case cases[] = {
        {"channels told in their order, whatever the order of the writes",
         {{0, 0x07, 0x38}, {0, 0x0A, 15}, {1, 0x08, 15}},
         {{0, 0, true}, {0, 2, true}}},
        {"a write 3 ticks after the last belongs to its moment; 4 after, to the next",
         {{0, 0x07, 0x38}, {0, 0x08, 15}, {3, 0x08, 0}, {7, 0x09, 15}},
         {{7, 1, true}}},
        {"a moment lasts at most 4 ticks, however close its writes",
         {{0, 0x07, 0x38}, {0, 0x08, 15}, {2, 0x09, 15}, {4, 0x0A, 15}, {6, 0x08, 0}},
         {{0, 0, true}, {0, 1, true}, {0, 2, true}, {6, 0, false}}},
        {"a value passed through within a moment is not told",
         {{0, 0x07, 0x38}, {0, 0x08, 15}, {10, 0x08, 0}, {10, 0x08, 15}},
         {{0, 0, true}}},
        {"writes to a silent channel tell nothing", {{0, 0x00, 0x10}, {10, 0x01, 0x02}, {20, 0x00, 0x30}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Track(c.writes), c.told) << c.what;
}

TEST(ChannelTracker, AChipOfAnotherKindUnderTheSameIdStartsSilent) {
    ChannelTracker tracker(TickClock(1, 1000));
    EXPECT_TRUE(tracker.Write(0, 0, 0, Chip::Psg, 0, 0x07, 0x38));
    EXPECT_TRUE(tracker.Write(3, 0, 0, Chip::Psg, 0, 0x08, 15));
    // A damaged log names another kind under the same id within the moment.
    EXPECT_TRUE(tracker.Write(6, 0, 0, Chip::Dcsg, 0, 0, 0x90));
    tracker.Advance(100);
    ASSERT_EQ(tracker.Changes().size(), 1u) << "the PSG's channel is gone with it";
    EXPECT_EQ(tracker.Changes()[0].chip, Chip::Dcsg);
    EXPECT_TRUE(tracker.Changes()[0].sound.sounding);
    // The DCSG falls silent: nothing sounds any more, the PSG's channel not counted.
    EXPECT_TRUE(tracker.Write(9, 200, 0, Chip::Dcsg, 0, 0, 0x9F));
    tracker.Advance(300);
    EXPECT_FALSE(tracker.AnySounding());
}

}  // namespace
}  // namespace vemto
