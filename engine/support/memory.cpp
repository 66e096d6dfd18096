#include <cstdlib>

#include "engine/support/c_buffer.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vemto {

namespace {

struct Refusal {
    size_t fromBytes = 0;
    int count = 0;
};
Refusal refusal;  // the programs run one job at a time, on one thread

}  // namespace

void RefuseMemoryRequestsForTesting(size_t fromBytes, int count) { refusal = {fromBytes, count}; }

void* TakeMemory(size_t bytes) {
    if (refusal.count > 0 && bytes >= refusal.fromBytes) [[unlikely]] {
        --refusal.count;
        return nullptr;
    }
#ifdef __linux__
    constexpr size_t kHugePage = size_t(2) << 20;
    // From a quarter of a huge page on, one huge page costs less than the faults
    // of the small pages it replaces; what it adds stays below 2 MB a block.
    if (bytes >= kHugePage / 4) {
        const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (rounded >= bytes) {
            void* block = std::aligned_alloc(kHugePage, rounded);
            if (block != nullptr) {
                ::madvise(block, rounded, MADV_HUGEPAGE);  // a hint: without huge pages all still works
                return block;
            }
        }
    }
#endif
    return std::malloc(bytes);
}

}  // namespace vemto
