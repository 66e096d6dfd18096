#include "engine/writes/channel_timeline.h"

#include <map>
#include <new>

namespace vemto {

void ChannelTimeline::Heard(const HeardChange& change) {
    if (!complete_) return;
    try {
        changes_.push_back(Change{change.offset, uint16_t(change.instance << 8 | change.channel), change.sound});
    } catch (const std::bad_alloc&) {
        complete_ = false;
        changes_.clear();
    }
}

std::vector<uint16_t> ChannelTimeline::ChannelsOtherwise(uint32_t first, uint32_t second) const {
    std::map<uint16_t, ChannelSound> atFirst;
    std::map<uint16_t, ChannelSound> atSecond;
    for (const Change& change : changes_) {
        if (change.offset <= first) atFirst[change.channel] = change.sound;
        if (change.offset <= second) atSecond[change.channel] = change.sound;
    }
    const auto soundOf = [](const std::map<uint16_t, ChannelSound>& at, uint16_t channel) {
        const auto found = at.find(channel);
        return found == at.end() ? ChannelSound{} : found->second;
    };
    std::vector<uint16_t> otherwise;
    for (const auto& [channel, sound] : atFirst) {
        if (!(sound == soundOf(atSecond, channel))) otherwise.push_back(channel);
    }
    for (const auto& [channel, sound] : atSecond) {
        if (atFirst.count(channel) == 0 && !(sound == ChannelSound{})) otherwise.push_back(channel);
    }
    return otherwise;
}

bool ChannelTimeline::SoundsAlike(uint32_t first, uint32_t second) const {
    if (!complete_) return false;
    try {
        return ChannelsOtherwise(first, second).empty();
    } catch (const std::bad_alloc&) {
        return false;  // not known to sound alike
    }
}

void BothListeners::Restart() {
    if (a_ != nullptr) a_->Restart();
    if (b_ != nullptr) b_->Restart();
}
void BothListeners::Heard(const HeardChange& change) {
    if (a_ != nullptr) a_->Heard(change);
    if (b_ != nullptr) b_->Heard(change);
}
void BothListeners::Written(uint8_t source, uint8_t instance, Chip chip, uint32_t ticks) {
    if (a_ != nullptr) a_->Written(source, instance, chip, ticks);
    if (b_ != nullptr) b_->Written(source, instance, chip, ticks);
}
void BothListeners::Ended(uint32_t ticks) {
    if (a_ != nullptr) a_->Ended(ticks);
    if (b_ != nullptr) b_->Ended(ticks);
}

}  // namespace vemto
