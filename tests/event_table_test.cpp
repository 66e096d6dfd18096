/*
 * Tests how the stream of an S98 file becomes a table of pitch-register writes, each with its file
 * offset and its time in milliseconds. Hand-made byte streams follow a header and go through a
 * counting pass, whose result sizes the table, and then a filling pass. The two must agree on what
 * a register write is, so random streams compare them as well. Further tests cover the register
 * filters, the tick arithmetic with its 32-bit wraps, the single walk that can stop early, and the
 * lookup of an entry by time.
 */
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/search/event_table.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"

namespace vemto {
namespace {

using testing::CollectedLines;
using testing::S98Builder;

// A version 1 file whose stream is `stream`, dump-data offset 0x20.
std::vector<uint8_t> FileWithStream(const std::vector<uint8_t>& stream) {
    // Nothing has been added to the builder, so its bytes end where the stream must begin. The
    // appended bytes therefore land at kDump, and the offsets expected below depend on that.
    auto bytes = S98Builder::Version1().Bytes();
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    return bytes;
}
// Entry offsets count from the start of the file, not of the stream, so expectations are written
// as kDump plus a position in the stream.
constexpr uint32_t kDump = 0x20;

// What the two passes gave: count and lines come from the counting pass, entries from the filling
// pass. The filling pass is handed no line collector, so each unknown command can show up here
// once at most.
struct Decoded {
    int32_t count = 0;
    std::vector<PitchEvent> entries;
    std::vector<std::string> lines;
};

// Runs both passes the way the job does.
Decoded Decode(std::vector<uint8_t> file, int32_t channel = NoChannelFilter, uint32_t numerator = 10,
               uint32_t denominator = 1000, uint32_t dumpOffset = kDump) {
    Decoded decoded;
    S98Image image{file, int32_t(file.size())};
    CollectedLines lines;
    // The clamp lets a test pass a dump offset beyond the file: subspan with a start past the end
    // is undefined, while a start equal to the size gives an empty stream. FillEventTable below
    // still gets the offset unclamped.
    const auto stream = std::span<const uint8_t>(file).subspan(std::min<size_t>(dumpOffset, file.size()));
    decoded.count = CountPitchEvents(stream, channel, lines);
    // The table has exactly as many entries as were counted, so filling has no spare room if it
    // were to find more writes than counting did.
    decoded.entries.assign(size_t(decoded.count), PitchEvent{});
    FillEventTable(image, dumpOffset, decoded.entries, numerator, denominator, channel);
    decoded.lines = lines.lines;
    return decoded;
}

// Goes through all 256 registers on both ports, so that the gaps in the list, such as 0xA3 and
// 0xA7, are checked as well as its members. The port must make no difference here; only the
// channel filter tells the ports apart.
TEST(IsPitchRegister, KeepsTheListedRegistersOnEitherPort) {
    const std::vector<uint8_t> kept = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xA0, 0xA1, 0xA2,
                                       0xA4, 0xA5, 0xA6, 0xA8, 0xA9, 0xAA, 0xAC, 0xAD, 0xAE};
    for (int reg = 0; reg < 256; ++reg) {
        const bool listed = std::find(kept.begin(), kept.end(), uint8_t(reg)) != kept.end();
        for (const uint8_t port : {0, 1}) EXPECT_EQ(IsPitchRegister(port, uint8_t(reg), 0x55), listed) << reg;
    }
}

TEST(IsChannelRegister, SelectsOneRowOrEverything) {
    struct Case {
        uint8_t port, reg;
        int32_t channel;
        bool kept;
    };
    // Rows 0 to 2 are 0xA0 to 0xA2 with 0xA4 to 0xA6 on port 0, and rows 3 to 5 the same registers
    // on port 1. Rows 6 to 8 take the pairs from 0x00 to 0x05, on port 0 only. Register 0x06 and
    // the 0xA8 and 0xAC groups belong to no row, 255 lets everything through, and other numbers
    // such as 9, -1 and 254 select nothing.
    const Case cases[] = {
        {0x00, 0xA0, 0, true},   {0x00, 0xA4, 0, true},   {0x00, 0xA1, 0, false}, {0x01, 0xA0, 0, false},
        {0x00, 0xA1, 1, true},   {0x00, 0xA6, 2, true},   {0x01, 0xA4, 3, true},  {0x01, 0xA4, 0, false},
        {0x01, 0xA5, 4, true},   {0x01, 0xA2, 5, true},   {0x00, 0x00, 6, true},  {0x00, 0x01, 6, true},
        {0x00, 0x02, 7, true},   {0x01, 0x02, 7, false},  {0x00, 0x05, 8, true},  {0x00, 0x06, 8, false},
        {0x00, 0xA8, 2, false},  {0x00, 0xAC, 2, false},  {0x01, 0x02, 255, true}, {0x00, 0x06, 255, true},
        {0x00, 0xA0, 9, false},  {0x00, 0xA0, -1, false}, {0x00, 0xA0, 254, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsChannelRegister(c.port, c.reg, 0, c.channel), c.kept)
            << int(c.port) << " " << int(c.reg) << " ch " << c.channel;
    }
}

TEST(EventTable, DecodesTheTwoWritesAfterTwoTicks) {
    // FF FF 00 A4 22 00 A0 69 FD with 10 ms ticks.
    const auto file = FileWithStream({0xFF, 0xFF, 0x00, 0xA4, 0x22, 0x00, 0xA0, 0x69, 0xFD});
    // The two waits take stream bytes 0 and 1, so the writes start at 2 and, three bytes later, at
    // 5. Two ticks of 10/1000 s make 20 ms for both, as no wait lies between them.
    const Decoded all = Decode(file);
    ASSERT_EQ(all.count, 2);
    EXPECT_EQ(all.entries[0].offset, kDump + 2);
    EXPECT_EQ(all.entries[0].timeMs, 20u);
    EXPECT_EQ(all.entries[0].port, 0x00);
    // The field is signed, so the cast is needed: held in a signed byte, 0xA4 would compare as -92
    // and not as 164.
    EXPECT_EQ(uint8_t(all.entries[0].reg), 0xA4);
    EXPECT_EQ(all.entries[0].data, 0x22);
    EXPECT_EQ(all.entries[1].offset, kDump + 5);
    EXPECT_EQ(all.entries[1].timeMs, 20u);
    EXPECT_EQ(uint8_t(all.entries[1].reg), 0xA0);
    EXPECT_EQ(all.entries[1].data, 0x69);
    EXPECT_TRUE(all.lines.empty());
    EXPECT_EQ(Decode(file, 0).count, 2);
    EXPECT_EQ(Decode(file, 1).count, 0);
    EXPECT_EQ(Decode(file, 3).count, 0);
}

TEST(EventTable, NeverKeptRegistersAndEmptyStreams) {
    // The end marker comes first, so the well-formed bytes after it must not be read as a write.
    EXPECT_EQ(Decode(FileWithStream({0xFD, 0x00, 0xA0, 0x01})).count, 0);
    for (const uint8_t reg : {0x07, 0xA3, 0xA7, 0xAB, 0xAF, 0xFF, 0x28}) {
        for (const int32_t channel : {0, 1, 2, 3, 4, 5, 6, 7, 8, 255}) {
            // The stream writes the same register once on each port, so neither port may keep it
            // under any filter. Register 0xFF also shows that a register byte is not taken for a
            // wait.
            EXPECT_EQ(Decode(FileWithStream({0x00, reg, 0x01, 0x01, reg, 0x01, 0xFD}), channel).count, 0);
        }
    }
}

TEST(EventTable, TickCountsAndTheirEncoding) {
    struct Case {
        std::vector<uint8_t> wait;
        uint32_t ticks;
    };
    // After 0xFE come groups of seven bits, lowest first, with bit 7 set on all but the last; the
    // wait is their value n plus 2. For 0x80 0x01, n is 0 + 1 * 128, giving 130 ticks. For 0xFF
    // 0x7F, n is 127 + 127 * 128 = 16383, giving 16385.
    const Case cases[] = {
        {{0xFF}, 1},
        {{0xFE, 0x00}, 2},
        {{0xFE, 0x7F}, 129},
        {{0xFE, 0x80, 0x01}, 130},
        {{0xFE, 0xFF, 0x7F}, 16385},
        // Five bytes: only the low four bits of the fifth fit; n + 2 wraps in 32 bits.
        {{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 1},
        {{0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 1},
        {{0xFE, 0x80, 0x80, 0x80, 0x80, 0x10}, 2},
        // More than five bytes: passed over to the first byte with bit 7 clear;
        // groups shifted by 35 bits and more add nothing.
        {{0xFE, 0x85, 0x80, 0x80, 0x80, 0x80, 0x80, 0x7F}, 7},
        {{0xFE, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}, 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> stream = c.wait;
        for (const uint8_t b : {0x00, 0xA0, 0x11, 0xFD}) stream.push_back(b);
        // numerator 1, denominator 1000: one tick is one millisecond.
        const Decoded decoded = Decode(FileWithStream(stream), NoChannelFilter, 1, 1000);
        ASSERT_EQ(decoded.count, 1) << c.ticks;
        EXPECT_EQ(decoded.entries[0].timeMs, c.ticks) << c.ticks;
        // The write must start right after the wait, which shows that the walk consumed exactly
        // the bytes of the count, even those whose bits are dropped.
        EXPECT_EQ(decoded.entries[0].offset, kDump + c.wait.size());
    }
}

TEST(EventTable, WriteBytesThatLookLikeCommandsAreData) {
    // Splits into 00 A0 FD, the wait FF, 00 A1 FE, 01 A2 FF and the end marker FD. A walk that
    // looked for commands inside the writes would stop at the third byte.
    const auto file = FileWithStream({0x00, 0xA0, 0xFD, 0xFF, 0x00, 0xA1, 0xFE, 0x01, 0xA2, 0xFF, 0xFD});
    const Decoded decoded = Decode(file);
    ASSERT_EQ(decoded.count, 3);
    EXPECT_EQ(decoded.entries[0].timeMs, 0u);
    // The data byte is signed too: 0xFD is expected as -3, hence the cast on this side.
    EXPECT_EQ(decoded.entries[0].data, int8_t(0xFD));
    EXPECT_EQ(decoded.entries[1].timeMs, 10u);
    EXPECT_EQ(decoded.entries[1].data, int8_t(0xFE));
    EXPECT_EQ(decoded.entries[2].timeMs, 10u);
    EXPECT_EQ(decoded.entries[2].port, 1);
    EXPECT_EQ(decoded.entries[2].data, int8_t(0xFF));
}

TEST(TicksToMs, SixtiethsDefaultsAndSixtyFourBitArithmetic) {
    struct Case {
        uint32_t ticks, numerator, denominator, ms;
    };
    // The product ticks * numerator * 1000 is formed first and the division cuts off the fraction:
    // 2 ticks of 1/60 s are 2000 / 60 = 33. In the last case the product wraps in 64 bits to
    // -8589934591000; divided by 3 that is -2863311530333, whose low 32 bits are 1431656099.
    const Case cases[] = {
        {1, 10, 1000, 10},   {0, 10, 1000, 0},   {1, 1, 60, 16},     {2, 1, 60, 33},
        {3, 1, 60, 50},      {60, 1, 60, 1000},  {7, 3, 7, 3000},
        // 5e6 ticks of 10 ms: 5e10 overflows 32 bits on the way, the result does not.
        {5000000, 10, 1000, 50000000},
        // A result above 2^32 keeps its low 32 bits.
        {500000000, 10, 1000, uint32_t(5000000000ull & 0xFFFFFFFF)},
        // A product of 2^63 and more is divided as a signed number.
        {0xFFFFFFFF, 0xFFFFFFFF, 3, 1431656099},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TicksToMs(c.ticks, c.numerator, c.denominator), c.ms) << c.ticks << "x" << c.numerator;
    }
}

// The filling pass converts by one multiplication where a tick is a whole
// number of milliseconds: its times must be TicksToMs's for every timer.
TEST(EventTable, EntryTimesAreTicksToMsForEveryTimer) {
    // The running totals are 2, 5000001, 500000001, then 4300000001, which wraps to 5032705, and
    // 5032712. The first wait goes into the file as 2, and the loop below makes the same
    // replacement so that both totals agree.
    const uint32_t waits[] = {1, 4999999, 495000000, 3800000000u, 7};
    S98Builder waitsOnly = S98Builder::Version1();
    for (const uint32_t wait : waits) waitsOnly.Wait(wait < 2 ? 2 : wait).Write(0, 0xA0, 1);
    const auto file = waitsOnly.End().Bytes();
    // Covers ticks of whole milliseconds and others: 1/60 and 3/7 s leave a fraction, and 2147483
    // s is 2147483000 ms, just below 2^31. 0xFFFFFFFF/3 s is whole as well, but at 1431655765000
    // ms it does not fit in 32 bits.
    const uint32_t timers[][2] = {{10, 1000}, {1, 1000}, {1, 60}, {2147, 1}, {2147483, 1}, {0xFFFFFFFF, 3}, {3, 7}};
    for (const auto& timer : timers) {
        const Decoded decoded = Decode(file, NoChannelFilter, timer[0], timer[1]);
        ASSERT_EQ(decoded.count, 5);
        uint32_t ticks = 0;
        for (size_t i = 0; i < 5; ++i) {
            ticks += waits[i] < 2 ? 2 : waits[i];
            EXPECT_EQ(decoded.entries[i].timeMs, TicksToMs(ticks, timer[0], timer[1])) << timer[0] << "/" << timer[1];
        }
    }
}

TEST(EventTable, SixtiethTicksTimeTheWrites) {
    const auto file = FileWithStream({0xFF, 0x00, 0xA0, 1, 0xFF, 0x00, 0xA0, 2, 0xFF, 0x00, 0xA0, 3, 0xFD});
    // Each time comes from the total tick count, not from adding up rounded ticks: three steps of
    // 16 ms would put the last write at 48 and not at 50.
    const Decoded decoded = Decode(file, NoChannelFilter, 1, 60);
    ASSERT_EQ(decoded.count, 3);
    EXPECT_EQ(decoded.entries[0].timeMs, 16u);
    EXPECT_EQ(decoded.entries[1].timeMs, 33u);
    EXPECT_EQ(decoded.entries[2].timeMs, 50u);
}

TEST(EventTable, ChannelFilterExamples) {
    const auto bank1A4 = FileWithStream({0x01, 0xA4, 0x10, 0xFD});
    EXPECT_EQ(Decode(bank1A4, 3).count, 1);
    EXPECT_EQ(Decode(bank1A4, NoChannelFilter).count, 1);
    EXPECT_EQ(Decode(bank1A4, 0).count, 0);
    const auto noise = FileWithStream({0x00, 0x06, 0x10, 0xFD});
    EXPECT_EQ(Decode(noise, NoChannelFilter).count, 1);
    for (int32_t channel = 0; channel <= 8; ++channel) EXPECT_EQ(Decode(noise, channel).count, 0);
    const auto adpcm = FileWithStream({0x01, 0x02, 0x10, 0xFD});
    EXPECT_EQ(Decode(adpcm, NoChannelFilter).count, 1);
    // Register 0x02 is in row 7 on port 0 only, so the same register on port 1 passes just without
    // a filter.
    EXPECT_EQ(Decode(adpcm, 7).count, 0);
}

TEST(EventTable, UnknownCommandIsReportedOnceAndPassedOverByteByByte) {
    const auto file = FileWithStream({0x1A, 0x00, 0xA0, 0x01, 0x02, 0xFC, 0xFF, 0x00, 0xA1, 0x02, 0xFD});
    const Decoded decoded = Decode(file);
    // One line for each unknown byte, in stream order, with the byte in two lower-case hex digits.
    // The walk resumes at the very next byte, so the writes at 1 and 7 are still found, and the
    // unknown bytes add no time.
    EXPECT_EQ(decoded.lines, (std::vector<std::string>{"謎のコマンド1a", "謎のコマンド02", "謎のコマンドfc"}));
    ASSERT_EQ(decoded.count, 2);
    EXPECT_EQ(decoded.entries[0].offset, kDump + 1);
    EXPECT_EQ(decoded.entries[1].offset, kDump + 7);
    EXPECT_EQ(decoded.entries[1].timeMs, 10u);
}

// The first 1000 unknown bytes get their lines; the rest one summary line
// after the pass; the writes after them are still counted and placed.
TEST(EventTable, UnknownCommandLinesStopAtOneThousandAndTheRestAreCounted) {
    struct Case {
        uint32_t unknown;
        const char* summary;  // nullptr: no summary line
    };
    // 1000 sits exactly on the limit and must give no summary; 1001 is the first count that does,
    // with one byte left over. For 250000 the summary names 249000.
    const Case cases[] = {
        {999, nullptr},
        {1000, nullptr},
        {1001, "謎のコマンドが他に1個ありました"},
        {250000, "謎のコマンドが他に249000個ありました"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> stream(c.unknown, 0x80);
        stream.insert(stream.end(), {0x00, 0xA0, 0x01, 0xFF, 0x00, 0xA1, 0x02, 0xFD});
        const Decoded decoded = Decode(FileWithStream(stream));
        const size_t shown = std::min<size_t>(c.unknown, 1000);
        ASSERT_EQ(decoded.lines.size(), shown + (c.summary ? 1 : 0)) << c.unknown;
        for (size_t i = 0; i < shown; ++i) {
            ASSERT_EQ(decoded.lines[i], "謎のコマンド80") << c.unknown << " line " << i;
        }
        if (c.summary != nullptr) {
            EXPECT_EQ(decoded.lines.back(), c.summary) << c.unknown;
        }
        ASSERT_EQ(decoded.count, 2) << c.unknown;
        // Bytes past the line limit must still be stepped over one by one, or the first write
        // would not be found at this offset.
        EXPECT_EQ(decoded.entries[0].offset, kDump + c.unknown) << c.unknown;
        EXPECT_EQ(decoded.entries[1].timeMs, 10u) << c.unknown;
    }
}

TEST(EventTable, TheEndOfTheFileEndsTheStreamLikeAnEndMarker) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stream;
        int32_t count;
    };
    // A command cut off by the end of the file is dropped without an entry and without an
    // unknown-command line; the whole write before it stays.
    const Case cases[] = {
        {"no end marker", {0x00, 0xA0, 0x01, 0xFF, 0x00, 0xA1, 0x02}, 2},
        {"write cut after its register", {0x00, 0xA0, 0x01, 0x00, 0xA1}, 1},
        {"write cut after its command byte", {0x00, 0xA0, 0x01, 0x01}, 1},
        {"tick count cut short", {0x00, 0xA0, 0x01, 0xFE, 0x80, 0x80}, 1},
        {"0xFE as the last byte", {0x00, 0xA0, 0x01, 0xFE}, 1},
        {"empty stream", {}, 0},
    };
    for (const Case& c : cases) {
        const Decoded decoded = Decode(FileWithStream(c.stream));
        EXPECT_EQ(decoded.count, c.count) << c.what;
        EXPECT_TRUE(decoded.lines.empty()) << c.what;
    }
    const auto file = FileWithStream({0x00, 0xA0, 0x01, 0xFD});
    // The stream may start at the end of the file, just past it, or at the largest offset, where
    // adding to it in 32 bits would wrap.
    for (const uint32_t dump : {uint32_t(file.size()), uint32_t(file.size() + 1), 0xFFFFFFFFu}) {
        EXPECT_EQ(Decode(file, NoChannelFilter, 10, 1000, dump).count, 0) << dump;
    }
}

TEST(EventTable, CountingEqualsFillingForAnyStream) {
    // The fixed seed repeats the same streams on every run with a given standard library, so a
    // round number in a failure message can be reproduced.
    std::mt19937 random(20261215);
    // Mostly command bytes, so that the walk meets every kind of command.
    const uint8_t alphabet[] = {0x00, 0x01, 0xFF, 0xFE, 0xFD, 0x80, 0x7F, 0xA0, 0xA4, 0x02, 0x06, 0x1A, 0xA8};
    std::uniform_int_distribution<size_t> pick(0, std::size(alphabet) - 1);
    std::uniform_int_distribution<int> length(0, 64);
    // Marks entries that were not filled. Files here are at most 96 bytes long, so no real entry
    // can have this offset.
    const PitchEvent sentinel{0xFFFFFFFF, 0xFFFFFFFF, -1, -1, -1};
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> stream(size_t(length(random)));
        for (uint8_t& b : stream) b = alphabet[pick(random)];
        const auto file = FileWithStream(stream);
        const int32_t channel = round % 10 == 9 ? NoChannelFilter : round % 10;
        CollectedLines lines;
        const int32_t count = CountPitchEvents(std::span(file).subspan(kDump), channel, lines);
        // Four entries more than counted: if filling finds a write that counting missed, it shows
        // up as an overwritten sentinel in the spare room.
        std::vector<PitchEvent> table(size_t(count) + 4, sentinel);
        // S98Image takes a span of mutable bytes and the file is const here, hence the cast.
        FillEventTable(S98Image{std::span(const_cast<uint8_t*>(file.data()), file.size()), int32_t(file.size())},
                       kDump, table, 10, 1000, channel);
        for (size_t i = 0; i < table.size(); ++i) {
            const bool written = table[i].offset != sentinel.offset;
            ASSERT_EQ(written, i < size_t(count)) << "round " << round << " entry " << i;
            if (!written) continue;
            // Every entry is a whole register write inside the file.
            ASSERT_LE(table[i].offset + 3, file.size());
            ASSERT_LE(file[table[i].offset], 0x01);
        }
    }
}

// The one walk that stops filling at the window's end: the entries are the
// whole table's up to the first entry, from the target's on, at or after the
// end time, and unknown commands after that point are still reported.
TEST(EventTable, DecodingCanStopAfterTheWindowsEndEntry) {
    // 10 ms ticks: entries at 0, 1000, 2000, 3000 ms, then a wait that wraps the
    // time in 32 bits (entries at 4 and 5004 ms), then an unknown byte and one more write.
    const auto file = S98Builder::Version1()
                          .Write(0, 0xA0, 0)
                          .Wait(100).Write(0, 0xA0, 1)
                          .Wait(100).Write(0, 0xA0, 2)
                          .Wait(100).Write(0, 0xA0, 3)
                          .Wait(429496430).Write(0, 0xA0, 4)
                          .Wait(500).Write(0, 0xA0, 5)
                          .Raw({0x80}).Write(0, 0xA4, 6)
                          .End()
                          .Bytes();
    const Decoded whole = Decode(file);
    ASSERT_EQ(whole.count, 7);
    // 300 + 429496430 ticks of 10 ms are 4294967300 ms, which is 4 more than 2^32. Times in the
    // table therefore need not rise from entry to entry.
    ASSERT_EQ(whole.entries[4].timeMs, 4u);
    struct Case {
        const char* what;
        int32_t targetMs;
        std::optional<int32_t> untilMs;
        int32_t count, first;
    };
    // The count includes the entry that ends the window. With target 1000 and end 1500, entry 1 is
    // the target's and entry 2, at 2000 ms, is the first at or after the end, so 3 are decoded.
    // The end is looked for only from the target's entry on: with target 2500 and end 100, entry 3
    // is both, giving 4. If no entry reaches the target, first equals the count.
    const Case cases[] = {
        {"no end: the whole table", 1000, std::nullopt, 7, 1},
        {"end between two entries", 1000, 1500, 3, 1},
        {"end on an entry", 1000, 2000, 3, 1},
        {"end at the target's entry", 1000, 1000, 2, 1},
        {"end earlier than the target's entry", 2500, 100, 4, 3},
        {"a wrapped time below the end does not stop it", 1000, 6000, 7, 1},
        {"the end entry found after the wrap", 1000, 4000, 6, 1},
        {"end after every entry", 1000, 99999, 7, 1},
        {"target after every entry", 6000, 7000, 7, 7},
        {"target 0, end 0: the first entry", 0, 0, 1, 0},
    };
    auto bytes = file;
    const S98Image image{bytes, int32_t(bytes.size())};
    for (const Case& c : cases) {
        // A register write takes three bytes, so a third of the file's size is room enough without
        // counting first.
        std::vector<PitchEvent> table(file.size() / 3);
        CollectedLines lines;
        const DecodedEvents decoded =
            DecodePitchEvents(image, kDump, table, 10, 1000, NoChannelFilter, c.targetMs, c.untilMs, lines);
        EXPECT_EQ(decoded.count, c.count) << c.what;
        EXPECT_EQ(decoded.firstAtOrAfter, c.first) << c.what;
        EXPECT_EQ(lines.lines, whole.lines) << c.what;
        // Only the decoded entries are compared, as nothing is expected of the rest of the table.
        // The second bound keeps the index inside the whole table if the count check above failed,
        // since EXPECT_EQ goes on.
        for (size_t i = 0; i < size_t(decoded.count) && i < whole.entries.size(); ++i) {
            EXPECT_EQ(table[i].offset, whole.entries[i].offset) << c.what << " entry " << i;
            EXPECT_EQ(table[i].timeMs, whole.entries[i].timeMs) << c.what << " entry " << i;
        }
    }
}

TEST(FindEventAtTime, FirstEntryNotBeforeTheTarget) {
    auto event = [](uint32_t time) { return PitchEvent{0, time, 0, 0, 0}; };
    const std::vector<PitchEvent> table = {event(0), event(20), event(20), event(50)};
    struct Case {
        int32_t target, index;
    };
    // Of equal times the first entry wins, so 20 gives 1, and a target after every entry gives the
    // count. Negative targets compare as unsigned: -1000 stands for 4294966296, later than every
    // time in this table.
    const Case cases[] = {{0, 0}, {20, 1}, {21, 3}, {50, 3}, {51, 4}, {-1000, 4}, {INT32_MIN, 4}};
    for (const Case& c : cases) EXPECT_EQ(FindEventAtTime(table, c.target, 4), c.index) << c.target;
    for (const int32_t target : {0, 1, -1}) {
        EXPECT_EQ(FindEventAtTime({}, target, 0), 0);
        // A count of zero or less gives index 0, even when the table itself has entries.
        EXPECT_EQ(FindEventAtTime(table, target, -5), 0);
    }
    // The second time is 4294966296, the same 32 bits as -1000, so the negative target finds it
    // and passes over the entry at 5.
    const std::vector<PitchEvent> late = {event(5), event(0xFFFFFFFFu - 999)};
    EXPECT_EQ(FindEventAtTime(late, -1000, 2), 1);
}

}  // namespace
}  // namespace vemto
