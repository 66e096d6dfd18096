#include "engine/writes/channel_timeline.h"

#include <algorithm>
#include <map>
#include <new>

namespace vemto {
namespace {

uint16_t ChannelKey(const HeardChange& change) { return uint16_t(change.instance << 8 | change.channel); }

// What every channel plays at two points, from the changes told in stream
// order: the last change at or before each point (the moment at the point has
// played). Keeping a change may throw std::bad_alloc.
class SoundsAtTwoPoints final : public HeardListener {
public:
    SoundsAtTwoPoints(uint32_t first, uint32_t second) : first_(first), second_(second) {}

    void Restart() override {
        atFirst_.clear();
        atSecond_.clear();
    }
    void Heard(const HeardChange& change) override { Keep(change.offset, ChannelKey(change), change.sound); }
    void Written(uint8_t, uint8_t, Chip, uint32_t) override {}
    void Ended(uint32_t) override {}

    void Keep(uint32_t offset, uint16_t channel, const ChannelSound& sound) {
        if (offset <= first_) atFirst_[channel] = sound;
        if (offset <= second_) atSecond_[channel] = sound;
    }

    // Whether no channel sounds otherwise at the two points; a channel never
    // heard at a point is silent there.
    bool Alike() const {
        for (const auto& [channel, sound] : atFirst_) {
            if (!(sound == SoundOf(atSecond_, channel))) return false;
        }
        for (const auto& [channel, sound] : atSecond_) {
            if (atFirst_.count(channel) == 0 && !(sound == ChannelSound{})) return false;
        }
        return true;
    }

private:
    static ChannelSound SoundOf(const std::map<uint16_t, ChannelSound>& at, uint16_t channel) {
        const auto found = at.find(channel);
        return found == at.end() ? ChannelSound{} : found->second;
    }

    uint32_t first_;
    uint32_t second_;
    std::map<uint16_t, ChannelSound> atFirst_;
    std::map<uint16_t, ChannelSound> atSecond_;
};

}  // namespace

void ChannelTimeline::Heard(const HeardChange& change) {
    if (!complete_) return;
    try {
        changes_.push_back(Change{change.offset, ChannelKey(change), change.sound});
    } catch (const std::bad_alloc&) {
        complete_ = false;
        changes_.clear();
    }
}

bool ChannelTimeline::SoundsAlike(uint32_t first, uint32_t second) const {
    if (!complete_) return false;
    try {
        SoundsAtTwoPoints at(first, second);
        for (const Change& change : changes_) at.Keep(change.offset, change.channel, change.sound);
        return at.Alike();
    } catch (const std::bad_alloc&) {
        return false;  // not known to sound alike
    }
}

bool SeamHeardAgain::SoundsAlike(uint32_t first, uint32_t second) const {
    try {
        SoundsAtTwoPoints at(first, second);
        Hear(at, std::max(first, second));
        return at.Alike();
    } catch (const std::bad_alloc&) {
        return false;  // not known to sound alike
    }
}

}  // namespace vemto
