#include <algorithm>
#include <array>

#include "engine/formats/chip_model_psg.h"
#include "engine/formats/chip_models.h"

// OPN family register map (YM2203 OPN, YM2608 OPNA, YM2610 OPNB, YM2612 OPN2).
// A register channel is port × 3 + (register & 3); & 3 == 3 names none.
//
// Port 0:
//   0x00-0x0F  SSG: the PSG's registers (chip_model_psg.h); not on the OPN2
//   0x10       OPNA rhythm: bit 7 dump, else bits 0-5 key BD, SD, TOP, HH, TOM, RIM
//   0x11       OPNA rhythm total level; 0x18-0x1D per instrument level and pan
//   0x10       OPNB ADPCM-B control: bit 7 start
//   0x12-0x15  OPNB ADPCM-B start and stop address; 0x19-0x1A delta-N (its pitch)
//   0x1B       OPNB ADPCM-B level
//   0x22       LFO (OPNA, OPNB, OPN2): no timbre
//   0x24-0x27  timers (the loop search leaves them out); 0x27 bits 6-7 channel 3 mode
//   0x28       key on: bits 0-1 channel, bit 2 FM4-6, bits 4-7 slots 1-4
//   0x2A       OPN2 DAC data; 0x2B bit 7 DAC in place of FM6
//   0x2D-0x2F  clock divider (OPN, OPNA, OPNB)
//   0xA8-0xAE  channel 3 mode: frequencies of slots 1-3
// Port 0 for FM1-3, port 1 for FM4-6 (OPNA, OPNB, OPN2):
//   0x30-0x9F  operators at +0 slot 1, +4 slot 3, +8 slot 2, +C slot 4:
//              0x30 DT/MUL, 0x40 TL, 0x50 KS/AR, 0x60 AM/DR, 0x70 SR, 0x80 SL/RR, 0x90 SSG-EG
//   0xA0-0xA2  frequency number, low 8 bits; commits the latch of 0xA4-0xA6
//   0xA4-0xA6  block (bits 3-5), frequency number bits 8-10: one latch for all channels
//   0xB0-0xB2  feedback, algorithm
//   0xB4-0xB6  pan (bits 6-7), AMS and PMS (LFO: no timbre); not on the OPN
// Port 1:
//   0x00       OPNA ADPCM control: bit 7 start, bit 6 record
//   0x02-0x05  OPNA ADPCM start and stop address; 0x08 data; 0x09-0x0A delta-N;
//              0x0B level; 0x0E DAC data
//   0x00       OPNB ADPCM-A: bit 7 dump, else bits 0-5 key channels 1-6
//   0x01, 0x08-0x0D  OPNB ADPCM-A levels and pan
//   0x10-0x2D  OPNB ADPCM-A start and end addresses
// The YM2610 has FM channels 2, 3, 5, 6 of the others' six (register channels
// 1, 2, 4, 5): its FM1-FM4.
//
// An FM channel sounds while a carrier slot is keyed and not at full
// attenuation; carriers by algorithm: 0-3 slot 4; 4 slots 2, 4; 5-6 slots
// 2, 3, 4; 7 all. Its loudness is the loudest keyed carrier's total level,
// and the modulators' total levels are part of its timbre. Rhythm and ADPCM
// sounds are one-shots: each start is a new note, none is heard as held.
// Sample data, sample addresses and pitches, the clock divider and channel 3's
// slot frequencies are not followed: compared by their bytes.

namespace vemto::chip_models {

namespace {

constexpr uint8_t kTimerControl = 0x27;
constexpr uint8_t kKeyOn = 0x28;
constexpr uint8_t kDacData = 0x2A;
constexpr uint8_t kDacEnable = 0x2B;
constexpr uint8_t kPrescalerFirst = 0x2D;
constexpr uint8_t kPrescalerLast = 0x2F;
constexpr uint8_t kFmChannelRegisters = 0x20;  // port-0 common registers, then per channel
constexpr uint8_t kDetuneMultiple = 0x30;
constexpr uint8_t kTotalLevel = 0x40;
constexpr uint8_t kFrequencyLow = 0xA0;
constexpr uint8_t kFrequencyHigh = 0xA4;
constexpr uint8_t kChannel3FrequencyFirst = 0xA8;
constexpr uint8_t kChannel3FrequencyLast = 0xAF;
constexpr uint8_t kAlgorithmFeedback = 0xB0;
constexpr uint8_t kPanLfo = 0xB4;
constexpr uint8_t kLastChannelRegister = 0xB7;

constexpr uint8_t kChannel3Mode = 0xC0;  // in kTimerControl
constexpr uint8_t kDacOn = 0x80;         // in kDacEnable
constexpr uint8_t kTotalLevelBits = 0x7F;
constexpr uint8_t kFullAttenuation = 0x7F;
constexpr uint8_t kAlgorithmBits = 0x07;
constexpr uint8_t kAlgorithmFeedbackBits = 0x3F;
constexpr uint8_t kPanBits = 0xC0;
constexpr uint8_t kBlockFrequencyBits = 0x3F;
constexpr uint32_t kFrequencyNumberBits = 11;

constexpr size_t kFrequencyLatch = 0;  // in ChipRegisters::latches

// The bits of each operator register (0x30, 0x40 … 0x90) that shape the
// sound: DT/MUL; TL; KS/AR; DR without the LFO's AM switch; SR; SL/RR; SSG-EG.
constexpr std::array<uint8_t, 7> kOperatorBits = {0x7F, 0x7F, 0xDF, 0x1F, 0x1F, 0xFF, 0x0F};
// Slots 1-4 (bits 0-3 of a slot mask) at these operator offsets; and back.
constexpr std::array<uint8_t, 4> kSlotOffset = {0x0, 0x8, 0x4, 0xC};
constexpr std::array<uint8_t, 4> kSlotOfOffset = {0, 2, 1, 3};
// The carrier slots of each algorithm.
constexpr std::array<uint8_t, 8> kCarriers = {0x8, 0x8, 0x8, 0x8, 0xA, 0xE, 0xE, 0xF};

// OPNA rhythm, port 0.
constexpr uint8_t kRhythmKey = 0x10;
constexpr uint8_t kDump = 0x80;
constexpr uint8_t kSixKeys = 0x3F;
// OPNA ADPCM, port 1.
constexpr uint8_t kAdpcmControl = 0x00;
constexpr uint8_t kAdpcmStart = 0x80;
constexpr uint8_t kAdpcmRecord = 0x40;
constexpr uint8_t kAdpcmAddressFirst = 0x02;
constexpr uint8_t kAdpcmAddressLast = 0x05;
constexpr uint8_t kAdpcmData = 0x08;
constexpr uint8_t kAdpcmDeltaNFirst = 0x09;
constexpr uint8_t kAdpcmDeltaNLast = 0x0A;
constexpr uint8_t kAdpcmDacData = 0x0E;
// OPNB ADPCM-B, port 0.
constexpr uint8_t kAdpcmBControl = 0x10;
constexpr uint8_t kAdpcmBAddressFirst = 0x12;
constexpr uint8_t kAdpcmBAddressLast = 0x15;
constexpr uint8_t kAdpcmBDeltaNFirst = 0x19;
constexpr uint8_t kAdpcmBDeltaNLast = 0x1A;
// OPNB ADPCM-A, port 1.
constexpr uint8_t kAdpcmAKey = 0x00;
constexpr uint8_t kAdpcmAAddressFirst = 0x10;
constexpr uint8_t kAdpcmAAddressLast = 0x2D;
constexpr uint8_t kAdpcmAAddressGap = 0x06;  // & 7 of 0x16-0x17, 0x1E-0x1F …: no register

constexpr WriteEffect kNotFollowed{0, 0, true};

// Where a chip of the family keeps its channels. The family's functions below
// take a layout as a template argument, so that each chip's model compiles to
// code of its own with the layout's choices folded in.
struct OpnLayout {
    int fmChannels = 0;
    std::array<int8_t, 6> fmChannelOf{};       // of each register channel; -1: the chip has none there
    std::array<uint8_t, 6> fmRegisterOf{};     // register channel of each FM channel
    bool secondPort = false;                   // FM4-6 on port 1, picked by bit 2 of a key-on write
    int ssgFirst = -1;                         // channel of SSG A; -1: no SSG
    bool pan = false;                          // 0xB4-0xB6 pan the channels
    bool prescaler = false;                    // 0x2D-0x2F divide the clock
    bool dac = false;                          // 0x2A-0x2B: the DAC in place of FM6
};

constexpr OpnLayout kOpnLayout{3, {0, 1, 2, -1, -1, -1}, {0, 1, 2, 0, 0, 0}, false, 3, false, true, false};
constexpr OpnLayout kOpnaLayout{6, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, true, 6, true, true, false};
constexpr OpnLayout kOpnbLayout{4, {-1, 0, 1, -1, 2, 3}, {1, 2, 4, 5, 0, 0}, true, 4, true, true, false};
constexpr OpnLayout kOpn2Layout{6, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}, true, -1, true, false, true};

constexpr int kOpnaRhythmFirst = 9;   // BD, SD, TOP, HH, TOM, RIM
constexpr int kOpnaAdpcm = 15;
constexpr int kOpnaChannels = 16;
constexpr int kOpnbAdpcmAFirst = 7;   // ADPCM-A 1-6
constexpr int kOpnbAdpcmB = 13;
constexpr int kOpnbChannels = 14;

uint64_t Bit(int channel) { return uint64_t(1) << channel; }

// A register of port 0 or 1 (the callers have checked the port).
uint8_t& Stored(ChipRegisters& state, uint8_t port, uint8_t reg) { return state.regs[size_t(port & 1) * 256 + reg]; }

template <const OpnLayout& layout>
bool DacHolds(const ChipRegisters& state, int registerChannel) {
    return layout.dac && registerChannel == 5 && (state.Reg(0, kDacEnable) & kDacOn) != 0;
}

template <const OpnLayout& layout>
uint32_t FmTimbre(const ChipRegisters& state, int registerChannel) {
    const uint8_t port = uint8_t(registerChannel / 3);
    const uint8_t channel = uint8_t(registerChannel % 3);
    const uint8_t algorithm = state.Reg(port, uint8_t(kAlgorithmFeedback + channel));
    const uint8_t carriers = kCarriers[algorithm & kAlgorithmBits];
    TimbreDigest digest;
    for (size_t slot = 0; slot < kSlotOffset.size(); ++slot) {
        const uint8_t offset = uint8_t(kSlotOffset[slot] + channel);
        for (size_t index = 0; index < kOperatorBits.size(); ++index) {
            const uint8_t base = uint8_t(kDetuneMultiple + 0x10 * index);
            // A carrier's total level is its loudness, not its timbre.
            if (base == kTotalLevel && (carriers >> slot & 1) != 0) continue;
            digest.Add(state.Reg(port, uint8_t(base + offset)) & kOperatorBits[index]);
        }
    }
    digest.Add(algorithm & kAlgorithmFeedbackBits);
    digest.Add(layout.pan ? state.Reg(port, uint8_t(kPanLfo + channel)) & kPanBits : 0);
    digest.Add(registerChannel == 2 ? state.Reg(0, kTimerControl) & kChannel3Mode : 0);
    return digest.Value();
}

template <const OpnLayout& layout>
WriteEffect Retimbred(ChipRegisters& state, int registerChannel, int channel) {
    state.timbre[size_t(channel)] = FmTimbre<layout>(state, registerChannel);
    return {Bit(channel), 0, false};
}

// 0x28: which slots of a channel are keyed.
template <const OpnLayout& layout>
WriteEffect ApplyKeyOn(ChipRegisters& state, uint8_t data) {
    Stored(state, 0, kKeyOn) = data;
    const int within = data & 3;
    if (within == 3) return {};
    const int registerChannel = within + ((data & 4) != 0 && layout.secondPort ? 3 : 0);
    const int channel = layout.fmChannelOf[size_t(registerChannel)];
    if (channel < 0) return kNotFollowed;
    const uint8_t slots = data >> 4;
    uint8_t& keyed = state.keys[size_t(registerChannel)];
    if (keyed == slots) return {};
    const bool attack = keyed == 0 && !DacHolds<layout>(state, registerChannel);
    keyed = slots;
    return {Bit(channel), attack ? Bit(channel) : 0, false};
}

// Port 0, 0x20-0x2F.
template <const OpnLayout& layout>
WriteEffect ApplyCommon(ChipRegisters& state, uint8_t reg, uint8_t data) {
    if (reg == kKeyOn) return ApplyKeyOn<layout>(state, data);
    if (reg >= kPrescalerFirst && reg <= kPrescalerLast && layout.prescaler) return kNotFollowed;
    if (reg == kDacData && layout.dac) return kNotFollowed;
    uint8_t& stored = Stored(state, 0, reg);
    const uint8_t changed = stored ^ data;
    stored = data;
    if (reg == kTimerControl && (changed & kChannel3Mode) != 0) {
        return Retimbred<layout>(state, 2, layout.fmChannelOf[2]);
    }
    if (reg == kDacEnable && layout.dac && (changed & kDacOn) != 0) return {Bit(layout.fmChannelOf[5]), 0, false};
    return {};  // LFO, timers, test and interrupt registers: no channel's sound
}

// 0xA0-0xA6: a low byte commits itself and the latched high byte.
WriteEffect ApplyFrequency(ChipRegisters& state, uint8_t port, uint8_t reg, uint8_t data, int channel) {
    if ((reg & 4) != 0) {
        state.latches[kFrequencyLatch] = data;
        return {};
    }
    const uint8_t high = state.latches[kFrequencyLatch] & kBlockFrequencyBits;
    uint8_t& storedLow = Stored(state, port, reg);
    uint8_t& storedHigh = Stored(state, port, uint8_t(reg + 4));
    if (storedLow == data && storedHigh == high) return {};
    storedLow = data;
    storedHigh = high;
    return {Bit(channel), 0, false};
}

// A channel keyed off sounds the same whatever its frequency or timbre: the
// write is kept, but the channel need not be heard again (the timbre digest
// is kept up all the same).
WriteEffect HeardWhenKeyed(const ChipRegisters& state, int registerChannel, WriteEffect effect) {
    if (state.keys[size_t(registerChannel)] == 0) effect.touched = 0;
    return effect;
}

// 0x30-0xB7 of either FM port.
template <const OpnLayout& layout>
WriteEffect ApplyChannelRegister(ChipRegisters& state, uint8_t port, uint8_t reg, uint8_t data) {
    if (reg > kLastChannelRegister) return {};
    if (reg >= kChannel3FrequencyFirst && reg <= kChannel3FrequencyLast) {
        return port == 0 ? kNotFollowed : WriteEffect{};  // no such registers on port 1
    }
    const int within = reg & 3;
    if (within == 3) return {};
    const int registerChannel = port * 3 + within;
    const int channel = layout.fmChannelOf[size_t(registerChannel)];
    if (channel < 0) return kNotFollowed;
    if (reg >= kFrequencyLow && reg < kChannel3FrequencyFirst) {
        return HeardWhenKeyed(state, registerChannel, ApplyFrequency(state, port, reg, data, channel));
    }

    uint8_t& stored = Stored(state, port, reg);
    const uint8_t changed = stored ^ data;
    stored = data;
    if (reg >= kAlgorithmFeedback) {
        const uint8_t bits = reg >= kPanLfo ? (layout.pan ? kPanBits : 0) : kAlgorithmFeedbackBits;
        return (changed & bits) != 0 ? HeardWhenKeyed(state, registerChannel, Retimbred<layout>(state, registerChannel, channel))
                                     : WriteEffect{};
    }
    const size_t index = size_t(reg - kDetuneMultiple) >> 4;
    if ((changed & kOperatorBits[index]) == 0) return {};
    if (reg >> 4 == kTotalLevel >> 4) {
        const uint8_t algorithm = state.Reg(port, uint8_t(kAlgorithmFeedback + within)) & kAlgorithmBits;
        const uint8_t slot = kSlotOfOffset[(reg >> 2) & 3];
        if ((kCarriers[algorithm] >> slot & 1) != 0) {
            return HeardWhenKeyed(state, registerChannel, {Bit(channel), 0, false});  // loudness only
        }
    }
    return HeardWhenKeyed(state, registerChannel, Retimbred<layout>(state, registerChannel, channel));
}

// Registers 0x20-0xFF of the FM ports.
template <const OpnLayout& layout>
WriteEffect ApplyFm(ChipRegisters& state, uint8_t port, uint8_t reg, uint8_t data) {
    if (reg < kDetuneMultiple) return port == 0 && reg >= kFmChannelRegisters ? ApplyCommon<layout>(state, reg, data)
                                                                              : WriteEffect{};
    return ApplyChannelRegister<layout>(state, port, reg, data);
}

template <const OpnLayout& layout>
ChannelSound HearFm(const ChipRegisters& state, int channel) {
    const int registerChannel = layout.fmRegisterOf[size_t(channel)];
    if (DacHolds<layout>(state, registerChannel)) return {};
    const uint8_t port = uint8_t(registerChannel / 3);
    const uint8_t within = uint8_t(registerChannel % 3);
    const uint8_t algorithm = state.Reg(port, uint8_t(kAlgorithmFeedback + within)) & kAlgorithmBits;
    const uint8_t sounding = state.keys[size_t(registerChannel)] & kCarriers[algorithm];
    if (sounding == 0) return {};
    uint8_t loudest = kFullAttenuation;
    for (size_t slot = 0; slot < kSlotOffset.size(); ++slot) {
        if ((sounding >> slot & 1) == 0) continue;
        const uint8_t level = state.Reg(port, uint8_t(kTotalLevel + kSlotOffset[slot] + within)) & kTotalLevelBits;
        loudest = std::min(loudest, level);
    }
    if (loudest >= kFullAttenuation) return {};
    const uint8_t high = state.Reg(port, uint8_t(kFrequencyHigh + within));
    const uint32_t number = uint32_t(high & 7) << 8 | state.Reg(port, uint8_t(kFrequencyLow + within));
    const int16_t pitch = SemitoneOfFrequency(number, uint32_t(high >> 3) & 7, kFrequencyNumberBits);
    return {true, pitch, state.timbre[size_t(channel)], loudest};
}

// Any sound of the chip, by the channel numbers of `layout`; one-shot
// channels past the SSG are never heard as held.
template <const OpnLayout& layout>
ChannelSound HearOpnFamily(const ChipRegisters& state, int channel) {
    if (channel < 0) return {};
    if (channel < layout.fmChannels) return HearFm<layout>(state, channel);
    if (layout.ssgFirst >= 0 && channel < layout.ssgFirst + psg::kChannels) {
        return psg::HearPsgChannel(state, channel - layout.ssgFirst);
    }
    return {};
}

// OPNA port 0 0x10-0x1F.
WriteEffect ApplyRhythm(ChipRegisters& state, uint8_t reg, uint8_t data) {
    Stored(state, 0, reg) = data;
    if (reg != kRhythmKey || (data & kDump) != 0) return {};
    return {0, uint64_t(data & kSixKeys) << kOpnaRhythmFirst, false};
}

// OPNA port 1 0x00-0x1F.
WriteEffect ApplyOpnaAdpcm(ChipRegisters& state, uint8_t reg, uint8_t data) {
    if ((reg >= kAdpcmAddressFirst && reg <= kAdpcmAddressLast) || reg == kAdpcmData ||
        (reg >= kAdpcmDeltaNFirst && reg <= kAdpcmDeltaNLast) || reg == kAdpcmDacData) {
        return kNotFollowed;
    }
    Stored(state, 1, reg) = data;
    if (reg != kAdpcmControl || (data & (kAdpcmStart | kAdpcmRecord)) != kAdpcmStart) return {};
    return {0, Bit(kOpnaAdpcm), false};
}

// OPNB port 0 0x10-0x1F.
WriteEffect ApplyAdpcmB(ChipRegisters& state, uint8_t reg, uint8_t data) {
    if ((reg >= kAdpcmBAddressFirst && reg <= kAdpcmBAddressLast) ||
        (reg >= kAdpcmBDeltaNFirst && reg <= kAdpcmBDeltaNLast)) {
        return kNotFollowed;
    }
    Stored(state, 0, reg) = data;
    if (reg != kAdpcmBControl || (data & kAdpcmStart) == 0) return {};
    return {0, Bit(kOpnbAdpcmB), false};
}

// OPNB port 1 0x00-0x2F.
WriteEffect ApplyAdpcmA(ChipRegisters& state, uint8_t reg, uint8_t data) {
    if (reg >= kAdpcmAAddressFirst && reg <= kAdpcmAAddressLast && (reg & 7) < kAdpcmAAddressGap) return kNotFollowed;
    Stored(state, 1, reg) = data;
    if (reg != kAdpcmAKey || (data & kDump) != 0) return {};
    return {0, uint64_t(data & kSixKeys) << kOpnbAdpcmAFirst, false};
}

WriteEffect ApplyOpn(ChipRegisters& state, uint8_t port, uint8_t reg, uint8_t data) {
    if (port != 0) return kNotFollowed;
    if (reg <= psg::kLastRegister) return psg::ApplyPsgWrite(state, reg, data, kOpnLayout.ssgFirst);
    return ApplyFm<kOpnLayout>(state, port, reg, data);
}

WriteEffect ApplyOpna(ChipRegisters& state, uint8_t port, uint8_t reg, uint8_t data) {
    if (port > 1) return kNotFollowed;
    if (port == 0 && reg <= psg::kLastRegister) return psg::ApplyPsgWrite(state, reg, data, kOpnaLayout.ssgFirst);
    if (port == 0 && reg < kFmChannelRegisters) return ApplyRhythm(state, reg, data);
    if (port == 1 && reg < kFmChannelRegisters) return ApplyOpnaAdpcm(state, reg, data);
    return ApplyFm<kOpnaLayout>(state, port, reg, data);
}

WriteEffect ApplyOpnb(ChipRegisters& state, uint8_t port, uint8_t reg, uint8_t data) {
    if (port > 1) return kNotFollowed;
    if (port == 0 && reg <= psg::kLastRegister) return psg::ApplyPsgWrite(state, reg, data, kOpnbLayout.ssgFirst);
    if (port == 0 && reg < kFmChannelRegisters) return ApplyAdpcmB(state, reg, data);
    if (port == 1 && reg < kDetuneMultiple) return ApplyAdpcmA(state, reg, data);
    return ApplyFm<kOpnbLayout>(state, port, reg, data);
}

WriteEffect ApplyOpn2(ChipRegisters& state, uint8_t port, uint8_t reg, uint8_t data) {
    if (port > 1) return kNotFollowed;
    if (reg < kFmChannelRegisters) return {};  // no registers there
    return ApplyFm<kOpn2Layout>(state, port, reg, data);
}

ChannelSound HearOpn(const ChipRegisters& state, int channel) { return HearOpnFamily<kOpnLayout>(state, channel); }
ChannelSound HearOpna(const ChipRegisters& state, int channel) { return HearOpnFamily<kOpnaLayout>(state, channel); }
ChannelSound HearOpnb(const ChipRegisters& state, int channel) { return HearOpnFamily<kOpnbLayout>(state, channel); }
ChannelSound HearOpn2(const ChipRegisters& state, int channel) { return HearOpnFamily<kOpn2Layout>(state, channel); }

template <size_t N>
std::string_view NameIn(const std::array<std::string_view, N>& names, int channel) {
    return channel >= 0 && size_t(channel) < N ? names[size_t(channel)] : std::string_view();
}

std::string_view NameOpn(int channel) {
    static constexpr std::array<std::string_view, 6> kNames = {"FM1", "FM2", "FM3", "SSG A", "SSG B", "SSG C"};
    return NameIn(kNames, channel);
}

std::string_view NameOpna(int channel) {
    static constexpr std::array<std::string_view, kOpnaChannels> kNames = {
        "FM1",       "FM2",       "FM3",        "FM4",       "FM5",        "FM6",
        "SSG A",     "SSG B",     "SSG C",      "Rhythm BD", "Rhythm SD",  "Rhythm TOP",
        "Rhythm HH", "Rhythm TOM", "Rhythm RIM", "ADPCM"};
    return NameIn(kNames, channel);
}

std::string_view NameOpnb(int channel) {
    static constexpr std::array<std::string_view, kOpnbChannels> kNames = {
        "FM1",       "FM2",       "FM3",       "FM4",       "SSG A",     "SSG B",     "SSG C",
        "ADPCM-A 1", "ADPCM-A 2", "ADPCM-A 3", "ADPCM-A 4", "ADPCM-A 5", "ADPCM-A 6", "ADPCM-B"};
    return NameIn(kNames, channel);
}

std::string_view NameOpn2(int channel) {
    static constexpr std::array<std::string_view, 6> kNames = {"FM1", "FM2", "FM3", "FM4", "FM5", "FM6"};
    return NameIn(kNames, channel);
}

}  // namespace

const ChipModel kOpn{6, ApplyOpn, HearOpn, NameOpn};
const ChipModel kOpna{kOpnaChannels, ApplyOpna, HearOpna, NameOpna};
const ChipModel kOpnb{kOpnbChannels, ApplyOpnb, HearOpnb, NameOpnb};
const ChipModel kOpn2{6, ApplyOpn2, HearOpn2, NameOpn2};

}  // namespace vemto::chip_models
