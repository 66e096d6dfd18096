// Models of the SN76489 DCSG and the K051649 SCC.
//
// DCSG: one data port (a write: port 0, the byte as data; other ports, such
// as the Game Gear's stereo byte, are compared by bytes). A byte 1cctdddd
// latches register cc·t (cc the channel, t 1 attenuation, 0 tone or noise)
// and sets its low 4 bits; a byte 0-dddddd sets the latched tone period's high
// 6 bits (or an attenuation's or the noise control's low bits).
//   channels 1-3: a 10-bit tone period (0 plays as 1024), attenuation 0-15 (15 silent)
//   channel 4 (noise): control bits 0-1 rate (3: channel 3's period), bit 2
//                      white noise; attenuation 0-15. Each control write
//                      restarts the noise.
// The model keeps in `regs` (port 0):
//   00-05  each tone's period, low byte and high byte
//   08     the noise control
//   10-13  each channel's volume, 15 - attenuation, so that a chip as it
//          starts (all 0) is silent
// and in latches[0] the latched register.
//
// SCC (a VGM write: port pp, register aa):
//   port 0  00-7F  waveforms of channels 1-4, 32 signed bytes each;
//                  channel 5 plays channel 4's waveform
//   port 1  00-09  periods: two bytes per channel, low 8 bits then high 4 bits
//   port 2  00-04  volumes (low nibble; 0 silent)
//   port 3  any    channel enable: bits 0-4 (turning one on starts a note)
//   ports 4-5      SCC+ waveform and test: compared by bytes

#include <array>

#include "engine/formats/chip_models.h"

namespace vemto::chip_models {

namespace {

uint64_t Bit(int channel) { return uint64_t(1) << channel; }

// --- DCSG ---------------------------------------------------------------------

constexpr uint8_t kDcsgLatch = 0x80;     // a byte with this bit latches a register
constexpr uint8_t kDcsgPeriod = 0x00;    // + 2 × tone channel: low byte, high byte
constexpr uint8_t kDcsgNoise = 0x08;
constexpr uint8_t kDcsgVolume = 0x10;    // + channel
constexpr uint8_t kDcsgSilent = 15;
constexpr int kDcsgTones = 3;
constexpr int kDcsgNoiseChannel = 3;
constexpr uint8_t kNoiseRate = 0x03;
constexpr uint8_t kNoiseFollowsTone = 0x03;  // the rate that plays channel 3's period
constexpr uint8_t kNoiseBits = 0x07;
constexpr uint32_t kDcsgZeroPeriod = 0x400;  // period 0 plays as the longest

uint32_t DcsgPeriod(const ChipRegisters& s, int tone) {
    return s.Reg(0, uint8_t(kDcsgPeriod + 2 * tone)) | uint32_t(s.Reg(0, uint8_t(kDcsgPeriod + 2 * tone + 1))) << 8;
}

uint8_t DcsgVolume(const ChipRegisters& s, int channel) { return s.Reg(0, uint8_t(kDcsgVolume + channel)); }

WriteEffect ApplyDcsgVolume(ChipRegisters& s, int channel, uint8_t attenuation) {
    uint8_t& volume = s.regs[size_t(kDcsgVolume + channel)];
    const uint8_t before = volume;
    volume = uint8_t(kDcsgSilent - attenuation);
    if (volume == before) return {};
    // No key: coming out of silence is heard as the change to sounding, so
    // that a note struck after a rest and one that follows another sound alike.
    return {Bit(channel), 0, false};
}

WriteEffect ApplyDcsgNoise(ChipRegisters& s, uint8_t bits) {
    const uint8_t before = s.regs[kDcsgNoise];
    s.regs[kDcsgNoise] = bits;
    // Every control write restarts the noise: a new hit where it is heard.
    const bool heard = DcsgVolume(s, kDcsgNoiseChannel) != 0;
    const uint64_t noise = Bit(kDcsgNoiseChannel);
    return {before != bits ? noise : 0, heard ? noise : 0, false};
}

WriteEffect ApplyDcsgTone(ChipRegisters& s, int tone, uint8_t data, bool latch) {
    const uint32_t before = DcsgPeriod(s, tone);
    const uint32_t period = latch ? (before & 0x3F0) | (data & 0x0F) : (before & 0x0F) | uint32_t(data & 0x3F) << 4;
    if (period == before) return {};
    s.regs[size_t(kDcsgPeriod + 2 * tone)] = uint8_t(period & 0xFF);
    s.regs[size_t(kDcsgPeriod + 2 * tone + 1)] = uint8_t(period >> 8);
    uint64_t touched = Bit(tone);
    if (tone == kDcsgTones - 1 && (s.Reg(0, kDcsgNoise) & kNoiseRate) == kNoiseFollowsTone) {
        touched |= Bit(kDcsgNoiseChannel);
    }
    return {touched, 0, false};
}

WriteEffect ApplyDcsg(ChipRegisters& s, uint8_t port, uint8_t /*reg*/, uint8_t data) {
    if (port != 0) return {0, 0, true};
    const bool latch = (data & kDcsgLatch) != 0;
    if (latch) s.latches[0] = uint8_t(data >> 4 & 7);
    const uint8_t latched = s.latches[0];
    const int channel = latched >> 1;
    if ((latched & 1) != 0) return ApplyDcsgVolume(s, channel, data & 0x0F);
    if (channel == kDcsgNoiseChannel) return ApplyDcsgNoise(s, data & kNoiseBits);
    return ApplyDcsgTone(s, channel, data, latch);
}

int16_t DcsgPitch(const ChipRegisters& s, int tone) {
    const uint32_t period = DcsgPeriod(s, tone);
    return SemitoneOfPeriod(period == 0 ? kDcsgZeroPeriod : period);
}

ChannelSound HearDcsg(const ChipRegisters& s, int channel) {
    if (channel < 0 || channel > kDcsgNoiseChannel) return {};
    const uint8_t volume = DcsgVolume(s, channel);
    if (volume == 0) return {};
    const uint8_t attenuation = uint8_t(kDcsgSilent - volume);
    if (channel < kDcsgTones) return {true, DcsgPitch(s, channel), 0, attenuation};
    // The noise's pitch is its rate, or channel 3's tone; its kind (white or
    // periodic, and the rate's source) is its instrument.
    const uint8_t noise = s.Reg(0, kDcsgNoise);
    const uint8_t rate = noise & kNoiseRate;
    const int16_t pitch = rate == kNoiseFollowsTone ? DcsgPitch(s, kDcsgTones - 1) : int16_t(rate);
    return {true, pitch, uint32_t(noise) + 1, attenuation};
}

constexpr std::array<std::string_view, 4> kDcsgNames = {"PSG 1", "PSG 2", "PSG 3", "Noise"};

std::string_view NameDcsg(int channel) {
    if (channel < 0 || channel >= int(kDcsgNames.size())) return "";
    return kDcsgNames[size_t(channel)];
}

// --- SCC ----------------------------------------------------------------------

constexpr uint8_t kSccWavePort = 0;
constexpr uint8_t kSccPeriodPort = 1;
constexpr uint8_t kSccVolumePort = 2;
constexpr uint8_t kSccEnablePort = 3;
constexpr uint8_t kSccEnable = 0x00;       // the one register of kSccEnablePort, as kept
constexpr int kSccChannels = 5;
constexpr int kSccWaveLength = 32;
constexpr int kSccWaveChannels = 4;        // channel 5 shares channel 4's waveform
constexpr uint8_t kSccChannelBits = 0x1F;

// FNV-1a with a start of 0, so that a waveform still as the chip starts (all
// 0) digests as 0, the timbre every channel starts with.
uint32_t SccWaveDigest(const ChipRegisters& s, int wave) {
    uint32_t value = 0;
    for (int i = 0; i < kSccWaveLength; ++i) value = (value ^ s.Reg(kSccWavePort, uint8_t(wave * kSccWaveLength + i))) * 16777619u;
    return value;
}

WriteEffect ApplySccWave(ChipRegisters& s, uint8_t reg, uint8_t data) {
    if (reg >= kSccWaveChannels * kSccWaveLength) return {};
    if (s.regs[reg] == data) return {};
    s.regs[reg] = data;
    const int wave = reg / kSccWaveLength;
    s.timbre[size_t(wave)] = SccWaveDigest(s, wave);
    uint64_t touched = Bit(wave);
    if (wave == kSccWaveChannels - 1) {
        s.timbre[kSccChannels - 1] = s.timbre[size_t(wave)];
        touched |= Bit(kSccChannels - 1);
    }
    return {touched, 0, false};
}

WriteEffect ApplyScc(ChipRegisters& s, uint8_t port, uint8_t reg, uint8_t data) {
    switch (port) {
        case kSccWavePort:
            return ApplySccWave(s, reg, data);
        case kSccPeriodPort: {
            if (reg >= 2 * kSccChannels) return {};
            uint8_t& slot = s.regs[256 * kSccPeriodPort + reg];
            if (slot == data) return {};
            slot = data;
            return {Bit(reg / 2), 0, false};
        }
        case kSccVolumePort: {
            if (reg >= kSccChannels) return {};
            uint8_t& slot = s.regs[256 * kSccVolumePort + reg];
            const uint8_t before = slot;
            slot = data;
            return {((before ^ data) & 0x0F) != 0 ? Bit(reg) : 0, 0, false};
        }
        case kSccEnablePort: {
            // The chip has one enable register, whatever the address.
            uint8_t& slot = s.regs[256 * kSccEnablePort + kSccEnable];
            const uint8_t before = slot;
            slot = data;
            return {uint64_t((before ^ data) & kSccChannelBits), uint64_t(data & ~before & kSccChannelBits), false};
        }
        default:
            return {0, 0, true};  // SCC+ waveforms, test register, or no port of this chip
    }
}

ChannelSound HearScc(const ChipRegisters& s, int channel) {
    if (channel < 0 || channel >= kSccChannels) return {};
    if ((s.Reg(kSccEnablePort, kSccEnable) >> channel & 1) == 0) return {};
    const uint8_t volume = s.Reg(kSccVolumePort, uint8_t(channel)) & 0x0F;
    if (volume == 0) return {};
    const uint32_t period = s.Reg(kSccPeriodPort, uint8_t(2 * channel)) |
                            uint32_t(s.Reg(kSccPeriodPort, uint8_t(2 * channel + 1)) & 0x0F) << 8;
    // The chip steps through the waveform once every period + 1 clocks per sample.
    return {true, SemitoneOfPeriod(period + 1), s.timbre[size_t(channel)], uint8_t(15 - volume)};
}

constexpr std::array<std::string_view, kSccChannels> kSccNames = {"SCC 1", "SCC 2", "SCC 3", "SCC 4", "SCC 5"};

std::string_view NameScc(int channel) {
    if (channel < 0 || channel >= kSccChannels) return "";
    return kSccNames[size_t(channel)];
}

}  // namespace

const ChipModel kDcsg{kDcsgNoiseChannel + 1, &ApplyDcsg, &HearDcsg, &NameDcsg};
const ChipModel kScc{kSccChannels, &ApplyScc, &HearScc, &NameScc};

}  // namespace vemto::chip_models
