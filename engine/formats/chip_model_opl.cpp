// Models of the OPL family (YM3526 OPL, YM3812 OPL2, Y8950, YMF262 OPL3, the
// FM part of the YMF278B OPL4) and of the YM2413 OPLL.
//
// OPL family register map (port 0; OPL3 and OPL4 repeat the channel and
// operator registers on port 1 for channels 10-18):
//   01        bit 5 waveform select enable (OPL2; the OPL3 always selects)
//   02-04     timers (left out before a model sees them); port 1 04 on the
//             OPL3: bits 0-5 pair channels 1+4, 2+5, 3+6 (and 10+13 …) into
//             4-operator voices
//   port 1 05 bit 0 NEW: OPL3 mode (8 waveforms, outputs, 4-operator voices)
//   08        CSM, note select: not followed (compared by bytes)
//   20-35     per operator: AM, VIB (LFO), EG type, KSR, MUL
//   40-55     per operator: KSL (bits 6-7), total level (bits 0-5)
//   60-75     per operator: attack, decay rate
//   80-95     per operator: sustain level, release rate
//   E0-F5     per operator: waveform (OPL2, OPL3)
//   A0-A8     per channel: F-number low 8 bits
//   B0-B8     per channel: key on (bit 5), block (bits 2-4), F-number bits 8-9
//   C0-C8     per channel: outputs (bits 4-7, OPL3), feedback (1-3), connection (0)
//   BD        AM, VIB depth (bits 6-7, LFO), rhythm mode (bit 5), rhythm keys
//             BD, SD, TOM, CYM, HH (bits 4 … 0)
// Operator slots of channels 1-9 start at 00 01 02 08 09 0A 10 11 12; the
// second operator is 3 slots on. With connection 0 (FM) only the second
// operator is heard; with connection 1 both are.
// Y8950 ADPCM (port 0): 07 control (bit 7 start, bit 0 reset), 08 misc
// (compared by bytes), 09-0C start and stop address, 0D-0E prescale, 0F data,
// 10-11 delta-N (pitch), 12 level, 15-17 DAC data, 1A PCM data.
// OPL4 port 2 is the wave-table part: compared by bytes.
//
// OPLL register map (one port):
//   00-07     the user instrument (the timbre of each channel set to instrument 0)
//   0E        rhythm mode (bit 5), rhythm keys BD, SD, TOM, CYM, HH (bits 4 … 0)
//   0F        test: compared by bytes
//   10-18     per channel: F-number low 8 bits
//   20-28     per channel: sustain (bit 5), key on (bit 4), block (bits 1-3), F-number bit 8
//   30-38     per channel: instrument (bits 4-7), volume (bits 0-3, 15 quietest);
//             in rhythm mode 36-38 hold the rhythm volumes
//
// In rhythm mode channels 7-9 play the rhythm. A rhythm hit, like an ADPCM
// start, is a one-shot: its channel reports an attack and never sounds on.

#include <algorithm>
#include <array>

#include "engine/formats/chip_models.h"

namespace vemto::chip_models {

namespace {

// --- Shared by both register maps -------------------------------------------

constexpr uint8_t kRhythmMode = 0x20;
constexpr uint8_t kRhythmKeys = 0x1F;
constexpr int kRhythmChannels = 5;  // BD, SD, TOM, CYM, HH
constexpr int kRhythmOwnedFirst = 6;  // channels 7-9 play the rhythm in rhythm mode

// FNV-1a with a start of 0, so that registers still as the chip starts (all 0)
// digest as 0, the timbre every channel starts with.
struct Digest {
    uint32_t value = 0;
    void Add(uint8_t byte) { value = (value ^ byte) * 16777619u; }
};

uint64_t Bit(int channel) { return uint64_t(1) << channel; }

// Attacks of a rhythm key register write: each key that goes from off to on
// (keys count only in rhythm mode). Bit 4 is the first rhythm channel (BD).
uint64_t RhythmHits(uint8_t before, uint8_t now, int firstRhythm) {
    const uint8_t keysBefore = (before & kRhythmMode) != 0 ? before & kRhythmKeys : 0;
    const uint8_t keysNow = (now & kRhythmMode) != 0 ? now & kRhythmKeys : 0;
    const uint8_t rising = keysNow & uint8_t(~keysBefore);
    uint64_t hits = 0;
    for (int r = 0; r < kRhythmChannels; ++r) {
        if ((rising >> (4 - r) & 1) != 0) hits |= Bit(firstRhythm + r);
    }
    return hits;
}

// Turning rhythm mode on or off silences or frees channels 7-9.
uint64_t RhythmOwnedTouch(uint8_t before, uint8_t now) {
    return ((before ^ now) & kRhythmMode) != 0 ? Bit(6) | Bit(7) | Bit(8) : 0;
}

constexpr std::array<std::string_view, 18> kFmNames = {"FM1",  "FM2",  "FM3",  "FM4",  "FM5",  "FM6",
                                                       "FM7",  "FM8",  "FM9",  "FM10", "FM11", "FM12",
                                                       "FM13", "FM14", "FM15", "FM16", "FM17", "FM18"};
constexpr std::array<std::string_view, kRhythmChannels> kRhythmNames = {"BD", "SD", "TOM", "CYM", "HH"};

// --- OPL family --------------------------------------------------------------

constexpr uint8_t kTest = 0x01;
constexpr uint8_t kWaveSelectEnable = 0x20;  // in kTest, OPL2
constexpr uint8_t kFourOperator = 0x04;      // port 1
constexpr uint8_t kNewMode = 0x05;           // port 1, bit 0
constexpr uint8_t kNoteSelect = 0x08;
constexpr uint8_t kOperatorMode = 0x20;      // AM, VIB, EG type, KSR, MUL
constexpr uint8_t kOperatorLevel = 0x40;     // KSL, TL
constexpr uint8_t kOperatorAttack = 0x60;
constexpr uint8_t kOperatorSustain = 0x80;
constexpr uint8_t kOperatorWave = 0xE0;
constexpr uint8_t kFnumberLow = 0xA0;
constexpr uint8_t kKeyBlock = 0xB0;
constexpr uint8_t kConnection = 0xC0;
constexpr uint8_t kRhythm = 0xBD;

constexpr uint8_t kLfoBits = 0xC0;       // of kOperatorMode: AM, VIB
constexpr uint8_t kKeyScaleLevel = 0xC0; // of kOperatorLevel
constexpr uint8_t kTotalLevel = 0x3F;    // of kOperatorLevel
constexpr uint8_t kSilentLevel = 63;
constexpr uint8_t kKeyOn = 0x20;         // of kKeyBlock
constexpr uint8_t kOutputs = 0xF0;       // of kConnection, OPL3

constexpr uint8_t kAdpcmControl = 0x07;  // bit 7 start, bit 0 reset
constexpr uint8_t kAdpcmStartLow = 0x09;
constexpr uint8_t kAdpcmStopHigh = 0x0C;
constexpr uint8_t kAdpcmPrescaleLow = 0x0D;
constexpr uint8_t kAdpcmData = 0x0F;
constexpr uint8_t kAdpcmDeltaLow = 0x10;
constexpr uint8_t kAdpcmDeltaHigh = 0x11;
constexpr uint8_t kAdpcmLevel = 0x12;
constexpr uint8_t kDacFirst = 0x15;
constexpr uint8_t kDacLast = 0x17;
constexpr uint8_t kPcmData = 0x1A;

constexpr int kChannelsPerPort = 9;
constexpr int kFnumberBits = 10;
constexpr uint8_t kNoSlot = 0xFF;

// The first operator slot of each channel of a port; the second is 3 on.
constexpr std::array<uint8_t, kChannelsPerPort> kChannelSlot = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
// Slot 00-15 → the channel of the port and whether it is the second operator.
constexpr std::array<uint8_t, 0x16> kSlotChannel = {0, 1, 2, 0, 1, 2, kNoSlot, kNoSlot, 3, 4, 5,
                                                    3, 4, 5, kNoSlot, kNoSlot, 6, 7, 8, 6, 7, 8};
// OPL3 4-operator voices: the heard operators (bit 0 the first) of each
// connection pair (first channel's bit + second channel's bit × 2):
// 1-2-3-4, 1 + 2-3-4, 1-2 + 3-4, 1 + 2-3 + 4.
constexpr std::array<uint8_t, 4> kFourOperatorCarriers = {0b1000, 0b1001, 0b1010, 0b1101};

struct OplKind {
    int ports = 1;            // FM ports; a higher one is compared by bytes
    int fmChannels = 9;
    uint8_t waveMask = 0;     // waveform bits the chip selects from (0: none); OPL3 in NEW mode: 7
    bool waveSelectBit = false;  // the OPL2's enable bit in kTest
    bool opl3 = false;
    bool adpcm = false;
    constexpr int Channels() const { return fmChannels + kRhythmChannels + (adpcm ? 1 : 0); }
    constexpr int FirstRhythm() const { return fmChannels; }
    constexpr int Adpcm() const { return fmChannels + kRhythmChannels; }
};

constexpr OplKind kOplKind{1, 9, 0, false, false, false};
constexpr OplKind kOpl2Kind{1, 9, 3, true, false, false};
constexpr OplKind kY8950Kind{1, 9, 0, false, false, true};
constexpr OplKind kOpl3Kind{2, 18, 3, false, true, false};

bool RhythmOn(const ChipRegisters& s) { return (s.Reg(0, kRhythm) & kRhythmMode) != 0; }
bool RhythmOwns(const ChipRegisters& s, int channel) {
    return channel >= kRhythmOwnedFirst && channel < kChannelsPerPort && RhythmOn(s);
}
bool NewMode(const OplKind& k, const ChipRegisters& s) { return k.opl3 && (s.Reg(1, kNewMode) & 1) != 0; }

// The first channel of the 4-operator voice that `channel` belongs to, or -1.
int PairFirst(const OplKind& k, const ChipRegisters& s, int channel) {
    if (!NewMode(k, s)) return -1;
    const int port = channel / kChannelsPerPort;
    const int local = channel % kChannelsPerPort;
    if (local >= 6) return -1;
    if ((s.Reg(1, kFourOperator) >> (port * 3 + local % 3) & 1) == 0) return -1;
    return port * kChannelsPerPort + local % 3;
}

uint8_t WaveMask(const OplKind& k, const ChipRegisters& s) {
    if (k.waveSelectBit && (s.Reg(0, kTest) & kWaveSelectEnable) == 0) return 0;
    return NewMode(k, s) ? 7 : k.waveMask;
}

// The heard operators of a channel: bit 0 its first operator, bit 1 its second.
uint8_t Carriers(const OplKind& k, const ChipRegisters& s, int channel) {
    const uint8_t port = uint8_t(channel / kChannelsPerPort);
    const int local = channel % kChannelsPerPort;
    const int first = PairFirst(k, s, channel);
    if (first < 0) return (s.Reg(port, uint8_t(kConnection + local)) & 1) != 0 ? 0b11 : 0b10;
    const int firstLocal = first % kChannelsPerPort;
    const int pair = (s.Reg(port, uint8_t(kConnection + firstLocal)) & 1) |
                     (s.Reg(port, uint8_t(kConnection + firstLocal + 3)) & 1) << 1;
    const uint8_t four = kFourOperatorCarriers[size_t(pair)];
    return channel == first ? four & 0b11 : four >> 2;
}

// The digest of what shapes a channel's timbre: its operators (without the
// LFO bits, and without the heard operators' total levels, which are its
// loudness) and its connection.
uint32_t FmTimbre(const OplKind& k, const ChipRegisters& s, int channel) {
    const uint8_t port = uint8_t(channel / kChannelsPerPort);
    const int local = channel % kChannelsPerPort;
    const uint8_t carriers = Carriers(k, s, channel);
    const uint8_t waves = WaveMask(k, s);
    Digest d;
    for (int op = 0; op < 2; ++op) {
        const uint8_t slot = uint8_t(kChannelSlot[size_t(local)] + 3 * op);
        d.Add(s.Reg(port, uint8_t(kOperatorMode + slot)) & uint8_t(~kLfoBits));
        const uint8_t level = s.Reg(port, uint8_t(kOperatorLevel + slot));
        d.Add((carriers >> op & 1) != 0 ? level & kKeyScaleLevel : level);
        d.Add(s.Reg(port, uint8_t(kOperatorAttack + slot)));
        d.Add(s.Reg(port, uint8_t(kOperatorSustain + slot)));
        d.Add(s.Reg(port, uint8_t(kOperatorWave + slot)) & waves);
    }
    const uint8_t connection = s.Reg(port, uint8_t(kConnection + local));
    d.Add(NewMode(k, s) ? connection : connection & uint8_t(~kOutputs));
    return d.value;
}

// A channel's timbre after a write to one of its registers; a 4-operator
// voice's halves share their connection, so both are worked out again.
void Retimbre(const OplKind& k, ChipRegisters& s, int channel) {
    const int first = PairFirst(k, s, channel);
    if (first < 0) {
        s.timbre[size_t(channel)] = FmTimbre(k, s, channel);
        return;
    }
    s.timbre[size_t(first)] = FmTimbre(k, s, first);
    s.timbre[size_t(first + 3)] = FmTimbre(k, s, first + 3);
}

// The channels a write to `channel`'s registers may change: with its partner
// in a 4-operator voice.
uint64_t Touch(const OplKind& k, const ChipRegisters& s, int channel) {
    const int first = PairFirst(k, s, channel);
    return first < 0 ? Bit(channel) : Bit(first) | Bit(first + 3);
}

// A change of a register that decides the timbre of every channel.
WriteEffect RetimbreAll(const OplKind& k, ChipRegisters& s) {
    for (int c = 0; c < k.fmChannels; ++c) s.timbre[size_t(c)] = FmTimbre(k, s, c);
    return {Bit(k.fmChannels) - 1, 0, false};
}

uint32_t AdpcmTimbre(const ChipRegisters& s) {
    Digest d;
    for (uint8_t r = kAdpcmStartLow; r <= kAdpcmStopHigh; ++r) d.Add(s.Reg(0, r));
    return d.value;
}

WriteEffect ApplyAdpcm(const OplKind& k, ChipRegisters& s, uint8_t reg, uint8_t data) {
    const uint64_t adpcm = Bit(k.Adpcm());
    if (reg == kAdpcmData || reg == kPcmData || (reg >= kAdpcmPrescaleLow && reg < kAdpcmData) ||
        (reg >= kDacFirst && reg <= kDacLast)) {
        return {0, 0, true};  // sample data and converter settings
    }
    uint8_t& slot = s.regs[reg];
    const uint8_t before = slot;
    slot = data;
    if (reg == kAdpcmControl) {
        // A command: each start plays the sample again, whatever was written before.
        const bool start = (data & 0x80) != 0 && (data & 0x01) == 0;
        return {adpcm, start ? adpcm : 0, false};
    }
    if (before == data) return {};
    if (reg >= kAdpcmStartLow && reg <= kAdpcmStopHigh) {
        s.timbre[size_t(k.Adpcm())] = AdpcmTimbre(s);
        return {adpcm, 0, false};
    }
    if (reg == kAdpcmDeltaLow || reg == kAdpcmDeltaHigh || reg == kAdpcmLevel) return {adpcm, 0, false};
    return {};  // keyboard and I/O ports: no sound
}

WriteEffect ApplyOperator(const OplKind& k, ChipRegisters& s, uint8_t port, uint8_t reg, uint8_t before,
                          uint8_t data) {
    const uint8_t slot = reg & 0x1F;
    if (slot >= kSlotChannel.size() || kSlotChannel[slot] == kNoSlot) return {};
    const int channel = port * kChannelsPerPort + kSlotChannel[slot];
    const int op = slot >= kChannelSlot[kSlotChannel[slot]] + 3 ? 1 : 0;
    const uint8_t changed = before ^ data;
    switch (reg & 0xE0) {
        case kOperatorMode:
            if ((changed & uint8_t(~kLfoBits)) == 0) return {};  // vibrato or tremolo on or off only
            break;
        case kOperatorLevel:
            if ((Carriers(k, s, channel) >> op & 1) != 0 && (changed & kKeyScaleLevel) == 0) {
                return {Touch(k, s, channel), 0, false};  // a heard operator's loudness
            }
            break;
        case kOperatorWave:
            if (k.waveMask == 0) return {};
            break;
        default:
            break;
    }
    Retimbre(k, s, channel);
    return {Touch(k, s, channel), 0, false};
}

WriteEffect ApplyChannel(const OplKind& k, ChipRegisters& s, uint8_t port, uint8_t reg, uint8_t before,
                         uint8_t data) {
    const int local = reg & 0x0F;
    if (local >= kChannelsPerPort) return {};
    const int channel = port * kChannelsPerPort + local;
    const uint64_t touched = Touch(k, s, channel);
    switch (reg & 0xF0) {
        case kFnumberLow:
            return {touched, 0, false};
        case kKeyBlock: {
            const bool keyedOn = (before & kKeyOn) == 0 && (data & kKeyOn) != 0;
            // The second half of a 4-operator voice keys nothing; rhythm channels key rhythm.
            const int first = PairFirst(k, s, channel);
            const bool owned = (port == 0 && RhythmOwns(s, local)) || (first >= 0 && first != channel);
            return {touched, keyedOn && !owned ? Bit(channel) : 0, false};
        }
        default:  // kConnection
            Retimbre(k, s, channel);
            return {touched, 0, false};
    }
}

template <const OplKind& K>
WriteEffect ApplyOpl(ChipRegisters& s, uint8_t port, uint8_t reg, uint8_t data) {
    if (port >= K.ports) return {0, 0, true};  // OPL4's wave tables, or no port of this chip
    if (K.adpcm && port == 0 && reg >= kAdpcmControl && reg <= kPcmData && reg != kNoteSelect) {
        return ApplyAdpcm(K, s, reg, data);
    }
    if (port == 0 && reg == kNoteSelect) return {0, 0, true};
    uint8_t& slot = s.regs[size_t(port) * 256 + reg];
    const uint8_t before = slot;
    if (before == data) return {};
    slot = data;
    if (reg >= kOperatorMode && reg < kFnumberLow) return ApplyOperator(K, s, port, reg, before, data);
    if (reg >= kOperatorWave) return ApplyOperator(K, s, port, reg, before, data);
    if (port == 0 && reg == kRhythm) {
        return {RhythmOwnedTouch(before, data), RhythmHits(before, data, K.FirstRhythm()), false};
    }
    if (reg >= kFnumberLow && reg < kConnection + 0x10) return ApplyChannel(K, s, port, reg, before, data);
    if (K.waveSelectBit && port == 0 && reg == kTest && ((before ^ data) & kWaveSelectEnable) != 0) {
        return RetimbreAll(K, s);
    }
    if (K.opl3 && port == 1 && reg == kFourOperator) return RetimbreAll(K, s);
    if (K.opl3 && port == 1 && reg == kNewMode && ((before ^ data) & 1) != 0) return RetimbreAll(K, s);
    return {};  // timers, test bits, unused registers
}

// The loudest heard operator's total level of a channel (kSilentLevel when none).
uint8_t CarrierLevel(const OplKind& k, const ChipRegisters& s, int channel) {
    const uint8_t port = uint8_t(channel / kChannelsPerPort);
    const uint8_t slot = kChannelSlot[size_t(channel % kChannelsPerPort)];
    const uint8_t carriers = Carriers(k, s, channel);
    uint8_t level = kSilentLevel;
    if ((carriers & 1) != 0) level = std::min<uint8_t>(level, s.Reg(port, uint8_t(kOperatorLevel + slot)) & kTotalLevel);
    if ((carriers & 2) != 0) {
        level = std::min<uint8_t>(level, s.Reg(port, uint8_t(kOperatorLevel + slot + 3)) & kTotalLevel);
    }
    return level;
}

int16_t FmPitch(const ChipRegisters& s, int channel) {
    const uint8_t port = uint8_t(channel / kChannelsPerPort);
    const int local = channel % kChannelsPerPort;
    const uint8_t keyBlock = s.Reg(port, uint8_t(kKeyBlock + local));
    const uint32_t fnumber = s.Reg(port, uint8_t(kFnumberLow + local)) | uint32_t(keyBlock & 3) << 8;
    return SemitoneOfFrequency(fnumber, uint32_t(keyBlock >> 2 & 7), kFnumberBits);
}

ChannelSound HearFm(const OplKind& k, const ChipRegisters& s, int channel) {
    const uint8_t port = uint8_t(channel / kChannelsPerPort);
    const int local = channel % kChannelsPerPort;
    if (port == 0 && RhythmOwns(s, local)) return {};
    const int first = PairFirst(k, s, channel);
    if (first >= 0 && first != channel) return {};  // heard through the voice's first channel
    if ((s.Reg(port, uint8_t(kKeyBlock + local)) & kKeyOn) == 0) return {};
    uint8_t level = CarrierLevel(k, s, channel);
    uint32_t instrument = s.timbre[size_t(channel)];
    if (first >= 0) {
        level = std::min(level, CarrierLevel(k, s, channel + 3));
        instrument = (instrument ^ s.timbre[size_t(channel + 3)]) * 16777619u;
    }
    if (level >= kSilentLevel) return {};
    return {true, FmPitch(s, channel), instrument, level};
}

// Rhythm channel r plays on channel 7 (BD), 8 (SD, HH) or 9 (TOM, CYM): a
// one-shot, reported with that channel's pitch and timbre.
constexpr std::array<int, kRhythmChannels> kRhythmHost = {6, 7, 8, 8, 7};

template <const OplKind& K>
ChannelSound HearOpl(const ChipRegisters& s, int channel) {
    if (channel < 0) return {};
    if (channel < K.fmChannels) return HearFm(K, s, channel);
    if (channel < K.Adpcm()) {
        const int host = kRhythmHost[size_t(channel - K.FirstRhythm())];
        return {false, FmPitch(s, host), s.timbre[size_t(host)], 0};
    }
    if (channel == K.Adpcm() && K.adpcm) {
        const uint32_t delta = s.Reg(0, kAdpcmDeltaLow) | uint32_t(s.Reg(0, kAdpcmDeltaHigh)) << 8;
        return {false, SemitoneOfFrequency(delta >> 4, 0, 12), s.timbre[size_t(channel)],
                uint8_t(255 - s.Reg(0, kAdpcmLevel))};
    }
    return {};
}

template <const OplKind& K>
std::string_view NameOpl(int channel) {
    if (channel >= 0 && channel < K.fmChannels) return kFmNames[size_t(channel)];
    if (channel >= K.FirstRhythm() && channel < K.Adpcm()) return kRhythmNames[size_t(channel - K.FirstRhythm())];
    if (K.adpcm && channel == K.Adpcm()) return "ADPCM";
    return "";
}

template <const OplKind& K>
constexpr ChipModel OplModel() {
    return {K.Channels(), &ApplyOpl<K>, &HearOpl<K>, &NameOpl<K>};
}

// --- OPLL ---------------------------------------------------------------------

constexpr uint8_t kUserFirst = 0x00;
constexpr uint8_t kUserLast = 0x07;
constexpr uint8_t kOpllRhythm = 0x0E;
constexpr uint8_t kOpllTest = 0x0F;
constexpr uint8_t kOpllFnumberLow = 0x10;
constexpr uint8_t kOpllKeyBlock = 0x20;     // sustain, key, block, F-number bit 8
constexpr uint8_t kOpllInstrument = 0x30;   // instrument, volume
constexpr uint8_t kOpllSustain = 0x20;
constexpr uint8_t kOpllKeyOn = 0x10;
constexpr int kOpllChannels = 9;
constexpr int kOpllFnumberBits = 9;

uint8_t OpllInstrumentOf(const ChipRegisters& s, int channel) {
    return s.Reg(0, uint8_t(kOpllInstrument + channel)) >> 4;
}

uint32_t OpllTimbre(const ChipRegisters& s, int channel) {
    const uint8_t instrument = OpllInstrumentOf(s, channel);
    Digest d;
    d.Add(instrument);
    if (instrument == 0) {
        for (uint8_t r = kUserFirst; r <= kUserLast; ++r) d.Add(s.Reg(0, r));
    }
    return d.value;
}

WriteEffect ApplyOpll(ChipRegisters& s, uint8_t port, uint8_t reg, uint8_t data) {
    if (port != 0 || reg == kOpllTest) return {0, 0, true};
    uint8_t& slot = s.regs[reg];
    const uint8_t before = slot;
    if (before == data) return {};
    slot = data;
    if (reg <= kUserLast) {
        WriteEffect effect;
        for (int c = 0; c < kOpllChannels; ++c) {
            if (OpllInstrumentOf(s, c) != 0) continue;
            s.timbre[size_t(c)] = OpllTimbre(s, c);
            effect.touched |= Bit(c);
        }
        return effect;
    }
    if (reg == kOpllRhythm) {
        return {RhythmOwnedTouch(before, data), RhythmHits(before, data, kOpllChannels), false};
    }
    const int channel = reg & 0x0F;
    if (reg < kOpllFnumberLow || channel >= kOpllChannels || reg >= kOpllInstrument + 0x10) return {};
    switch (reg & 0xF0) {
        case kOpllKeyBlock: {
            const bool keyedOn = (before & kOpllKeyOn) == 0 && (data & kOpllKeyOn) != 0;
            const bool owned = channel >= kRhythmOwnedFirst && (s.Reg(0, kOpllRhythm) & kRhythmMode) != 0;
            return {Bit(channel), keyedOn && !owned ? Bit(channel) : 0, false};
        }
        case kOpllInstrument:
            if (((before ^ data) & 0xF0) != 0) s.timbre[size_t(channel)] = OpllTimbre(s, channel);
            return {Bit(channel), 0, false};
        default:  // kOpllFnumberLow
            return {Bit(channel), 0, false};
    }
}

// Where each rhythm channel's volume sits: register and whether in the high nibble.
struct RhythmVolume {
    uint8_t reg;
    bool high;
};
constexpr std::array<RhythmVolume, kRhythmChannels> kOpllRhythmVolume = {
    {{0x36, false}, {0x37, false}, {0x38, true}, {0x38, false}, {0x37, true}}};

int16_t OpllPitch(const ChipRegisters& s, int channel) {
    const uint8_t keyBlock = s.Reg(0, uint8_t(kOpllKeyBlock + channel));
    const uint32_t fnumber = s.Reg(0, uint8_t(kOpllFnumberLow + channel)) | uint32_t(keyBlock & 1) << 8;
    return SemitoneOfFrequency(fnumber, uint32_t(keyBlock >> 1 & 7), kOpllFnumberBits);
}

ChannelSound HearOpll(const ChipRegisters& s, int channel) {
    if (channel >= kOpllChannels) {
        const int r = channel - kOpllChannels;
        if (r >= kRhythmChannels) return {};
        const RhythmVolume v = kOpllRhythmVolume[size_t(r)];
        const uint8_t volume = s.Reg(0, v.reg);
        return {false, OpllPitch(s, kRhythmHost[size_t(r)]), uint32_t(r + 1),
                uint8_t(v.high ? volume >> 4 : volume & 0x0F)};
    }
    if (channel < 0) return {};
    if (channel >= kRhythmOwnedFirst && (s.Reg(0, kOpllRhythm) & kRhythmMode) != 0) return {};
    const uint8_t keyBlock = s.Reg(0, uint8_t(kOpllKeyBlock + channel));
    if ((keyBlock & kOpllKeyOn) == 0) return {};
    // Volume 15 is the quietest step, still heard. Sustain shapes the release.
    const uint32_t sustain = (keyBlock & kOpllSustain) != 0 ? 0x80000000u : 0;
    return {true, OpllPitch(s, channel), s.timbre[size_t(channel)] ^ sustain,
            uint8_t(s.Reg(0, uint8_t(kOpllInstrument + channel)) & 0x0F)};
}

std::string_view NameOpll(int channel) {
    if (channel >= 0 && channel < kOpllChannels) return kFmNames[size_t(channel)];
    if (channel >= kOpllChannels && channel < kOpllChannels + kRhythmChannels) {
        return kRhythmNames[size_t(channel - kOpllChannels)];
    }
    return "";
}

}  // namespace

const ChipModel kOpl = OplModel<kOplKind>();
const ChipModel kOpl2 = OplModel<kOpl2Kind>();
const ChipModel kOpl3 = OplModel<kOpl3Kind>();
const ChipModel kY8950 = OplModel<kY8950Kind>();
// The OPL4's FM part is an OPL3 on ports 0 and 1; its port 2 is compared by bytes.
const ChipModel kOpl4Fm = OplModel<kOpl3Kind>();
const ChipModel kOpll{kOpllChannels + kRhythmChannels, &ApplyOpll, &HearOpll, &NameOpll};

}  // namespace vemto::chip_models
