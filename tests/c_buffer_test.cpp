#include "engine/support/c_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vemto {
namespace {

// Fills a buffer with a pattern of its own, so that two buffers sharing memory show.
void Fill(CBuffer<uint8_t>& buffer, uint8_t seed) {
    uint8_t value = seed;
    for (uint8_t& b : buffer.Span()) b = value += 31;
}

bool Holds(const CBuffer<uint8_t>& buffer, uint8_t seed) {
    uint8_t value = seed;
    for (const uint8_t b : buffer.Span()) {
        if (b != (value += 31)) return false;
    }
    return true;
}

// Tables taken and given back in turn, as a job takes them song after song:
// blocks may be kept for the next request, but two live buffers never share
// memory and each holds its whole size (sizes about a huge page, below and
// above it, and small ones).
TEST(CBuffer, BuffersTakenInTurnNeverShareMemory) {
    constexpr size_t kMiB = size_t(1) << 20;
    const std::vector<std::vector<size_t>> rounds = {
        {kMiB, 2 * kMiB, kMiB / 2, 100},
        {2 * kMiB, kMiB + 1, 3 * kMiB, kMiB / 4},
        {kMiB / 2, kMiB / 2, kMiB / 2, kMiB / 2, kMiB / 2, kMiB / 2},
        {5 * kMiB, 2 * kMiB + 1, 1},
    };
    for (int repeat = 0; repeat < 3; ++repeat) {
        for (size_t r = 0; r < rounds.size(); ++r) {
            SCOPED_TRACE("round " + std::to_string(r));
            std::vector<CBuffer<uint8_t>> live(rounds[r].size());
            for (size_t i = 0; i < live.size(); ++i) {
                ASSERT_TRUE(live[i].Allocate(rounds[r][i]));
                ASSERT_EQ(live[i].Count(), rounds[r][i]);
                Fill(live[i], uint8_t(i * 7 + r));
            }
            for (size_t i = 0; i < live.size(); ++i) EXPECT_TRUE(Holds(live[i], uint8_t(i * 7 + r))) << "buffer " << i;
        }
    }
}

// A buffer moved from gives its memory to the one it moved to, once.
TEST(CBuffer, AMovedBufferGivesItsMemoryBackOnce) {
    CBuffer<uint32_t> a;
    ASSERT_TRUE(a.Allocate(300000));
    CBuffer<uint32_t> b(std::move(a));
    EXPECT_EQ(a.Count(), 0u);
    ASSERT_EQ(b.Count(), 300000u);
    CBuffer<uint32_t> c;
    ASSERT_TRUE(c.Allocate(300000));
    c = std::move(b);
    CBuffer<uint32_t> d;
    ASSERT_TRUE(d.Allocate(300000));
    for (uint32_t& v : c.Span()) v = 1;
    for (uint32_t& v : d.Span()) v = 2;
    for (const uint32_t v : c.Span()) ASSERT_EQ(v, 1u);
}

}  // namespace
}  // namespace vemto
