// The automatic mode's table of every write by its bytes, packed in 8 bytes a
// write, reads as the plain table of the same decoding: every write's offset,
// ticks and symbol, which writes are the same music, the write at or after an
// offset, and the loop found in it. Crossed over logs that take each way of
// packing: writes coded by their chip port, chip ports past those a key holds,
// writes to a port byte above 3 and commands that write to no chip (coded by
// number), symbols past those numbered, and long steps between offsets.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/automatic/loop_finder.h"
#include "engine/formats/s98.h"
#include "engine/writes/sound_writes.h"
#include "tests/support/memory_log.h"
#include "tests/support/s98_builder.h"
#include "tests/support/song_generator.h"
#include "tests/support/vgm_from_s98.h"

namespace vemto {
namespace {

using testing::PutU32;
using testing::S98Builder;

// An S98 log of 126 devices of every type, written through both ports of each
// (252 chip ports), with timer and level writes, and long runs of single ticks
// between some writes.
std::vector<uint8_t> ManyDevices() {
    const uint32_t types[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16};
    std::vector<uint32_t> devices;
    for (size_t d = 0; d < kMaxS98Devices; ++d) devices.push_back(types[d % std::size(types)]);
    S98Builder log = S98Builder::Version3(devices);
    for (int round = 0; round < 6; ++round) {
        for (uint32_t source = 0; source < kMaxS98Devices * 2; ++source) {
            log.Write(uint8_t(source), uint8_t(0x20 + round % 3), uint8_t(source + round));
            if (source % 17 == 0) log.Write(uint8_t(source), 0x27, uint8_t(round * 0x15));  // an OPN timer
            if (source % 13 == 0) log.Write(uint8_t(source), 0x08, uint8_t(15 - round));    // a PSG level
            if (source % 29 == 0) log.Tick(200);
        }
        log.Wait(1000 + uint32_t(round) * 70000);
    }
    return log.End().Bytes();
}

// A VGM 1.71 of YM2612 writes and DAC writes from the data bank, SCC writes
// to all six ports (ports 4 and 5 coded by number), Game Gear stereo bytes,
// DAC stream set-ups and starts (commands to no chip, coded by number; each
// start another), bank seeks and data blocks. The walk takes the seeks and
// the blocks itself: each block is a long step between two offsets.
std::vector<uint8_t> VgmOfEveryCommand(int rounds) {
    std::vector<uint8_t> bytes(0x100, 0);
    bytes[0] = 'V', bytes[1] = 'g', bytes[2] = 'm', bytes[3] = ' ';
    PutU32(bytes, 0x08, 0x171);
    PutU32(bytes, 0x2C, 7670453);  // YM2612 clock
    PutU32(bytes, 0x34, 0x100 - 0x34);
    PutU32(bytes, 0x9C, 1500000);  // K051649 clock
    const auto block = [&](uint32_t size) {
        bytes.insert(bytes.end(), {0x67, 0x66, 0x00});
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(size >> (8 * i)));
        for (uint32_t i = 0; i < size; ++i) bytes.push_back(uint8_t(i * 7));
    };
    block(300);
    for (int i = 0; i < rounds; ++i) {
        bytes.insert(bytes.end(), {0x52, uint8_t(0x30 + i % 16), uint8_t(i)});
        const uint32_t seek = uint32_t(i * 7 % 300);
        bytes.insert(bytes.end(), {0xE0, uint8_t(seek), uint8_t(seek >> 8), 0, 0});
        bytes.push_back(uint8_t(0x80 + i % 16));
        bytes.insert(bytes.end(), {0xD2, uint8_t(i % 6), uint8_t(i % 32), uint8_t(i * 3)});
        bytes.insert(bytes.end(), {0x4F, uint8_t(i % 4 == 0 ? 0xFF : 0x0F)});
        bytes.insert(bytes.end(), {0x90, uint8_t(i % 4), 0x02, 0x00, 0x2A});
        bytes.insert(bytes.end(), {0x93, uint8_t(i % 4), uint8_t(i), uint8_t(i >> 8), 0, 0, 0x01, 0x10, 0, 0, 0});
        bytes.insert(bytes.end(), {0x61, uint8_t(100 + i % 50), 0});
        if (i % 50 == 49) block(200);
    }
    bytes.push_back(0x66);
    PutU32(bytes, 0x04, uint32_t(bytes.size() - 4));
    return bytes;
}

std::vector<uint8_t> Song() {
    testing::SongShape shape;
    shape.introSteps = 20;
    shape.bodySteps = 60;
    shape.totalSteps = 200;
    return testing::MakeSong(shape);
}

std::optional<SoundWriteTable> PlainBytes(const LogSource& log) { return log.Decode(nullptr, Hearing::Bytes); }

// `heardEnd`: the packed table was filled beside the heard one, and its sound
// end is where the chips last sounded, not the last write.
void ExpectReadsAsThePlainTable(const PackedWriteTable& packed, const SoundWriteTable& plain, bool heardEnd = false) {
    const std::span<const SoundWrite> writes = plain.Writes();
    ASSERT_EQ(packed.Count(), writes.size());
    EXPECT_EQ(packed.endTicks, plain.endTicks);
    if (!heardEnd) {
        EXPECT_EQ(packed.soundEndTicks, plain.soundEndTicks);
    }
    EXPECT_EQ(packed.ticksWrap, plain.ticksWrap);
    for (size_t i = 0; i < writes.size(); ++i) {
        const SoundWrite w = packed.At(i);
        ASSERT_EQ(w.offset, writes[i].offset) << i;
        ASSERT_EQ(w.ticks, writes[i].ticks) << i;
        ASSERT_EQ(w.symbol, writes[i].symbol) << i;
    }
    // Which writes are the same music, over a sample of them, asked one by
    // one and through the reader that long runs take. The sample strides by a
    // prime, so that it falls on every kind of write of a log that repeats a
    // few commands in turn.
    std::vector<size_t> sample;
    for (size_t k = 0; k < std::min<size_t>(writes.size(), 300); ++k) sample.push_back(k * 7919 % writes.size());
    packed.WithReader([&](const auto& read) {
        for (const size_t a : sample) {
            ASSERT_EQ(read.ticks(a), writes[a].ticks) << a;
            for (const size_t b : sample) {
                const bool same = SameSymbol(writes[a].symbol, writes[b].symbol);
                ASSERT_EQ(packed.MatchKey(a) == packed.MatchKey(b), same) << a << ' ' << b;
                ASSERT_EQ(read.SameMusic(a, b), same) << a << ' ' << b;
            }
        }
    });
    // The write at or after every offset of the stream and past it.
    const uint32_t last = writes.empty() ? 0 : writes.back().offset;
    for (uint32_t offset = 0; offset <= last + 2; ++offset) {
        const size_t expected = size_t(std::lower_bound(writes.begin(), writes.end(), offset,
                                                        [](const SoundWrite& w, uint32_t o) { return w.offset < o; }) -
                                       writes.begin());
        ASSERT_EQ(packed.FirstAtOrAfter(offset), expected) << offset;
        ASSERT_EQ(packed.Writes().FirstAtOrAfter(offset), expected) << offset;
    }
}

TEST(PackedWriteTable, ReadsAsThePlainTableOfTheSameDecoding) {
    const std::vector<uint8_t> song = Song();
    struct Case {
        std::string name;
        std::vector<uint8_t> log;
        uint32_t listedAllowed;  // 0: as many as a key numbers
    };
    const Case cases[] = {
        {"a song as S98", song, 0},
        {"the song as VGM", testing::VgmFromS98(song), 0},
        {"252 chip ports, timer and level writes, long runs of ticks", ManyDevices(), 0},
        {"every kind of VGM command, data blocks between", VgmOfEveryCommand(400), 0},
        {"more symbols coded by number than are numbered", VgmOfEveryCommand(400), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LimitListedSymbolsForTesting(c.listedAllowed);
        const testing::MemoryLog memory(c.log);
        const std::optional<PackedWriteTable> packed = memory.Source().DecodeBytes(nullptr);
        LimitListedSymbolsForTesting(0);
        const std::optional<SoundWriteTable> plain = PlainBytes(memory.Source());
        ASSERT_TRUE(packed.has_value());
        ASSERT_TRUE(plain.has_value());
        ASSERT_GT(plain->count, 100u);
        ExpectReadsAsThePlainTable(*packed, *plain);

        // The table filled beside the heard one, in the walk that hears the log, is the same.
        PackedWriteTable beside;
        ASSERT_TRUE(memory.Source().Decode(nullptr, Hearing::Notes, nullptr, &beside).has_value());
        ExpectReadsAsThePlainTable(beside, *plain, true);
    }
}

TEST(PackedWriteTable, TheLoopFoundInItIsTheLoopOfThePlainTable) {
    const std::vector<uint8_t> song = Song();
    for (const std::vector<uint8_t>& log : {song, testing::VgmFromS98(song)}) {
        const testing::MemoryLog memory(log);
        const std::optional<PackedWriteTable> packed = memory.Source().DecodeBytes(nullptr);
        const std::optional<SoundWriteTable> plain = PlainBytes(memory.Source());
        ASSERT_TRUE(packed && plain);
        const TickClock clock = memory.Clock();
        const LoopSearch fromPacked = FindLoop(packed->Writes(), packed->endTicks, packed->soundEndTicks, clock, Hearing::Bytes);
        const LoopSearch fromPlain = FindLoop(plain->Writes(), plain->endTicks, plain->soundEndTicks, clock, Hearing::Bytes);
        ASSERT_EQ(fromPlain.outcome, LoopOutcome::Found);
        EXPECT_EQ(fromPacked.outcome, fromPlain.outcome);
        EXPECT_EQ(fromPacked.loop.start, fromPlain.loop.start);
        EXPECT_EQ(fromPacked.loop.period, fromPlain.loop.period);
        EXPECT_EQ(fromPacked.loop.pairs, fromPlain.loop.pairs);
    }
}

}  // namespace
}  // namespace vemto
