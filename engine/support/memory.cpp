#include <cstdlib>

#include "engine/support/c_buffer.h"

#ifdef __linux__
#include <sys/mman.h>

#include <array>
#include <mutex>
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define VEMTO_HIDE_KEPT_BLOCK(block, bytes) ASAN_POISON_MEMORY_REGION(block, bytes)
#define VEMTO_SHOW_KEPT_BLOCK(block, bytes) ASAN_UNPOISON_MEMORY_REGION(block, bytes)
#else
#define VEMTO_HIDE_KEPT_BLOCK(block, bytes) ((void)(block), (void)(bytes))
#define VEMTO_SHOW_KEPT_BLOCK(block, bytes) ((void)(block), (void)(bytes))
#endif

namespace vemto {

namespace {

struct Refusal {
    size_t fromBytes = 0;
    int count = 0;
};
Refusal refusal;  // the programs run one job at a time, on one thread

#ifdef __linux__
constexpr size_t kHugePage = size_t(2) << 20;

// From a quarter of a huge page on, a block is rounded up to whole huge pages.
size_t HugeBlockBytes(size_t bytes) {
    if (bytes < kHugePage / 4) return 0;
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    return rounded >= bytes ? rounded : 0;
}

// Blocks of one huge page given back and kept for the next request: a few, so
// that what a job keeps is small beside what it uses. A kept block is out of
// bounds to the address sanitizer until it is taken again, so that a read
// through a table given back is still caught.
class KeptBlocks {
public:
    void* Take() {
        const std::lock_guard lock(mutex_);
        if (count_ == 0) return nullptr;
        void* block = blocks_[--count_];
        VEMTO_SHOW_KEPT_BLOCK(block, kHugePage);
        return block;
    }
    bool Keep(void* block) {
        const std::lock_guard lock(mutex_);
        if (count_ == blocks_.size()) return false;
        VEMTO_HIDE_KEPT_BLOCK(block, kHugePage);
        blocks_[count_++] = block;
        return true;
    }

private:
    std::mutex mutex_;
    std::array<void*, 4> blocks_{};
    size_t count_ = 0;
};
constinit KeptBlocks kept;
#endif

}  // namespace

void RefuseMemoryRequestsForTesting(size_t fromBytes, int count) { refusal = {fromBytes, count}; }

void* TakeMemory(size_t bytes) {
    if (refusal.count > 0 && bytes >= refusal.fromBytes) [[unlikely]] {
        --refusal.count;
        return nullptr;
    }
#ifdef __linux__
    // From a quarter of a huge page on, one huge page costs less than the faults
    // of the small pages it replaces; what it adds stays below 2 MB a block.
    if (const size_t rounded = HugeBlockBytes(bytes)) {
        if (rounded == kHugePage) {
            if (void* block = kept.Take()) return block;
        }
        void* block = std::aligned_alloc(kHugePage, rounded);
        if (block != nullptr) {
            // A hint: without huge pages all still works. Past one huge page,
            // a last one that the request fills less than half of stays in
            // small pages: what is made resident beyond the request stays
            // at most 1 MB a block, and its faults at most 256.
            const size_t tail = bytes % kHugePage;
            const bool wholeLast = rounded == kHugePage || tail == 0 || tail >= kHugePage / 2;
            ::madvise(block, wholeLast ? rounded : rounded - kHugePage, MADV_HUGEPAGE);
            return block;
        }
        // Without alignment: a block that may be kept is still a whole huge
        // page long, as every request it may serve again expects.
        if (rounded == kHugePage) return std::malloc(kHugePage);
    }
#endif
    return std::malloc(bytes);
}

void GiveBackMemory(void* block, size_t bytes) {
    if (block == nullptr) return;
#ifdef __linux__
    if (HugeBlockBytes(bytes) == kHugePage && kept.Keep(block)) return;
#else
    (void)bytes;  // every block goes back to the C allocator
#endif
    std::free(block);
}

}  // namespace vemto
