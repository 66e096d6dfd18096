#pragma once
// What every followed channel plays at two points of a log, for the seam
// check: a loop that the notes move or find must sound the same at its start
// and its cut. Asked of a table of changes kept beside the decoding
// (ChannelTimeline), or of the log itself, walked again up to the later point
// only when asked (SeamHeardAgain), so that the decoding keeps nothing for a
// check that is seldom made.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/writes/sound_writes.h"

namespace vemto {

// What the seam check asks of a log's sound.
class SeamSound {
public:
    virtual ~SeamSound() = default;
    // Whether every channel sounds the same once the moments that begin at
    // file offsets `first` and `second` have been played (silent channels
    // alike whatever their instrument): a note the loop's first moment strikes
    // replaces the one that sounded before it, and a note held across the seam
    // must be the same at both. False when the changes could not all be kept.
    virtual bool SoundsAlike(uint32_t first, uint32_t second) const = 0;
};

// Every change a walk hears, kept, so that any two points can be asked.
class ChannelTimeline final : public HeardListener, public SeamSound {
public:
    void Restart() override { changes_.clear(); }
    void Heard(const HeardChange& change) override;
    void Written(uint8_t, uint8_t, Chip, uint32_t) override {}
    void Ended(uint32_t) override {}

    bool SoundsAlike(uint32_t first, uint32_t second) const override;

private:
    struct Change {
        uint32_t offset;
        uint16_t channel;  // instance and channel
        ChannelSound sound;
    };
    std::vector<Change> changes_;
    bool complete_ = true;
};

// The seam check by a second walk of the log, up to the later of the two
// points, made each time it is asked: `Hear(listener, last)` walks the log as
// its decoding did (HearSoundWrites, HearVgmSoundWrites).
class SeamHeardAgain : public SeamSound {
public:
    bool SoundsAlike(uint32_t first, uint32_t second) const final;

protected:
    virtual void Hear(HeardListener& listener, uint32_t last) const = 0;
};

// SeamHeardAgain with the walk a callable: hear(HeardListener&, uint32_t last).
template <class HearLog>
class SeamHeardBy final : public SeamHeardAgain {
public:
    explicit SeamHeardBy(HearLog hear) : hear_(std::move(hear)) {}

protected:
    void Hear(HeardListener& listener, uint32_t last) const override { hear_(listener, last); }

private:
    HearLog hear_;
};

}  // namespace vemto
