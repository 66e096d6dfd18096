// Which loop the automatic mode answers of the two its decodings find, on
// small hand-made tables, and what the seam's sound check compares.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/automatic/loop_choice.h"
#include "engine/writes/channel_timeline.h"

namespace vemto {
namespace {

HeardChange Change(uint32_t offset, uint8_t channel, ChannelSound sound, uint8_t instance = 0) {
    HeardChange change;
    change.offset = offset;
    change.instance = instance;
    change.channel = channel;
    change.sound = sound;
    return change;
}

constexpr ChannelSound Silent(uint32_t instrument) { return {false, 0, instrument, 0}; }
constexpr ChannelSound Note(int16_t pitch) { return {true, pitch, 3, 0}; }

TEST(ChannelTimeline, SoundsAlikeComparesWhatEveryChannelPlaysBeforeEachOffset) {
    struct Case {
        const char* what;
        std::vector<HeardChange> changes;
        uint32_t first, second;
        bool alike;
    };
    const Case cases[] = {
        {"silent channels, whatever their instrument", {Change(10, 0, Silent(5)), Change(20, 0, Silent(9))}, 15, 25,
         true},
        {"a semitone apart", {Change(10, 0, Note(40)), Change(20, 0, Note(41))}, 15, 25, false},
        {"the same note again", {Change(10, 0, Note(40)), Change(20, 0, Note(41)), Change(30, 0, Note(40))}, 15, 35,
         true},
        {"another instrument", {Change(10, 0, Note(40)), Change(20, 0, {true, 40, 4, 0})}, 15, 25, false},
        {"softer", {Change(10, 0, Note(40)), Change(20, 0, {true, 40, 3, 2})}, 15, 25, false},
        {"the moments at both points have played", {Change(10, 0, Note(40)), Change(20, 0, Note(41)), Change(30, 0, Note(40))},
         10, 30, true},
        {"a channel known at the second point only, sounding", {Change(20, 1, Note(50))}, 15, 25, false},
        {"a channel known at the second point only, silent", {Change(20, 1, Silent(7))}, 15, 25, true},
        {"a channel known at the first point only, sounding", {Change(10, 1, Note(50)), Change(20, 1, Silent(7))}, 15,
         5, false},
        {"the same channel of another chip is another channel", {Change(10, 0, Note(40)), Change(20, 0, Note(40), 1)},
         15, 25, false},
    };
    for (const Case& c : cases) {
        ChannelTimeline timeline;
        for (const HeardChange& change : c.changes) timeline.Heard(change);
        EXPECT_EQ(timeline.SoundsAlike(c.first, c.second), c.alike) << c.what;
    }
}

uint32_t Offset(size_t write) { return uint32_t(0x100 + 3 * write); }

// A table of writes 100 ms apart on a 1 ms clock, each its own symbol.
SoundWriteTable Table(const std::vector<uint64_t>& symbols, std::optional<uint32_t> soundEndWrite = {}) {
    SoundWriteTable table;
    EXPECT_TRUE(table.writes.Allocate(symbols.size()));
    for (size_t i = 0; i < symbols.size(); ++i) {
        table.writes.Span()[i] = SoundWrite{Offset(i), uint32_t(i * 100), symbols[i]};
    }
    table.count = symbols.size();
    table.endTicks = uint32_t(symbols.size() * 100);
    table.soundEndTicks = soundEndWrite ? *soundEndWrite * 100 : table.endTicks;
    return table;
}

constexpr size_t kIntro = 30;  // writes: 3 s
constexpr size_t kBody = 20;   // writes: 2 s

// An intro of its own symbols from `base` on, whose last `likeBody` writes
// are the body's last; the body twice and 18 writes of a third.
std::vector<uint64_t> Log(uint64_t base, size_t likeBody) {
    std::vector<uint64_t> symbols;
    for (size_t i = 0; i < kIntro; ++i) symbols.push_back(base + i);
    for (size_t i = 0; i < likeBody; ++i) symbols[kIntro - likeBody + i] = 1000 + kBody - likeBody + i;
    for (size_t i = 0; i < 2 * kBody + 18; ++i) symbols.push_back(1000 + i % kBody);
    return symbols;
}

// Writes of their own symbols before write `first`, then the body's from the
// body's first on, to the length of Log's.
std::vector<uint64_t> BodyFrom(size_t first) {
    std::vector<uint64_t> symbols;
    for (size_t i = 0; i < kIntro + 2 * kBody + 18; ++i) symbols.push_back(i < first ? 3000 + i : 1000 + (i - first) % kBody);
    return symbols;
}

// `symbols` with the writes at `at` set to symbols of their own.
std::vector<uint64_t> Differing(std::vector<uint64_t> symbols, std::initializer_list<size_t> at) {
    for (const size_t i : at) symbols[i] = 4000 + i;
    return symbols;
}

// `symbols` with write `first` the same as write `second`.
std::vector<uint64_t> SameAt(std::vector<uint64_t> symbols, size_t first, size_t second) {
    symbols[first] = symbols[second];
    return symbols;
}

TEST(FindLogLoop, ChoosesBetweenTheByteLoopAndTheLoopHeard) {
    const auto unique = [](size_t n) {
        std::vector<uint64_t> symbols;
        for (size_t i = 0; i < n; ++i) symbols.push_back(5000 + i);
        return symbols;
    };
    struct Case {
        const char* what;
        std::vector<uint64_t> heard, bytes;
        std::optional<uint32_t> soundEndWrite;
        std::vector<HeardChange> sound;
        std::optional<size_t> start;  // the loop's first write, or no loop
        bool byBytes;                 // the byte loop, moved on past a moment stamped off at most
        std::optional<size_t> stampedEarly = {};  // a write of the bytes that the logger stamped 2 ms early
    };
    std::vector<uint64_t> seamAlike = Log(2000, 0);
    seamAlike[kIntro - 15] = 1000 + kBody - 15;  // the heard loop's first write, as at its cut
    std::vector<uint64_t> seamAlikeAt1s = Log(2000, 0);
    seamAlikeAt1s[kIntro - 10] = 1000 + kBody - 10;
    const Case cases[] = {
        {"heard 0.5 s earlier: the byte loop", Log(3000, 5), Log(2000, 0), {}, {}, kIntro, true},
        {"heard 1.5 s earlier, its seam the same write and sound: the loop heard", Log(3000, 15), seamAlike, {}, {},
         kIntro - 15, false},
        {"heard 1.5 s earlier, another write at its seam: the byte loop", Log(3000, 15), Log(2000, 0), {}, {}, kIntro,
         true},
        {"heard 1.5 s earlier, a channel sounding otherwise at its cut: the byte loop", Log(3000, 15), seamAlike, {},
         {Change(Offset(kIntro), 0, Note(40))}, kIntro, true},
        {"the bytes find none: the loop heard", Log(3000, 0), unique(kIntro + 2 * kBody + 18), {}, {}, kIntro, false},
        {"a byte loop in the silence after the music: none", unique(kIntro + 2 * kBody + 18), Log(2000, 0),
         uint32_t(kIntro), {}, std::nullopt, false},
        // A first pass that plays one change otherwise (a vibrato step).
        {"one change otherwise with 16 agreeing before it: passed over", Differing(BodyFrom(0), {18}),
         SameAt(Log(2000, 0), 0, 20), {}, {}, 0, false},
        {"one change otherwise with 16 agreeing before it, then another: both passed over",
         Differing(BodyFrom(0), {1, 18}), SameAt(Log(2000, 0), 0, 20), {}, {}, 0, false},
        {"one change otherwise with 15 agreeing before it: the loop heard starts after it",
         Differing(BodyFrom(0), {2, 18}), SameAt(Log(2000, 0), 19, 39), {}, {}, 19, false},
        {"one change otherwise with agreeing ones back to the first write: passed over", Differing(BodyFrom(0), {8}),
         SameAt(Log(2000, 0), 0, 20), {}, {}, 0, false},
        {"two changes otherwise 8 apart: the loop heard starts after the later", Differing(BodyFrom(0), {10, 18}),
         SameAt(Log(2000, 0), 19, 39), {}, {}, 19, false},
        {"the first write otherwise: the loop never starts on it", Differing(BodyFrom(0), {0}),
         SameAt(Log(2000, 0), 1, 21), {}, {}, 1, false},
        // The 1 s counts from where the bytes first repeat, not from where their start moved on.
        {"heard 1 s before the bytes' first write, stamped early: the byte loop, moved on", Log(3000, 10),
         seamAlikeAt1s, {}, {}, kIntro + 1, true, kIntro},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SoundWriteTable heard = Table(c.heard, c.soundEndWrite);
        SoundWriteTable bytes = Table(c.bytes);
        if (c.stampedEarly) bytes.writes.Span()[*c.stampedEarly].ticks -= 2;
        ChannelTimeline timeline;
        for (const HeardChange& change : c.sound) timeline.Heard(change);
        HeardTable heardTable(heard);
        const LogLoop found = FindLogLoop(HeardAndBytes{heardTable, bytes, timeline}, TickClock(1, 1000));
        if (!c.start) {
            EXPECT_EQ(found.search.outcome, LoopOutcome::NotFound);
            continue;
        }
        ASSERT_EQ(found.search.outcome, LoopOutcome::Found);
        const bool movedOnOnly = std::all_of(found.search.why.moves.begin(), found.search.why.moves.end(),
                                             [](const LoopMove& m) { return m.rule == LoopRule::SeamOnSteadyTiming; });
        EXPECT_EQ(found.search.why.foundBy == Hearing::Bytes && movedOnOnly, c.byBytes);
        EXPECT_EQ(found.writes[found.search.loop.start].offset, Offset(*c.start));
        EXPECT_EQ(found.search.loop.period, kBody);
    }
}

}  // namespace
}  // namespace vemto
