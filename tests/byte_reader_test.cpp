/*
 * Checks little-endian access at the edges of the bytes: fields that fit are read or stored whole,
 * and fields that do not are refused without changing anything.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/support/byte_reader.h"

namespace vemto {
namespace {

TEST(ByteReader, ReadsLittleEndianAndMovesOnlyOnSuccess) {
    const std::vector<uint8_t> bytes = {0x78, 0x56, 0x34, 0x12, 0xAB};
    ByteReader reader(bytes);
    uint32_t value = 0;
    ASSERT_TRUE(reader.ReadU32LE(value));
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(reader.Offset(), 4u);

    // One byte left: a 32-bit read fails and leaves the cursor and the value alone.
    EXPECT_FALSE(reader.ReadU32LE(value));
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_EQ(reader.Offset(), 4u);

    uint8_t byte = 0;
    ASSERT_TRUE(reader.ReadU8(byte));
    EXPECT_EQ(byte, 0xAB);
    EXPECT_FALSE(reader.ReadU8(byte));
    EXPECT_TRUE(reader.AtEnd());
}

TEST(ByteReader, StartingPastTheEndReadsNothing) {
    const std::vector<uint8_t> bytes = {1, 2, 3};
    ByteReader reader(bytes, 10);
    uint8_t byte = 0;
    EXPECT_TRUE(reader.AtEnd());
    // The 3 bytes less the start of 10 would wrap round in unsigned arithmetic; the count must
    // come out as 0.
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_FALSE(reader.ReadU8(byte));
    EXPECT_FALSE(reader.Skip(1));
}

TEST(LoadStoreU32LE, RefuseFieldsThatDoNotLieInside) {
    std::vector<uint8_t> bytes(8, 0);
    EXPECT_TRUE(StoreU32LE(bytes, 4, 0xDDCCBBAA));
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD}));
    EXPECT_EQ(LoadU32LE(bytes, 4), 0xDDCCBBAAu);
    // Offset 4 is the last that fits in 8 bytes; 5 runs over by one. With SIZE_MAX, a test of at +
    // 4 against the size would wrap to 3 and pass.
    for (const size_t at : {size_t(5), size_t(8), size_t(100), SIZE_MAX}) {
        EXPECT_FALSE(StoreU32LE(bytes, at, 1)) << at;
        EXPECT_FALSE(LoadU32LE(bytes, at).has_value()) << at;
    }
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD}));
}

}  // namespace
}  // namespace vemto
