/*
 * Groups register writes into moments and tells what each moment changed in the sound. Write
 * updates registers and marks channels; Advance decides from the ticks whether the moment is over,
 * and EndMoment turns the marks into changes against the sounds kept from before. instances_ owns
 * the chips' states, while last_ and touchedInstances_ point into them.
 */
#include "engine/writes/channel_tracker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace vemto {

// The cap keeps the added tick from wrapping the gap to 0. instances_ has a slot for every uint8_t
// id.
ChannelTracker::ChannelTracker(TickClock clock)
    : gapTicks_(std::min(clock.TicksWithin(kMomentGapMs), UINT32_MAX - 1) + 1), spanTicks_(clock.TicksWithin(kMomentSpanMs)), instances_(256) {}

ChannelTracker::~ChannelTracker() = default;

ChannelTracker::Instance& ChannelTracker::InstanceOf(uint8_t instance, Chip chip) {
    std::unique_ptr<Instance>& slot = instances_[instance];
    if (!slot || slot->chip != chip) {
        // A chip met for the first time (or, in a damaged log, another kind under the same id) starts silent.
        if (slot) {
            // Must precede the replacement below, which frees the old state: its sounding channels
            // leave the count, and its pointer leaves the list that EndMoment follows.
            for (const ChannelSound& sound : slot->heard) sounding_ -= int(sound.sounding);
            std::erase_if(touchedInstances_, [&](const Instance* i) { return i == slot.get(); });
        }
        slot = std::make_unique<Instance>();
        slot->id = instance;
        slot->chip = chip;
        slot->model = ModelOf(chip);
    }
    last_ = slot.get();
    return *slot;
}

void ChannelTracker::Advance(uint32_t ticks, bool atEnd) {
    changes_.clear();
    if (!inMoment_) return;
    // With a gap of 3 and a span of 4, writes at ticks 10, 13 and 14 share a moment; one at 15
    // ends it, as 15 - 10 exceeds the span.
    if (!atEnd && ticks - lastTicks_ <= gapTicks_ && ticks - momentTicks_ <= spanTicks_) return;
    EndMoment();
}

void ChannelTracker::EndMoment() {
    inMoment_ = false;
    if (touchedInstances_.empty()) return;
    std::sort(touchedInstances_.begin(), touchedInstances_.end(),
              [](const Instance* a, const Instance* b) { return a->id < b->id; });
    for (Instance* state : touchedInstances_) {
        // Clearing the lowest set bit each round visits channels in ascending order: mask 0b1010
        // gives 1, then 3.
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
            // Needs the old sound, so it comes before the assignment.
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
