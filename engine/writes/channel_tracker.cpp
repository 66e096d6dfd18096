#include "engine/writes/channel_tracker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace vemto {

struct ChannelTracker::Instance {
    uint8_t id = 0;
    Chip chip = Chip::Unknown;
    const ChipModel* model = nullptr;
    ChipRegisters registers;
    std::array<ChannelSound, 64> heard{};  // as told at the end of the last moment
    uint64_t touched = 0;                  // in the moment under way
    uint64_t attacked = 0;
    bool listed = false;                   // in touchedInstances_
};

ChannelTracker::ChannelTracker(TickClock clock)
    : gapTicks_(std::min(clock.TicksWithin(kMomentGapMs), UINT32_MAX - 1) + 1), spanTicks_(clock.TicksWithin(kMomentSpanMs)), instances_(256) {}

ChannelTracker::~ChannelTracker() = default;

ChannelTracker::Instance& ChannelTracker::InstanceOf(uint8_t instance, Chip chip) {
    if (last_ != nullptr && last_->id == instance && last_->chip == chip) [[likely]] return *last_;
    std::unique_ptr<Instance>& slot = instances_[instance];
    if (!slot || slot->chip != chip) {
        // A chip met for the first time (or, in a damaged log, another kind under the same id) starts silent.
        if (slot) {
            for (const ChannelSound& sound : slot->heard) sounding_ -= int(sound.sounding);
        }
        slot = std::make_unique<Instance>();
        slot->id = instance;
        slot->chip = chip;
        slot->model = ModelOf(chip);
        std::erase_if(touchedInstances_, [&](const Instance* i) { return i->id == instance; });
    }
    last_ = slot.get();
    return *slot;
}

void ChannelTracker::Advance(uint32_t ticks, bool atEnd) {
    changes_.clear();
    if (!inMoment_) return;
    if (!atEnd && ticks - lastTicks_ <= gapTicks_ && ticks - momentTicks_ <= spanTicks_) return;
    EndMoment();
}

bool ChannelTracker::Write(uint32_t offset, uint32_t ticks, uint8_t instance, Chip chip, uint8_t port, uint8_t reg,
                           uint8_t data) {
    Instance& state = InstanceOf(instance, chip);
    if (state.model == nullptr) return false;
    const WriteEffect effect = state.model->apply(state.registers, port, reg, data);
    if (effect.asBytes) return false;
    if (!inMoment_) {
        inMoment_ = true;
        momentOffset_ = offset;
        momentTicks_ = ticks;
    }
    lastTicks_ = ticks;
    const uint64_t all = state.model->channels >= 64 ? ~uint64_t(0) : (uint64_t(1) << state.model->channels) - 1;
    state.touched |= effect.touched & all;
    state.attacked |= effect.attacked & all;
    if (!state.listed && (state.touched | state.attacked) != 0) {
        state.listed = true;
        touchedInstances_.push_back(&state);
    }
    return true;
}

void ChannelTracker::EndMoment() {
    inMoment_ = false;
    std::sort(touchedInstances_.begin(), touchedInstances_.end(),
              [](const Instance* a, const Instance* b) { return a->id < b->id; });
    for (Instance* state : touchedInstances_) {
        for (uint64_t channels = state->touched | state->attacked; channels != 0; channels &= channels - 1) {
            const int channel = std::countr_zero(channels);
            const bool attack = (state->attacked >> channel & 1) != 0;
            const ChannelSound sound = state->model->hear(state->registers, channel);
            ChannelSound& before = state->heard[size_t(channel)];
            if (!attack && sound == before) continue;
            const bool levelOnly = !attack && before.sounding && sound.sounding && sound.pitch == before.pitch &&
                                   sound.instrument == before.instrument;
            changes_.push_back(HeardChange{momentOffset_, momentTicks_, state->id, state->chip, uint8_t(channel), sound,
                                           attack, levelOnly});
            sounding_ += int(sound.sounding) - int(before.sounding);
            before = sound;
        }
        state->touched = 0;
        state->attacked = 0;
        state->listed = false;
    }
    touchedInstances_.clear();
}

}  // namespace vemto
