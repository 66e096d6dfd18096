#pragma once
// What every followed channel plays over a whole log, kept as the decoding
// tells it, so that the sound at any point can be asked afterwards: a loop
// that the notes move or find must sound the same at its start and its cut.

#include <cstdint>
#include <vector>

#include "engine/writes/sound_writes.h"

namespace vemto {

class ChannelTimeline final : public HeardListener {
public:
    void Restart() override { changes_.clear(); }
    void Heard(const HeardChange& change) override;
    void Written(uint8_t, uint8_t, Chip, uint32_t) override {}
    void Ended(uint32_t) override {}

    // Whether every channel sounds the same once the moments that begin at
    // file offsets `first` and `second` have been played (silent channels
    // alike whatever their instrument): a note the loop's first moment strikes
    // replaces the one that sounded before it, and a note held across the seam
    // must be the same at both. False when the changes could not all be kept.
    bool SoundsAlike(uint32_t first, uint32_t second) const;

private:
    // The channels that sound otherwise at the two points (see SoundsAlike).
    std::vector<uint16_t> ChannelsOtherwise(uint32_t first, uint32_t second) const;

    struct Change {
        uint32_t offset;
        uint16_t channel;  // instance and channel
        ChannelSound sound;
    };
    std::vector<Change> changes_;
    bool complete_ = true;
};

// Tells two listeners what one walk hears; either may be null.
class BothListeners final : public HeardListener {
public:
    BothListeners(HeardListener* a, HeardListener* b) : a_(a), b_(b) {}
    void Restart() override;
    void Heard(const HeardChange& change) override;
    void Written(uint8_t source, uint8_t instance, Chip chip, uint32_t ticks) override;
    void Ended(uint32_t ticks) override;

private:
    HeardListener* a_;
    HeardListener* b_;
};

}  // namespace vemto
