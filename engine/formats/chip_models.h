#pragma once
// What each chip plays, channel by channel. A model keeps the chip's registers
// as last written and tells, for each of its channels, whether it sounds, at
// which semitone, with which instrument and how loud. Two passes of a song are
// the same music when their channels sound alike, whatever a driver writes in
// between (vibrato a few steps either side of a note, values written again,
// writes to a silent channel).
//
// Each chip family keeps its register map and model in a file of its own:
//   chip_model_opn.cpp   OPN, OPNA, OPNB, OPN2 (FM, and the SSG part as a PSG)
//   chip_model_opm.cpp   OPM
//   chip_model_opl.cpp   OPL, OPL2, OPL3, Y8950, OPL4 (its FM part), OPLL
//   chip_model_psg.cpp   PSG (AY-3-8910, YM2149), also the SSG part of the OPN family
//   chip_model_dcsg.cpp  DCSG (SN76489), SCC (K051649)
// A chip without a model (Chip::Unknown, and parts such as OPL4's wave tables
// or OPN2's DAC data) is compared write by write, by its bytes.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/formats/chips.h"

namespace vemto {

// One chip's state: its registers as last written, and what the model keeps
// beside them (key-on bits of chips whose key register is a command, latches).
struct ChipRegisters {
    std::array<uint8_t, 4 * 256> regs{};  // port * 256 + register, as the chip starts: 0
    std::array<uint8_t, 32> keys{};       // per channel, for the model's own use
    std::array<uint8_t, 16> latches{};    // for the model's own use
    // Per channel, a digest of its timbre registers, kept by `apply` whenever
    // one of them changes value (rare: at an instrument change), so that
    // `hear`, which runs for every channel a moment touches, only reads it.
    std::array<uint32_t, 64> timbre{};

    uint8_t Reg(uint8_t port, uint8_t reg) const { return regs[size_t(port & 3) * 256 + reg]; }
};

// What a channel plays. Silent channels all sound alike, whatever they hold.
struct ChannelSound {
    bool sounding = false;
    int16_t pitch = 0;        // the nearest semitone, in the chip's own scale; 0 where the channel has none
    uint32_t instrument = 0;  // a digest of the registers that shape the timbre
    uint8_t loudness = 0;     // attenuation in the chip's steps: 0 loudest

    friend bool operator==(const ChannelSound& a, const ChannelSound& b) {
        if (!a.sounding || !b.sounding) return a.sounding == b.sounding;
        return a.pitch == b.pitch && a.instrument == b.instrument && a.loudness == b.loudness;
    }
};

// What one write did.
struct WriteEffect {
    uint64_t touched = 0;   // a bit per channel whose sound the write may have changed
    uint64_t attacked = 0;  // a bit per channel that the write keyed on or restarted (a new note)
    bool asBytes = false;   // a write the model does not follow (sample data …): compared by its bytes
};

// A chip's model: how many channels it follows, what a write does to them,
// what each plays, and each channel's short name ("FM1", "SSG A", "Rhythm").
struct ChipModel {
    int channels = 0;  // at most 64
    WriteEffect (*apply)(ChipRegisters& state, uint8_t port, uint8_t reg, uint8_t data) = nullptr;
    ChannelSound (*hear)(const ChipRegisters& state, int channel) = nullptr;
    std::string_view (*name)(int channel) = nullptr;
};

// The model of `chip`, or nullptr for a chip that is compared by its bytes.
const ChipModel* ModelOf(Chip chip);

// The nearest semitone of a frequency number with its block (octave) and of a
// tone period: 12 × log2 of the frequency, rounded, up to a constant of each
// scale (a channel's pitch is only ever compared with the same channel's);
// table look-ups, cheap enough for every moment. fnumber < 2^fnumberBits <= 2^12, period < 2^16.
int16_t SemitoneOfFrequency(uint32_t fnumber, uint32_t block, uint32_t fnumberBits);
int16_t SemitoneOfPeriod(uint32_t period);

// A digest of a channel's timbre bytes (FNV-1a); 0 for a channel whose bytes
// are all 0, as every channel starts, so that a chip written back to its start
// sounds as one never written. The FM models share it.
class TimbreDigest {
public:
    void Add(uint8_t byte) {
        any_ |= byte;
        hash_ = (hash_ ^ byte) * 16777619u;
    }
    uint32_t Value() const { return any_ != 0 ? hash_ : 0; }

private:
    uint32_t hash_ = 2166136261u;
    uint8_t any_ = 0;
};

namespace chip_models {
// Defined in the family files above.
extern const ChipModel kOpn, kOpna, kOpnb, kOpn2, kOpm, kOpl, kOpl2, kOpl3, kY8950, kOpl4Fm, kOpll, kPsg, kDcsg, kScc;
}  // namespace chip_models

}  // namespace vemto
