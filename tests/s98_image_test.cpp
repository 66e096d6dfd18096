/*
 * Tests which S98 images are accepted, which message a refused one gives, and how header fields
 * are read and changed. The images are built in memory, by S98Builder or byte by byte, and some
 * are then cut short to probe the exact length each check needs. The table's cases go through
 * Check, which turns the verdict into the text a user would see. The header test calls the access
 * functions directly on an image that shares its vector's bytes, so that a write can be seen in
 * the vector.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/s98.h"
#include "engine/support/text.h"
#include "window/job_words.h"
#include "tests/support/s98_builder.h"

namespace vemto {
namespace {

using testing::S98Builder;

// Stands for "no refusal", so that accepted and refused cases fit in one column of expected texts.
const std::u16string kAccepted = u"(accepted)";

// Takes its own copy of the bytes, which the image refers to until the verdict has become text.
std::u16string Check(std::vector<uint8_t> bytes) {
    const S98Image image{bytes, int32_t(bytes.size())};
    const auto refusal = CheckS98Image(image);
    // The refusal goes through the same outcome and wording functions as the program's results, so
    // a changed message fails the table as well as a changed verdict.
    return refusal ? ResultText(RefusedOutcome(*refusal)) : kAccepted;
}

// Keeps the first `size` bytes: a cut at 0x1B leaves offsets 0 to 0x1A. A size beyond the end
// would add zeros instead, so callers cut below the built length.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// The cases also fix the order of the checks. A wrong magic is reported before an unsupported
// version, and an unsupported version before a short header: four bytes of version 2 name the
// version, four bytes of version 1 do not.
TEST(CheckS98Image, AcceptsVersionsAndDevicesAsListed) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::u16string expected;
    };
    // Overwrites the device count alone and adds no device entries, so the verdict must come from
    // the count itself.
    const auto withCount = [](uint32_t count) { return S98Builder::Version3().Field(0x1C, count).End().Bytes(); };
    // The cuts lie on either side of a field's end. The loop offset fills 0x18 to 0x1B, so 0x1C
    // bytes suffice for version 1 and 0x1B do not; version 3 needs 0x20 for the count and 0x24 for
    // one device's type. The values 0x104 and 0x100 would pass as 4 and 0 if only their low byte
    // were compared.
    const Case cases[] = {
        {"version 1", S98Builder::Version1().End().Bytes(), kAccepted},
        {"version 3, no device (one OPNA)", S98Builder::Version3().Field(0x20, 99).End().Bytes(), kAccepted},
        {"version 3, PSG YM2149", S98Builder::Version3({1}).End().Bytes(), kAccepted},
        {"version 3, OPN", S98Builder::Version3({2}).End().Bytes(), kAccepted},
        {"version 3, OPNA", S98Builder::Version3({4}).End().Bytes(), kAccepted},
        {"version 3, PSG AY-3-8910", S98Builder::Version3({15}).End().Bytes(), kAccepted},
        {"version 3, OPM", S98Builder::Version3({5}).End().Bytes(), u"OPNA/OPN/PSGのS98ファイルを指定してください"},
        {"version 3, OPLL", S98Builder::Version3({3}).End().Bytes(), u"OPNA/OPN/PSGのS98ファイルを指定してください"},
        {"version 3, type compared as 32 bits", S98Builder::Version3({0x104}).End().Bytes(),
         u"OPNA/OPN/PSGのS98ファイルを指定してください"},
        {"version 3, two OPNAs", S98Builder::Version3({4, 4}).End().Bytes(),
         u"OPNA/OPN/PSGのS98ファイルを指定してください"},
        {"version 3, count 0xFFFFFFFF", withCount(0xFFFFFFFF), u"OPNA/OPN/PSGのS98ファイルを指定してください"},
        {"version 3, count 0x100 (compared as 32 bits)", withCount(0x100),
         u"OPNA/OPN/PSGのS98ファイルを指定してください"},
        {"version 2", S98Builder::Version1().Raw({}).Field(0, 0x32383953).End().Bytes(), u"未対応のバージョンです"},
        {"version 0", S98Builder::Version1().Field(0, 0x30383953).End().Bytes(), u"未対応のバージョンです"},
        {"lower-case magic", S98Builder::Version1().Field(0, 0x31383973).End().Bytes(), u"s98ファイルではありません"},
        {"magic wrong, version 2", S98Builder::Version1().Field(0, 0x32383954).End().Bytes(),
         u"s98ファイルではありません"},
        {"empty file", {}, u"s98ファイルではありません"},
        {"magic only", {'S', '9', '8'}, u"s98ファイルではありません"},
        {"magic and version 1 only", {'S', '9', '8', '1'}, u"s98ファイルではありません"},
        {"magic and version 2 only", {'S', '9', '8', '2'}, u"未対応のバージョンです"},
        {"version 1 cut before the loop offset ends", Cut(S98Builder::Version1().Bytes(), 0x1B),
         u"s98ファイルではありません"},
        {"version 1 through the loop offset", Cut(S98Builder::Version1().Bytes(), 0x1C), kAccepted},
        {"version 3 cut inside the device count", Cut(S98Builder::Version3({4}).Bytes(), 0x1F),
         u"s98ファイルではありません"},
        {"version 3, count 0, through the count", Cut(S98Builder::Version3().Bytes(), 0x20), kAccepted},
        {"version 3, count 2, through the count", Cut(S98Builder::Version3({4, 4}).Bytes(), 0x20),
         u"OPNA/OPN/PSGのS98ファイルを指定してください"},
        {"version 3, count 1, cut inside the type", Cut(S98Builder::Version3({4}).Bytes(), 0x23),
         u"s98ファイルではありません"},
        {"version 3, count 1, through the type", Cut(S98Builder::Version3({4}).Bytes(), 0x24), kAccepted},
    };
    // EXPECT rather than ASSERT, so one failing case does not hide the rest. `what` tells which
    // case failed.
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(Check(c.bytes)), ToUtf8(c.expected)) << c.what;
}

TEST(HeaderAccess, ReadsAndWritesFieldsInPlaceWithinTheImage) {
    auto bytes = S98Builder::Version3({4}).Timer(1, 60).End().Bytes();
    S98Image image{bytes, int32_t(bytes.size())};
    // The version is the character stored in the file, '3', not the number 3.
    EXPECT_EQ(ReadVersion(image), uint8_t('3'));
    EXPECT_EQ(ReadHeaderField(image, S98Field::TimerNumerator), 1u);
    EXPECT_EQ(ReadHeaderField(image, S98Field::TimerDenominator), 60u);
    // One device entry of 0x10 bytes follows the 0x20 bytes of fixed header, so the data starts at
    // 0x30.
    EXPECT_EQ(ReadHeaderField(image, S98Field::DumpDataOffset), 0x30u);
    EXPECT_EQ(ReadHeaderField(image, S98Field::FirstDeviceType), 4u);
    ASSERT_TRUE(WriteHeaderField(image, S98Field::LoopOffset, 0x12345678));
    // Read from the vector rather than through the image, which proves that the write reached the
    // caller's bytes at offset 0x18.
    EXPECT_EQ(testing::GetU32(bytes, 0x18), 0x12345678u);

    // Eight bytes hold the magic, the version and one field, and end before both fields asked for
    // below.
    std::vector<uint8_t> shortBytes = {'S', '9', '8', '3', 1, 0, 0, 0};
    S98Image shortImage{shortBytes, int32_t(shortBytes.size())};
    EXPECT_FALSE(ReadHeaderField(shortImage, S98Field::DumpDataOffset).has_value());
    EXPECT_FALSE(WriteHeaderField(shortImage, S98Field::LoopOffset, 1));
    // A refused write must leave the contents and the length as they were, with nothing grown to
    // make room.
    EXPECT_EQ(shortBytes, (std::vector<uint8_t>{'S', '9', '8', '3', 1, 0, 0, 0}));
    std::vector<uint8_t> tiny = {'S', '9'};
    // The version is the fourth byte, so two bytes give no version instead of a read past the end.
    EXPECT_FALSE(ReadVersion(S98Image{tiny, 2}).has_value());
}

}  // namespace
}  // namespace vemto
