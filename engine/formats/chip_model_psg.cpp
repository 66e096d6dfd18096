#include "engine/formats/chip_models.h"

namespace vemto::chip_models {

// Not modelled yet: compared by bytes.
const ChipModel kPsg{};

}  // namespace vemto::chip_models
