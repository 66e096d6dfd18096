#include "engine/formats/chip_models.h"

namespace vemto::chip_models {

// Not modelled yet: compared by bytes.
const ChipModel kOpl{};
const ChipModel kOpl2{};
const ChipModel kOpl3{};
const ChipModel kY8950{};
const ChipModel kOpl4Fm{};
const ChipModel kOpll{};

}  // namespace vemto::chip_models
