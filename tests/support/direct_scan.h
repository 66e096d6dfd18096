#pragma once
// The direct candidate scan: every position j < start - N, a pre-test on the
// first entry, then all N entries. Quadratic; the model that the linear search
// is checked and measured against.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/search/candidate_search.h"

namespace vemto::testing {

template <class OnMatch>
void DirectScan(std::span<const PitchEvent> table, int32_t start, int32_t end, OnMatch&& onMatch) {
    const int32_t n = end - start;
    for (int32_t j = 0; j < start - n; ++j) {
        if (!SameWrite(table[size_t(j)], table[size_t(start)])) continue;
        int32_t i = 0;
        while (i < n && SameWrite(table[size_t(j + i)], table[size_t(start + i)])) ++i;
        if (i == n) onMatch(j);
    }
}

inline std::vector<int32_t> DirectScan(std::span<const PitchEvent> table, int32_t start, int32_t end) {
    std::vector<int32_t> found;
    DirectScan(table, start, end, [&](int32_t j) { found.push_back(j); });
    return found;
}

}  // namespace vemto::testing
