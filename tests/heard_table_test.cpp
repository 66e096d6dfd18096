// The heard table decoded on demand (HeardTableBy) answers as the table
// decoded whole, on a generated song as S98 and VGM: each part asked for is
// the whole table's start and holds what it must, and whether the chips
// sounded after a point is told the same from any part decoded.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <gtest/gtest.h>

#include "engine/writes/sound_writes.h"
#include "tests/support/memory_log.h"
#include "tests/support/song_generator.h"
#include "tests/support/vgm_from_s98.h"

namespace vemto {
namespace {

bool SameWrites(std::span<const SoundWrite> part, std::span<const SoundWrite> whole) {
    return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin(), [](const auto& a, const auto& b) {
               return a.offset == b.offset && a.ticks == b.ticks && a.symbol == b.symbol;
           });
}

TEST(HeardTable, DecodedOnDemandAnswersAsTheWholeTable) {
    testing::SongShape shape;
    shape.introSteps = 20;
    shape.bodySteps = 60;
    shape.totalSteps = 200;
    const std::vector<uint8_t> s98 = testing::MakeSong(shape);
    const std::vector<uint8_t> vgm = testing::VgmFromS98(s98);
    for (const bool asVgm : {false, true}) {
        SCOPED_TRACE(asVgm ? "VGM" : "S98");
        const std::span<const uint8_t> log = asVgm ? std::span<const uint8_t>(vgm) : std::span<const uint8_t>(s98);
        const testing::MemoryLog memory(log);
        const auto decode = [&](uint32_t through, size_t after) { return memory.Source().DecodeThrough(through, after); };
        const std::optional<SoundWriteTable> whole = decode(UINT32_MAX, 1);
        ASSERT_TRUE(whole.has_value());
        ASSERT_FALSE(whole->partial);
        const std::span<const SoundWrite> all = whole->Writes();
        ASSERT_GT(all.size(), 100u);
        for (size_t at = 0; at < all.size() + 8; at += all.size() / 11 + 1) {
            const uint32_t offset = at < all.size() ? all[at].offset : UINT32_MAX - 1;
            for (const size_t after : {size_t(1), size_t(65)}) {
                SCOPED_TRACE(::testing::Message() << "through " << offset << ", " << after << " after");
                HeardTableBy heard(decode, whole->ticksWrap);
                const std::optional<std::span<const SoundWrite>> part = heard.Through(offset, after);
                ASSERT_TRUE(part.has_value());
                EXPECT_TRUE(SameWrites(*part, all));
                const size_t through = size_t(std::upper_bound(all.begin(), all.end(), offset,
                                                               [](uint32_t o, const SoundWrite& w) { return o < w.offset; }) -
                                              all.begin());
                EXPECT_GE(part->size(), std::min(all.size(), through + after));
                // Whether the chips sounded after a point, asked after that part was decoded.
                for (const uint32_t ticks : {uint32_t(0), all[all.size() / 2].ticks, whole->soundEndTicks - 1,
                                             whole->soundEndTicks, whole->endTicks}) {
                    HeardTableBy asked(decode, whole->ticksWrap);
                    ASSERT_TRUE(asked.Through(offset, after).has_value());
                    EXPECT_EQ(asked.SoundsAfter(ticks), int32_t(whole->soundEndTicks - ticks) > 0) << ticks;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vemto
