#include "engine/formats/chip_models.h"

namespace vemto::chip_models {

// Not modelled yet: compared by bytes.
const ChipModel kOpn{};
const ChipModel kOpna{};
const ChipModel kOpnb{};
const ChipModel kOpn2{};

}  // namespace vemto::chip_models
