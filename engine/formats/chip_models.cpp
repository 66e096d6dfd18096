#include "engine/formats/chip_models.h"

#include <cmath>

namespace vemto {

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
    return model != nullptr && model->channels > 0 ? model : nullptr;
}

int16_t SemitoneOfFrequency(uint32_t fnumber, uint32_t block, uint32_t fnumberBits) {
    if (fnumber == 0) return 0;
    // The frequency is fnumber × 2^block up to a constant: 12 semitones a block.
    const double semitones = 12.0 * std::log2(double(fnumber)) + 12.0 * double(block) - 12.0 * double(fnumberBits);
    return int16_t(std::lround(semitones));
}

int16_t SemitoneOfPeriod(uint32_t period) {
    if (period == 0) return 0;
    // The frequency is a constant over the period.
    return int16_t(std::lround(-12.0 * std::log2(double(period))));
}

}  // namespace vemto
