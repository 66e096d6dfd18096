#include <algorithm>
#include <array>

#include "engine/formats/chip_models.h"

// OPM (YM2151) register map, one port, eight channels:
//   0x01       test; bit 1 holds the LFO in reset: no timbre
//   0x08       key on: bits 0-2 channel, bits 3-6 slots M1, C1, M2, C2
//   0x0F       noise: bit 7 on (in place of channel 8's C2), bits 0-4 frequency
//   0x10-0x14  timers (the loop search leaves them out); 0x14 bit 7 CSM
//   0x18, 0x19, 0x1B  LFO rate, depths, waveform: no timbre
//   0x20-0x27  pan (bits 6-7), feedback (bits 3-5), algorithm (bits 0-2)
//   0x28-0x2F  key code: octave (bits 4-6) and note (bits 0-3: 0-2, 4-6, 8-10,
//              12-14 are C#, D … C; 3, 7, 11, 15 sound as the next)
//   0x30-0x37  key fraction: vibrato within the semitone, not followed
//   0x38-0x3F  PMS, AMS: LFO sensitivity, no timbre
//   0x40-0xFF  operators, 0x20 each, at +0 M1, +8 M2, +0x10 C1, +0x18 C2:
//              0x40 DT1/MUL, 0x60 TL, 0x80 KS/AR, 0xA0 AM/D1R, 0xC0 DT2/D2R, 0xE0 D1L/RR
// A channel sounds while a carrier slot is keyed and not at full attenuation;
// carriers by algorithm: 0-3 C2; 4 C1, C2; 5-6 C1, M2, C2; 7 all. Its loudness
// is the loudest keyed carrier's total level; the modulators' total levels are
// part of its timbre.

namespace vemto::chip_models {

namespace {

constexpr uint8_t kKeyOn = 0x08;
constexpr uint8_t kNoise = 0x0F;
constexpr uint8_t kTimerControl = 0x14;
constexpr uint8_t kPanFeedbackAlgorithm = 0x20;
constexpr uint8_t kKeyCode = 0x28;
constexpr uint8_t kKeyFraction = 0x30;
constexpr uint8_t kDetuneMultiple = 0x40;
constexpr uint8_t kTotalLevel = 0x60;

constexpr int kChannels = 8;
constexpr int kNoiseChannel = 7;
constexpr uint8_t kChannelBits = 0x07;
constexpr uint8_t kCsm = 0x80;          // in kTimerControl
constexpr uint8_t kNoiseOn = 0x80;      // in kNoise
constexpr uint8_t kNoiseBits = 0x9F;
constexpr uint8_t kAlgorithmBits = 0x07;
constexpr uint8_t kTotalLevelBits = 0x7F;
constexpr uint8_t kFullAttenuation = 0x7F;

constexpr size_t kCsmLatch = 0;  // in ChipRegisters::latches

// The bits of each operator register (0x40, 0x60 … 0xE0) that shape the
// sound: DT1/MUL; TL; KS/AR; D1R without the LFO's AM switch; DT2/D2R; D1L/RR.
constexpr std::array<uint8_t, 6> kOperatorBits = {0x7F, 0x7F, 0xDF, 0x1F, 0xDF, 0xFF};
// Slots M1, C1, M2, C2 (bits 0-3 of a slot mask, as keyed) at these operator
// offsets; and back, by offset / 8.
constexpr std::array<uint8_t, 4> kSlotOffset = {0x00, 0x10, 0x08, 0x18};
constexpr std::array<uint8_t, 4> kSlotOfOffset = {0, 2, 1, 3};
// The carrier slots of each algorithm.
constexpr std::array<uint8_t, 8> kCarriers = {0x8, 0x8, 0x8, 0x8, 0xA, 0xE, 0xE, 0xF};

constexpr WriteEffect kNotFollowed{0, 0, true};

uint64_t Bit(int channel) { return uint64_t(1) << channel; }

uint32_t Timbre(const ChipRegisters& state, int channel) {
    const uint8_t connection = state.Reg(0, uint8_t(kPanFeedbackAlgorithm + channel));
    const uint8_t carriers = kCarriers[connection & kAlgorithmBits];
    TimbreDigest digest;
    for (size_t slot = 0; slot < kSlotOffset.size(); ++slot) {
        const uint8_t offset = uint8_t(kSlotOffset[slot] + channel);
        for (size_t index = 0; index < kOperatorBits.size(); ++index) {
            const uint8_t base = uint8_t(kDetuneMultiple + 0x20 * index);
            // A carrier's total level is its loudness, not its timbre.
            if (base == kTotalLevel && (carriers >> slot & 1) != 0) continue;
            digest.Add(state.Reg(0, uint8_t(base + offset)) & kOperatorBits[index]);
        }
    }
    digest.Add(connection);
    digest.Add(channel == kNoiseChannel && (state.Reg(0, kNoise) & kNoiseOn) != 0 ? state.Reg(0, kNoise) & kNoiseBits
                                                                                 : 0);
    return digest.Value();
}

WriteEffect Retimbred(ChipRegisters& state, int channel) {
    state.timbre[size_t(channel)] = Timbre(state, channel);
    return {Bit(channel), 0, false};
}

WriteEffect ApplyKeyOn(ChipRegisters& state, uint8_t data) {
    const int channel = data & kChannelBits;
    const uint8_t slots = (data >> 3) & 0x0F;
    uint8_t& keyed = state.keys[size_t(channel)];
    if (keyed == slots) return {};
    const bool attack = keyed == 0;
    keyed = slots;
    return {Bit(channel), attack ? Bit(channel) : 0, false};
}

// 0x14: only the CSM switch (timer A keying every channel) is music; a change
// of it is compared by its bytes, the timer reloads around it are not.
WriteEffect ApplyTimerControl(ChipRegisters& state, uint8_t data) {
    uint8_t& csm = state.latches[kCsmLatch];
    if ((data & kCsm) == csm) return {};
    csm = data & kCsm;
    return kNotFollowed;
}

WriteEffect ApplyOpm(ChipRegisters& state, uint8_t port, uint8_t reg, uint8_t data) {
    if (port != 0) return kNotFollowed;  // the chip has one port
    if (reg == kKeyOn) return ApplyKeyOn(state, data);
    if (reg == kTimerControl) return ApplyTimerControl(state, data);
    uint8_t& stored = state.regs[reg];
    const uint8_t changed = stored ^ data;
    stored = data;
    if (changed == 0) return {};
    if (reg == kNoise) return (changed & kNoiseBits) != 0 ? Retimbred(state, kNoiseChannel) : WriteEffect{};
    if (reg < kPanFeedbackAlgorithm) return {};  // test, timers, LFO
    const int channel = reg & kChannelBits;
    if (reg < kKeyCode) return Retimbred(state, channel);
    if (reg < kKeyFraction) return {Bit(channel), 0, false};
    if (reg < kDetuneMultiple) return {};  // key fraction, LFO sensitivity
    const size_t index = size_t(reg - kDetuneMultiple) >> 5;
    if ((changed & kOperatorBits[index]) == 0) return {};
    if (index == size_t(kTotalLevel - kDetuneMultiple) >> 5) {
        const uint8_t algorithm = state.Reg(0, uint8_t(kPanFeedbackAlgorithm + channel)) & kAlgorithmBits;
        const uint8_t slot = kSlotOfOffset[(reg >> 3) & 3];
        if ((kCarriers[algorithm] >> slot & 1) != 0) return {Bit(channel), 0, false};  // loudness only
    }
    return Retimbred(state, channel);
}

ChannelSound HearOpm(const ChipRegisters& state, int channel) {
    if (channel < 0 || channel >= kChannels) return {};
    const uint8_t algorithm = state.Reg(0, uint8_t(kPanFeedbackAlgorithm + channel)) & kAlgorithmBits;
    const uint8_t sounding = state.keys[size_t(channel)] & kCarriers[algorithm];
    if (sounding == 0) return {};
    uint8_t loudest = kFullAttenuation;
    for (size_t slot = 0; slot < kSlotOffset.size(); ++slot) {
        if ((sounding >> slot & 1) == 0) continue;
        const uint8_t level = state.Reg(0, uint8_t(kTotalLevel + kSlotOffset[slot] + channel)) & kTotalLevelBits;
        loudest = std::min(loudest, level);
    }
    if (loudest >= kFullAttenuation) return {};
    const uint8_t code = state.Reg(0, uint8_t(kKeyCode + channel));
    const int octave = (code >> 4) & 7;
    const int note = code & 0x0F;
    // Twelve notes in sixteen codes: every fourth code sounds as the next.
    const int16_t pitch = int16_t(12 * octave + note - (note >> 2));
    return {true, pitch, state.timbre[size_t(channel)], loudest};
}

std::string_view NameOpm(int channel) {
    static constexpr std::array<std::string_view, kChannels> kNames = {"FM1", "FM2", "FM3", "FM4",
                                                                       "FM5", "FM6", "FM7", "FM8"};
    return channel >= 0 && channel < kChannels ? kNames[size_t(channel)] : std::string_view();
}

}  // namespace

const ChipModel kOpm{kChannels, ApplyOpm, HearOpm, NameOpm};

}  // namespace vemto::chip_models
