#include "engine/formats/chip_model_psg.h"

#include <array>

// PSG (AY-3-8910, YM2149) register map, one port:
//   0x00-0x05  tone period of A, B, C: low 8 bits, then high 4 bits
//   0x06       noise period (5 bits)
//   0x07       mixer, active low: bits 0-2 tone off for A-C, bits 3-5 noise off
//   0x08-0x0A  level of A-C (4 bits); bit 4 the envelope in its place
//   0x0B-0x0C  envelope period, low then high byte
//   0x0D       envelope shape; any write restarts the envelope
//   0x0E-0x0F  I/O ports: no sound
// A channel sounds when its tone or its noise is on and its level is not 0
// (or the envelope sets it). Its instrument is which of tone and noise it
// plays, the noise period where noise is on, and the envelope's shape and
// period where the envelope sets its level.

namespace vemto::psg {

namespace {

constexpr uint8_t kTonePeriodLast = 0x05;
constexpr uint8_t kNoisePeriod = 0x06;
constexpr uint8_t kMixer = 0x07;
constexpr uint8_t kLevelFirst = 0x08;
constexpr uint8_t kLevelLast = 0x0A;
constexpr uint8_t kEnvelopePeriodLow = 0x0B;
constexpr uint8_t kEnvelopePeriodHigh = 0x0C;
constexpr uint8_t kEnvelopeShape = 0x0D;

constexpr uint8_t kLevelBits = 0x0F;
constexpr uint8_t kEnvelopeMode = 0x10;     // in a level register
constexpr uint8_t kNoisePeriodBits = 0x1F;
constexpr uint8_t kShapeBits = 0x0F;
constexpr uint8_t kShapeContinue = 0x08;    // clear: the envelope falls to 0 after one cycle and holds
constexpr uint8_t kShapeAttack = 0x04;      // with continue clear: rises once, then drops to 0 and holds
constexpr uint8_t kOneCycleShape = 0x09;    // what shapes 0-3 sound like
constexpr uint8_t kOneRiseShape = 0x0F;     // what shapes 4-7 sound like
constexpr uint8_t kAllChannels = 0x07;

// The envelope's own loudness, apart from the fixed levels' 0-15.
constexpr uint8_t kEnvelopeLoudness = 16;
constexpr uint8_t kSilentLoudness = 15;

uint8_t Psg(const ChipRegisters& state, uint8_t reg) { return state.Reg(0, reg); }

// Channels (bits 0-2) whose level the envelope sets.
uint8_t EnvelopeChannels(const ChipRegisters& state) {
    uint8_t channels = 0;
    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        if ((Psg(state, uint8_t(kLevelFirst + channel)) & kEnvelopeMode) != 0) channels |= uint8_t(1u << channel);
    }
    return channels;
}

// Channels (bits 0-2) whose tone or noise the mixer lets through.
uint8_t MixedChannels(uint8_t mixer) {
    const uint8_t off = mixer & (mixer >> 3);  // both tone and noise off
    return uint8_t(~off & kAllChannels);
}

uint64_t Shifted(uint8_t channels, int firstChannel) { return uint64_t(channels) << firstChannel; }

// The channels that can be heard: a level up (or the envelope) and tone or
// noise on in the mixer. A pitch written to any other sounds the same.
uint8_t AudibleChannels(const ChipRegisters& state) {
    uint8_t channels = 0;
    for (uint8_t channel = 0; channel < kChannels; ++channel) {
        if ((Psg(state, uint8_t(kLevelFirst + channel)) & (kLevelBits | kEnvelopeMode)) != 0) {
            channels |= uint8_t(1u << channel);
        }
    }
    return channels & MixedChannels(Psg(state, kMixer));
}

}  // namespace

WriteEffect ApplyPsgWrite(ChipRegisters& state, uint8_t reg, uint8_t data, int firstChannel) {
    // Past the registers (a VGM's second AY-3-8910 sets bit 7 of the register): by bytes.
    if (reg > kLastRegister) return {0, 0, true};
    uint8_t& stored = state.regs[reg];
    if (reg == kEnvelopeShape) {
        // Restarts the envelope even when written again unchanged: a new note
        // for every channel that plays the envelope.
        stored = data;
        const uint8_t envelope = EnvelopeChannels(state);
        return {Shifted(envelope, firstChannel), Shifted(envelope & MixedChannels(Psg(state, kMixer)), firstChannel),
                false};
    }
    const uint8_t before = stored;
    if (before == data) return {};
    stored = data;
    uint8_t channels = 0;
    if (reg <= kTonePeriodLast) {
        channels = uint8_t(1u << (reg >> 1)) & AudibleChannels(state);
    } else if (reg == kNoisePeriod) {
        channels = uint8_t(~Psg(state, kMixer) >> 3) & kAllChannels;  // those that play noise
    } else if (reg == kMixer) {
        const uint8_t changed = before ^ data;
        channels = (changed | changed >> 3) & kAllChannels;
    } else if (reg <= kLevelLast) {
        channels = uint8_t(1u << (reg - kLevelFirst));
    } else if (reg == kEnvelopePeriodLow || reg == kEnvelopePeriodHigh) {
        channels = EnvelopeChannels(state);
    }
    return {Shifted(channels, firstChannel), 0, false};
}

ChannelSound HearPsgChannel(const ChipRegisters& state, int channel) {
    if (channel < 0 || channel >= kChannels) return {};
    const uint8_t mixer = Psg(state, kMixer);
    const bool tone = (mixer >> channel & 1) == 0;
    const bool noise = (mixer >> (channel + 3) & 1) == 0;
    const uint8_t level = Psg(state, uint8_t(kLevelFirst + channel));
    const bool envelope = (level & kEnvelopeMode) != 0;
    if ((!tone && !noise) || (!envelope && (level & kLevelBits) == 0)) return {};

    ChannelSound sound;
    sound.sounding = true;
    if (tone) {
        const uint8_t low = Psg(state, uint8_t(2 * channel));
        const uint8_t high = Psg(state, uint8_t(2 * channel + 1)) & 0x0F;
        sound.pitch = SemitoneOfPeriod(uint32_t(high) << 8 | low);
    }
    uint32_t instrument = uint32_t(tone) | uint32_t(noise) << 1 | uint32_t(envelope) << 2;
    if (noise) instrument |= uint32_t(Psg(state, kNoisePeriod) & kNoisePeriodBits) << 3;
    if (envelope) {
        uint8_t shape = Psg(state, kEnvelopeShape) & kShapeBits;
        if ((shape & kShapeContinue) == 0) shape = (shape & kShapeAttack) != 0 ? kOneRiseShape : kOneCycleShape;
        const uint32_t period =
            uint32_t(Psg(state, kEnvelopePeriodHigh)) << 8 | Psg(state, kEnvelopePeriodLow);
        instrument |= uint32_t(shape) << 8 | period << 16;
    }
    sound.instrument = instrument;
    sound.loudness = envelope ? kEnvelopeLoudness : uint8_t(kSilentLoudness - (level & kLevelBits));
    return sound;
}

}  // namespace vemto::psg

namespace vemto::chip_models {

namespace {

WriteEffect ApplyPsg(ChipRegisters& state, uint8_t port, uint8_t reg, uint8_t data) {
    if (port != 0) return {0, 0, true};  // the chip has one port: not followed
    return psg::ApplyPsgWrite(state, reg, data, 0);
}

ChannelSound HearPsg(const ChipRegisters& state, int channel) { return psg::HearPsgChannel(state, channel); }

std::string_view NamePsg(int channel) {
    static constexpr std::array<std::string_view, psg::kChannels> kNames = {"PSG A", "PSG B", "PSG C"};
    return channel >= 0 && channel < psg::kChannels ? kNames[size_t(channel)] : std::string_view();
}

}  // namespace

const ChipModel kPsg{psg::kChannels, ApplyPsg, HearPsg, NamePsg};

}  // namespace vemto::chip_models
