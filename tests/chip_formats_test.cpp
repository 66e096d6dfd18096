// The pieces under the automatic mode's formats: VGM command lengths and its
// walk (the YM2612 data bank, cut commands, unknown bytes), the chips' timer
// registers and their music bits, and S98 device lists.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/writes/sound_writes.h"
#include "engine/formats/s98.h"
#include "engine/formats/vgm.h"
#include "tests/support/s98_builder.h"
#include "tests/support/test_support.h"

namespace vemto {
namespace {

using testing::PutU32;
using testing::S98Builder;

TEST(VgmCommandLength, EveryCommandByteByTheFormatsRanges) {
    std::string lengths;
    for (int command = 0; command < 256; ++command) lengths += char('0' + VgmCommandLength(uint8_t(command), 0x171));
    // 0x00-0x2F undefined; 0x30-0x3F 2; 0x40-0x4E 3 (2 before 1.61), 0x4F 2; 0x50 2, 0x51-0x5F 3;
    // 0x61 3, 0x62 0x63 1, 0x64 4, 0x66 1, 0x67 by its header, 0x68 12; 0x70-0x8F 1;
    // 0x90-0x95 5 5 6 11 2 5; 0xA0-0xBF 3; 0xC0-0xDF 4; 0xE0-0xFF 5.
    const std::string expected = std::string(48, '0') + std::string(16, '2') + std::string(15, '3') + "2" + "2" +
                                 std::string(15, '3') + "0311401" "0" "<" + std::string(7, '0') +
                                 std::string(32, '1') + "556;25" + std::string(10, '0') + std::string(32, '3') +
                                 std::string(32, '4') + std::string(32, '5');
    EXPECT_EQ(lengths, expected);
    EXPECT_EQ(VgmCommandLength(0x40, 0x160), 2u);
    EXPECT_EQ(VgmCommandLength(0x4E, 0x150), 2u);
    EXPECT_EQ(VgmCommandLength(0x40, 0x161), 3u);
}

// A VGM 1.71 with `stream` after a 0x100-byte header.
std::vector<uint8_t> Vgm(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> bytes(0x100, 0);
    bytes[0] = 'V', bytes[1] = 'g', bytes[2] = 'm', bytes[3] = ' ';
    PutU32(bytes, 0x08, 0x171);
    PutU32(bytes, 0x34, 0x100 - 0x34);
    bytes.insert(bytes.end(), stream.begin(), stream.end());
    return bytes;
}

struct Walked {
    std::vector<uint64_t> symbols;
    std::vector<uint32_t> ticks;
    uint32_t endTicks = 0;
    std::vector<std::string> lines;
};

Walked Walk(const std::vector<uint8_t>& bytes) {
    const auto layout = ReadVgmLayout(bytes);
    EXPECT_TRUE(layout.has_value());
    testing::CollectedLines lines;
    const auto table = DecodeVgmSoundWrites(bytes, *layout, &lines, Hearing::Bytes);
    Walked walked{{}, {}, table->endTicks, lines.lines};
    for (const SoundWrite& w : table->Writes()) {
        walked.symbols.push_back(w.symbol);
        walked.ticks.push_back(w.ticks);
    }
    return walked;
}

TEST(WalkVgmStream, DacWritesTakeTheirBytesFromTheDataBank) {
    // Bank: a type-0 block [10 20 30], a block of another type (not in the
    // bank), a second type-0 block [40]. Seek to 1; then four 0x8n writes, the
    // last past the end of the bank.
    const Walked dac = Walk(Vgm({0x67, 0x66, 0x00, 3, 0, 0, 0, 10, 20, 30,   //
                                 0x67, 0x66, 0x81, 2, 0, 0, 0, 99, 99,       //
                                 0x67, 0x66, 0x00, 1, 0, 0, 0, 40,           //
                                 0xE0, 1, 0, 0, 0,                            //
                                 0x80, 0x82, 0x80, 0x80, 0x66}));
    // The same music as plain YM2612 writes of 0x2A.
    const Walked plain = Walk(Vgm({0x52, 0x2A, 20, 0x52, 0x2A, 30, 0x71, 0x52, 0x2A, 40, 0x52, 0x2A, 0, 0x66}));
    EXPECT_EQ(dac.symbols, plain.symbols);
    EXPECT_EQ(dac.ticks, (std::vector<uint32_t>{0, 0, 2, 2}));
    EXPECT_EQ(dac.endTicks, 2u);
}

TEST(WalkVgmStream, WaitsUnknownBytesAndCommandsCutShort) {
    const Walked walked = Walk(Vgm({0x61, 0x10, 0x00, 0x62, 0x63, 0x7F,  // 16 + 735 + 882 + 16 samples
                                    0x50, 0x9F, 0x00, 0x96, 0x64, 0x62, 0x00, 0x01,  // PSG, two unknown bytes, an override
                                    0x93, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0,  // a DAC stream start: compared
                                    0xB4, 0x15}));                        // cut short by the end
    EXPECT_EQ(walked.endTicks, 16u + 735 + 882 + 16);
    EXPECT_EQ(walked.symbols.size(), 2u);
    EXPECT_EQ(walked.symbols[0], 0x5000009Fu | kLevelWrite);  // the SN76489 byte: an attenuation
    EXPECT_EQ(walked.lines, (std::vector<std::string>{"謎のコマンド00", "謎のコマンド96"}));
    // The end command ends the walk; what follows is not read.
    EXPECT_EQ(Walk(Vgm({0x50, 1, 0x66, 0x50, 2})).symbols.size(), 1u);
}

TEST(ReadVgmLayout, DataStartAndTag) {
    std::vector<uint8_t> old = Vgm({0x66});
    PutU32(old, 0x08, 0x110);  // before 1.50 the data offset field is not read
    EXPECT_EQ(ReadVgmLayout(old)->dataStart, 0x40u);
    std::vector<uint8_t> bytes = Vgm({0x66, 'G', 'd', '3', ' ', 0, 1, 0, 0, 4, 0, 0, 0, 'a', 0, 0, 0});
    PutU32(bytes, 0x14, 0x101 - 0x14);
    const auto layout = ReadVgmLayout(bytes);
    ASSERT_TRUE(layout && layout->gd3);
    EXPECT_EQ(layout->dataStart, 0x100u);
    EXPECT_EQ(layout->gd3->size(), 16u);
    PutU32(bytes, 0x14, 0x102 - 0x14);  // not at a tag
    EXPECT_FALSE(ReadVgmLayout(bytes)->gd3);
    PutU32(bytes, 0x34, 0x0C);  // data inside the header fields vemto rewrites would be 0x40: allowed
    EXPECT_EQ(ReadVgmLayout(bytes)->dataStart, 0x40u);
    PutU32(bytes, 0x34, 0x08);
    EXPECT_FALSE(ReadVgmLayout(bytes));
    EXPECT_FALSE(ReadVgmLayout(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 0x3F)));
}

// Timer registers are left out; those with music bits are kept when the music bits change.
TEST(TimerFilter, TimerRegistersAndTheirMusicBits) {
    struct Case {
        Chip chip;
        uint8_t port, reg, data;
        int kept;  // -1: left out
    };
    const Case cases[] = {
        {Chip::Opna, 0, 0x24, 0x12, -1}, {Chip::Opna, 0, 0x26, 0x12, -1}, {Chip::Opna, 1, 0x26, 0x12, 0x12},
        {Chip::Opna, 0, 0x27, 0x2A, -1},  // timer bits only: the music bits stay 0
        {Chip::Opna, 0, 0x27, 0x6A, 0x40},  // channel 3 special mode on
        {Chip::Opna, 0, 0x27, 0x55, -1},  // the same music bits, other timer bits
        {Chip::Opna, 0, 0x27, 0x15, 0x00},  // off again
        {Chip::Opn2, 0, 0x28, 0xF0, 0xF0}, {Chip::Opm, 0, 0x10, 1, -1}, {Chip::Opm, 0, 0x13, 1, 1},
        {Chip::Opm, 0, 0x14, 0x15, -1}, {Chip::Opm, 0, 0x14, 0x95, 0x80}, {Chip::Opl3, 0, 0x04, 0x80, -1},
        {Chip::Opl3, 1, 0x04, 0x3F, 0x3F}, {Chip::Opl2, 0, 0x02, 9, -1}, {Chip::Opl4, 0, 0x03, 9, -1},
        {Chip::Psg, 0, 0x24, 9, 9}, {Chip::Opll, 0, 0x10, 9, 9}, {Chip::Unknown, 0, 0x27, 9, 9},
    };
    TimerFilter filter;
    for (const Case& c : cases) {
        const auto kept = filter.Keep(uint8_t(c.port), c.chip, c.port, c.reg, c.data);
        EXPECT_EQ(kept ? int(*kept) : -1, c.kept) << int(c.chip) << " " << int(c.reg) << " " << int(c.data);
    }
}

TEST(ReadS98Chips, DeviceListsAsLoggersWriteThem) {
    const auto chips = [](const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> copy = bytes;
        return ReadS98Chips(S98Image{copy, int32_t(copy.size())});
    };
    EXPECT_EQ(chips(S98Builder::Version1().End().Bytes()), std::vector<Chip>{Chip::Opna});
    EXPECT_EQ(chips(S98Builder::Version3().End().Bytes()), std::vector<Chip>{Chip::Opna});
    EXPECT_EQ(chips(S98Builder::Version3({5, 0}).End().Bytes()), std::vector<Chip>{Chip::Opm});
    EXPECT_EQ(chips(S98Builder::Version3({3, 16, 0x2043434F, 0}).End().Bytes()),
              (std::vector<Chip>{Chip::Opn2, Chip::Dcsg, Chip::Unknown}));
    EXPECT_EQ(chips(S98Builder::Version3({0, 6, 15}).End().Bytes()), (std::vector<Chip>{Chip::Opll, Chip::Psg}));
}

TEST(CheckS98ImageForAnyDevices, TheDeviceListMustLieInTheFile) {
    const auto check = [](std::vector<uint8_t> bytes) {
        const auto refusal = CheckS98ImageForAnyDevices(S98Image{bytes, int32_t(bytes.size())});
        return refusal ? ToUtf8(ResultText(RefusedOutcome(*refusal))) : std::string("ok");
    };
    EXPECT_EQ(check(S98Builder::Version3({5, 3, 16, 0}).End().Bytes()), "ok");
    EXPECT_EQ(check(S98Builder::Version1().End().Bytes()), "ok");
    auto bytes = S98Builder::Version3({5}).End().Bytes();
    PutU32(bytes, 0x1C, 0xFFFFFFFF);
    EXPECT_EQ(check(bytes), "s98ファイルではありません");
    EXPECT_EQ(check({'S', '9', '8', '2', 0, 0, 0, 0}), "未対応のバージョンです");
    EXPECT_EQ(check({'V', 'g', 'm', ' '}), "s98ファイルではありません");
}

}  // namespace
}  // namespace vemto
