/*
 * Picks the model for a chip and turns frequency numbers and tone periods into semitones, both
 * through one shared table of rounded logarithms.
 */
#include "engine/formats/chip_models.h"

#include <cmath>
#include <vector>

namespace vemto {

namespace {

// round(12 × log2(n)) for n in [1, 2^16), worked out once.
const std::vector<int16_t>& SemitonesOfNumbers() {
    // Built on the first call and only read afterwards; entry 0 stays 0, since log2(0) is not
    // finite.
    static const std::vector<int16_t> table = [] {
        std::vector<int16_t> t(size_t(1) << 16);
        for (size_t n = 1; n < t.size(); ++n) t[n] = int16_t(std::lround(12.0 * std::log2(double(n))));
        return t;
    }();
    return table;
}

}  // namespace

const ChipModel* ModelOf(Chip chip) {
    using namespace chip_models;
    const ChipModel* model = nullptr;
    switch (chip) {
        case Chip::Opn: model = &kOpn; break;
        case Chip::Opna: model = &kOpna; break;
        case Chip::Opnb: model = &kOpnb; break;
        case Chip::Opn2: model = &kOpn2; break;
        case Chip::Opm: model = &kOpm; break;
        case Chip::Opl: model = &kOpl; break;
        case Chip::Opl2: model = &kOpl2; break;
        case Chip::Opl3: model = &kOpl3; break;
        case Chip::Y8950: model = &kY8950; break;
        case Chip::Opl4: model = &kOpl4Fm; break;
        case Chip::Opll: model = &kOpll; break;
        case Chip::Psg: model = &kPsg; break;
        case Chip::Dcsg: model = &kDcsg; break;
        case Chip::Scc: model = &kScc; break;
        case Chip::Unknown: break;
    }
    // A model with no channels counts as none, so it gives nullptr just as Chip::Unknown does.
    return model != nullptr && model->channels > 0 ? model : nullptr;
}

// For example, fnumber 1024, block 4 and 11 bits give 120 + 12 × (4 - 11) = 36.
int16_t SemitoneOfFrequency(uint32_t fnumber, uint32_t block, uint32_t fnumberBits) {
    if (fnumber == 0 || fnumber >= (uint32_t(1) << 16)) return 0;
    // The frequency is fnumber × 2^block up to a constant: 12 semitones a block.
    return int16_t(SemitonesOfNumbers()[fnumber] + 12 * (int32_t(block) - int32_t(fnumberBits)));
}

// Halving the period raises the result by 12: 256 gives -96, 128 gives -84. Period 0 gives 0, as
// period 1 does.
int16_t SemitoneOfPeriod(uint32_t period) {
    if (period == 0 || period >= (uint32_t(1) << 16)) return 0;
    // The frequency is a constant over the period.
    return int16_t(-SemitonesOfNumbers()[period]);
}

}  // namespace vemto
