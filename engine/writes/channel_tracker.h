#pragma once
// Follows what every chip of a log plays, moment by moment, through the chip
// models (chip_models.h). A moment is a burst of writes (a driver's tick): the
// writes that follow each other within kMomentGapMs, for at most kMomentSpanMs.
// At the end of each moment the tracker tells which channels now sound
// otherwise than at the end of the moment before, or started a new note, in
// chip and channel order, so that the order of the writes within a tick and
// the values a register passes through on the way do not count.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/formats/chip_models.h"
#include "engine/formats/tick_clock.h"

namespace vemto {

inline constexpr uint32_t kMomentGapMs = 2;
inline constexpr uint32_t kMomentSpanMs = 4;

// A channel that sounds otherwise from a moment on.
struct HeardChange {
    uint32_t offset = 0;    // file offset of the moment's first write
    uint32_t ticks = 0;     // ticks before it
    uint8_t instance = 0;   // the chip: its S98 device, or its VGM kind and whether first or second
    Chip chip = Chip::Unknown;
    uint8_t channel = 0;
    ChannelSound sound;     // what the channel plays from this moment on
    bool attack = false;    // a note started (even where it sounds as the one before)
    bool levelOnly = false; // it sounded before and sounds on: only its loudness changed
};

class ChannelTracker {
public:
    explicit ChannelTracker(TickClock clock);
    ~ChannelTracker();
    ChannelTracker(const ChannelTracker&) = delete;
    ChannelTracker& operator=(const ChannelTracker&) = delete;

    // Whether `chip` has a model: its writes go to Write, else they are compared by bytes.
    static bool Follows(Chip chip) { return ModelOf(chip) != nullptr; }

    // Ends the moment under way when a write at `ticks` does not belong to it;
    // its changes are then in Changes() until the next call. Call before each
    // Write and once at the end of the log (with `atEnd`).
    void Advance(uint32_t ticks, bool atEnd = false);
    // A write to a chip that has a model; false when the model does not follow
    // this write (then compare it by its bytes). Inlined: it runs for every write.
    [[gnu::always_inline]] bool Write(uint32_t offset, uint32_t ticks, uint8_t instance, Chip chip, uint8_t port,
                                      uint8_t reg, uint8_t data) {
        Instance& state = last_ != nullptr && last_->id == instance && last_->chip == chip ? *last_
                                                                                          : InstanceOf(instance, chip);
        if (state.model == nullptr) return false;
        const WriteEffect effect = state.model->apply(state.registers, port, reg, data);
        if (effect.asBytes) return false;
        Note(state, effect, offset, ticks);
        return true;
    }

    // The changes of the moment that the last Advance ended.
    std::span<const HeardChange> Changes() const { return changes_; }
    // Whether a moment is under way (a write since the last one ended).
    bool InMoment() const { return inMoment_; }
    // The file offset of the first write of the moment under way.
    uint32_t MomentOffset() const { return momentOffset_; }
    // Whether any followed channel sounds after the last moment ended.
    bool AnySounding() const { return sounding_ > 0; }

private:
    struct Instance {
        uint8_t id = 0;
        Chip chip = Chip::Unknown;
        const ChipModel* model = nullptr;
        ChipRegisters registers;
        std::array<ChannelSound, 64> heard{};  // as told at the end of the last moment
        uint64_t touched = 0;                  // in the moment under way
        uint64_t attacked = 0;
        bool listed = false;                   // in touchedInstances_
    };
    Instance& InstanceOf(uint8_t instance, Chip chip);
    // Keeps what a followed write did for the end of its moment.
    [[gnu::always_inline]] void Note(Instance& state, const WriteEffect& effect, uint32_t offset, uint32_t ticks) {
        if (!inMoment_) {
            inMoment_ = true;
            momentOffset_ = offset;
            momentTicks_ = ticks;
        }
        lastTicks_ = ticks;
        if ((effect.touched | effect.attacked) == 0) return;
        const uint64_t all = state.model->channels >= 64 ? ~uint64_t(0) : (uint64_t(1) << state.model->channels) - 1;
        state.touched |= effect.touched & all;
        state.attacked |= effect.attacked & all;
        if (!state.listed && (state.touched | state.attacked) != 0) {
            state.listed = true;
            touchedInstances_.push_back(&state);
        }
    }
    void EndMoment();

    uint32_t gapTicks_;
    uint32_t spanTicks_;
    std::vector<std::unique_ptr<Instance>> instances_;  // by instance id, made on first write
    Instance* last_ = nullptr;                          // the one the last write went to
    std::vector<Instance*> touchedInstances_;           // in the moment under way
    bool inMoment_ = false;
    uint32_t momentOffset_ = 0;
    uint32_t momentTicks_ = 0;
    uint32_t lastTicks_ = 0;
    int sounding_ = 0;
    std::vector<HeardChange> changes_;
};

}  // namespace vemto
