// What the OPL family, OPLL, DCSG and SCC models hear: notes an octave apart
// twelve semitones apart, vibrato within a semitone unheard, silence when keyed
// off or at the quietest level, values written again and writes to silent
// channels changing nothing, timbre only from timbre registers, attacks for
// key-ons and rhythm hits, and any write at all handled safely.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/chip_models.h"

namespace vemto {
namespace {

// One register write in the order the models take it: port, register, data. Tests list these in
// braces, Played::Apply runs them in list order, and Played::Hear then reads a channel from the
// registers they left behind.
struct Write {
    uint8_t port;
    uint8_t reg;
    uint8_t data;
};

// A model with its registers: applies writes (their effects joined) and hears channels.
class Played {
public:
    // Keeps a reference and not a copy, so the model must outlive this object. The registers start
    // default-constructed, which makes each new Played a chip nothing has been written to.
    explicit Played(const ChipModel& model) : model_(model) {}

    // The masks are OR-ed, so the result says that a channel was touched or attacked somewhere in
    // the list, not by which write or how often. A check on one write's own effect has to pass
    // that write alone. An empty list returns a default WriteEffect.
    WriteEffect Apply(std::initializer_list<Write> writes) {
        WriteEffect all;
        for (const Write& w : writes) {
            const WriteEffect effect = model_.apply(state_, w.port, w.reg, w.data);
            all.touched |= effect.touched;
            all.attacked |= effect.attacked;
            all.asBytes = all.asBytes || effect.asBytes;
        }
        return all;
    }
    // Hearing leaves the registers as they are, so a test can call it repeatedly between writes
    // and compare the results.
    ChannelSound Hear(int channel) const { return model_.hear(state_, channel); }

private:
    const ChipModel& model_;
    ChipRegisters state_;
};

// The one is widened to 64 bits before the shift, since a plain int would overflow from channel 31
// on. The channel must be 0 to 63; a shift by 64 is undefined.
uint64_t Bit(int channel) { return uint64_t(1) << channel; }

// --- OPL family ----------------------------------------------------------------

constexpr uint8_t kSlots[9] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

// One FM channel of an OPL-family chip, by port and channel of the port.
struct OplChannel {
    uint8_t port;
    int local;
    // The model numbers the second port's nine channels after the first port's: port 1, local 2
    // gives 1 * 9 + 2 = 11, the twelfth channel counted from zero.
    int Index() const { return port * 9 + local; }
    uint8_t Modulator() const { return kSlots[local]; }
    // The second operator's slot lies three above the first's. Local channel 4 has slots 0x09 and
    // 0x0C, so its carrier level is register 0x4C.
    uint8_t Carrier() const { return uint8_t(kSlots[local] + 3); }
    // The byte is passed whole: the low six bits attenuate (0 is loudest, 0x3F quietest) and the
    // top two are key scale. A level of 0x50 is therefore key scale 1 at attenuation 0x10.
    Write Level(uint8_t slot, uint8_t level) const { return {port, uint8_t(0x40 + slot), level}; }
    // Carries only the low eight bits. The upper two travel in Key, so using this alone is right
    // only while the new number shares them with the last Key, as 0x244, 0x245 and 0x243 do.
    Write Fnumber(uint32_t fnumber) const { return {port, uint8_t(0xA0 + local), uint8_t(fnumber & 0xFF)}; }
    // Packs the key bit 0x20, the block in bits 2 to 4 and the top two frequency bits: Key(true,
    // 4, 0x244) gives 0x20 | 0x10 | 0x02 = 0x32. The block must stay within 7 and the number
    // within 0x3FF, or they spill into the bits above them.
    Write Key(bool on, uint32_t block, uint32_t fnumber) const {
        return {port, uint8_t(0xB0 + local), uint8_t((on ? 0x20 : 0) | block << 2 | fnumber >> 8)};
    }
};

struct OplCase {
    const char* name;
    const ChipModel* model;
    OplChannel channel;
};

// The list is built on the first call and kept for the rest of the run, so the returned reference
// stays valid. The cases cover the first and ninth channel of a port as well as both ports, which
// exercises the slot table and the port offset.
const std::vector<OplCase>& OplCases() {
    static const std::vector<OplCase> cases = {
        {"OPL channel 1", &chip_models::kOpl, {0, 0}},    {"OPL2 channel 5", &chip_models::kOpl2, {0, 4}},
        {"Y8950 channel 9", &chip_models::kY8950, {0, 8}}, {"OPL3 channel 1", &chip_models::kOpl3, {0, 0}},
        {"OPL3 channel 12", &chip_models::kOpl3, {1, 2}},  {"OPL4 channel 18", &chip_models::kOpl4Fm, {1, 8}},
    };
    return cases;
}

// Every step works on the registers the earlier ones left, so the order matters within a case;
// each case starts again with a fresh chip.
TEST(OplModel, NotesOfEveryChip) {
    for (const OplCase& c : OplCases()) {
        SCOPED_TRACE(c.name);
        Played chip(*c.model);
        const OplChannel ch = c.channel;
        const int i = ch.Index();
        // The two levels differ so that a loudness of 0x10 can only have come from the carrier.
        chip.Apply({ch.Level(ch.Modulator(), 0x20), ch.Level(ch.Carrier(), 0x10)});

        const WriteEffect on = chip.Apply({ch.Fnumber(0x244), ch.Key(true, 4, 0x244)});
        EXPECT_EQ(on.attacked, Bit(i));
        EXPECT_FALSE(on.asBytes);
        const ChannelSound low = chip.Hear(i);
        EXPECT_TRUE(low.sounding);
        EXPECT_EQ(low.loudness, 0x10);

        chip.Apply({ch.Key(true, 5, 0x244)});
        const ChannelSound high = chip.Hear(i);
        // One block higher doubles the frequency, which is exactly twelve semitones, with the
        // frequency number unchanged.
        EXPECT_EQ(high.pitch, low.pitch + 12);

        // Vibrato a step either side stays on the note; no new attack while keyed.
        const WriteEffect wobble = chip.Apply({ch.Fnumber(0x245), ch.Fnumber(0x243)});
        EXPECT_EQ(wobble.attacked, 0u);
        // Compares the whole ChannelSound, so the wobble may not shift instrument or loudness
        // either. One step at 0x244 is about three cents, far below a semitone.
        EXPECT_EQ(chip.Hear(i), high);

        // The wobble ended on 0x243, so both bytes, 0x43 and 0x36, are already in the registers.
        // The key bit is set in the second one, yet a key that is already down must not count as a
        // new attack.
        const WriteEffect again = chip.Apply({ch.Fnumber(0x243), ch.Key(true, 5, 0x243)});
        EXPECT_EQ(again.touched, 0u);
        EXPECT_EQ(again.attacked, 0u);

        chip.Apply({ch.Key(false, 5, 0x243)});
        EXPECT_FALSE(chip.Hear(i).sounding);
        // Sets a new pitch and the loudest level with the key bit clear. Neither may make the
        // channel sound before it is keyed.
        chip.Apply({ch.Fnumber(0x2A0), ch.Key(false, 6, 0x2A0), ch.Level(ch.Carrier(), 0)});
        EXPECT_FALSE(chip.Hear(i).sounding);

        // The key byte goes from 0x1A to 0x3A: pitch and block were set in advance and only the
        // key bit rises, which is what makes the attack.
        EXPECT_EQ(chip.Apply({ch.Key(true, 6, 0x2A0)}).attacked, Bit(i));
        EXPECT_TRUE(chip.Hear(i).sounding);
        // 0x3F is the full six-bit attenuation. The key is still on, so the silence comes from the
        // level alone.
        chip.Apply({ch.Level(ch.Carrier(), 0x3F)});
        EXPECT_FALSE(chip.Hear(i).sounding);
    }
}

TEST(OplModel, HeardOperatorsFollowTheConnection) {
    Played chip(chip_models::kOpl2);
    const OplChannel ch{0, 2};
    chip.Apply({ch.Level(ch.Modulator(), 0x3F), ch.Level(ch.Carrier(), 0x08), ch.Fnumber(0x200),
                ch.Key(true, 4, 0x200)});
    EXPECT_TRUE(chip.Hear(2).sounding) << "a silent modulator leaves the carrier heard";
    EXPECT_EQ(chip.Hear(2).loudness, 0x08);

    // The levels trade places while the connection register 0xC2 is still 0, which means FM. The
    // loud first operator must then not count as heard.
    chip.Apply({ch.Level(ch.Modulator(), 0x04), ch.Level(ch.Carrier(), 0x3F)});
    EXPECT_FALSE(chip.Hear(2).sounding) << "FM: only the second operator is heard";

    // Bit 0 of 0xC0 plus the channel selects the additive connection. The levels are now 0x04 and
    // 0x3F, and the expected loudness is the lower value because a lower attenuation is louder.
    chip.Apply({{0, 0xC2, 0x01}});
    EXPECT_TRUE(chip.Hear(2).sounding) << "additive: both operators are heard";
    EXPECT_EQ(chip.Hear(2).loudness, 0x04);
}

TEST(OplModel, TimbreComesFromTimbreRegistersOnly) {
    const OplChannel ch{0, 1};
    // The two flags say whether instrument and loudness should differ after the write. Pitch has
    // no flag because no case may move it.
    struct Case {
        const char* what;
        Write write;
        bool timbre;
        bool loudness;
    };
    // Each write is tried on its own chip, whose untouched timbre registers are 0. The key scale
    // row writes 0x50, which keeps the attenuation of 0x10 set beforehand, so timbre changes and
    // loudness must not; 0x11 in the next row does the opposite.
    const Case cases[] = {
        {"attack and decay", {0, uint8_t(0x60 + ch.Carrier()), 0xF2}, true, false},
        {"sustain and release", {0, uint8_t(0x80 + ch.Modulator()), 0x35}, true, false},
        {"multiple", {0, uint8_t(0x20 + ch.Modulator()), 0x02}, true, false},
        {"feedback", {0, 0xC1, 0x0E}, true, false},
        {"modulator level", ch.Level(ch.Modulator(), 0x18), true, false},
        {"carrier key scale", ch.Level(ch.Carrier(), 0x50), true, false},
        {"carrier level", ch.Level(ch.Carrier(), 0x11), false, true},
        {"tremolo and vibrato bits", {0, uint8_t(0x20 + ch.Carrier()), 0xC0}, false, false},
        {"LFO depths", {0, 0xBD, 0xC0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Played chip(chip_models::kOpl2);
        chip.Apply({ch.Level(ch.Carrier(), 0x10), ch.Fnumber(0x1C0), ch.Key(true, 3, 0x1C0)});
        const ChannelSound before = chip.Hear(1);
        // Without a sounding note the comparisons below would prove nothing, so the test stops
        // here.
        ASSERT_TRUE(before.sounding);
        chip.Apply({c.write});
        const ChannelSound after = chip.Hear(1);
        EXPECT_TRUE(after.sounding);
        // Comparing the inequality with the flag checks both directions: a change where one is due
        // and none where it is not.
        EXPECT_EQ(after.instrument != before.instrument, c.timbre);
        EXPECT_EQ(after.loudness != before.loudness, c.loudness);
        EXPECT_EQ(after.pitch, before.pitch);
    }

    // Nor do the LFO bits count when another change works the timbre out again.
    Played plain(chip_models::kOpl2);
    Played wobbling(chip_models::kOpl2);
    for (Played* chip : {&plain, &wobbling}) {
        chip->Apply({ch.Level(ch.Carrier(), 0x10), ch.Fnumber(0x1C0), ch.Key(true, 3, 0x1C0)});
    }
    // Each operator's low bits become 1 on both chips, a real timbre change from 0. The chips then
    // differ only in the top bits, 0xC0 and 0x80, which must drop out of the result.
    wobbling.Apply({{0, uint8_t(0x20 + ch.Carrier()), 0xC1}, {0, uint8_t(0x20 + ch.Modulator()), 0x81}});
    plain.Apply({{0, uint8_t(0x20 + ch.Carrier()), 0x01}, {0, uint8_t(0x20 + ch.Modulator()), 0x01}});
    EXPECT_EQ(wobbling.Hear(1), plain.Hear(1));
}

TEST(OplModel, WaveformCountsWhereTheChipSelectsIt) {
    struct Case {
        const char* what;
        const ChipModel* model;
        bool enable;  // write the OPL2's waveform select enable first
        bool timbre;
    };
    // The first row turns the select enable on for a chip that has no waveforms, to show that the
    // bit is not honoured there. The last leaves it off for a chip that does not need it.
    const Case cases[] = {
        {"OPL has one waveform", &chip_models::kOpl, true, false},
        {"OPL2 without select enable", &chip_models::kOpl2, false, false},
        {"OPL2 with select enable", &chip_models::kOpl2, true, true},
        {"OPL3 always selects", &chip_models::kOpl3, false, true},
    };
    const OplChannel ch{0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Played chip(*c.model);
        // Written before the first hearing, so an effect of this write itself would not be
        // mistaken for one of the waveform write.
        if (c.enable) chip.Apply({{0, 0x01, 0x20}});
        chip.Apply({ch.Level(ch.Carrier(), 0x00), ch.Fnumber(0x1C0), ch.Key(true, 3, 0x1C0)});
        const uint32_t before = chip.Hear(0).instrument;
        // The carrier of channel 0 is slot 3, so this is register 0xE3 with waveform 1. The level
        // is 0 and the note is keyed, which leaves the waveform as the only change.
        chip.Apply({{0, uint8_t(0xE0 + ch.Carrier()), 0x01}});
        EXPECT_EQ(chip.Hear(0).instrument != before, c.timbre);
    }
}

// One chip is carried through entering rhythm mode, striking drums and leaving again. Register
// 0xBD holds the mode in 0x20 and the five drum keys in the bits below, and a hit is a key bit
// that rises while the mode is on.
TEST(OplModel, RhythmHitsAreAttacksAndTakeChannelsSevenToNine) {
    struct Case {
        const ChipModel* model;
        // The drums are numbered after the FM channels, so this is 9 on the one-port chips and 18
        // on the OPL3.
        int firstRhythm;
    };
    for (const Case c : {Case{&chip_models::kOpl2, 9}, Case{&chip_models::kOpl3, 18}, Case{&chip_models::kY8950, 9}}) {
        SCOPED_TRACE(c.firstRhythm);
        Played chip(*c.model);
        const OplChannel ch7{0, 6};
        chip.Apply({ch7.Level(ch7.Carrier(), 0), ch7.Fnumber(0x200), ch7.Key(true, 4, 0x200)});
        ASSERT_TRUE(chip.Hear(6).sounding);

        EXPECT_EQ(chip.Apply({{0, 0xBD, 0x10}}).attacked, 0u) << "keys count only in rhythm mode";
        // Enters the mode with every drum key clear. That also drops the 0x10 written just before,
        // so the next 0x30 is a true rising edge.
        const WriteEffect mode = chip.Apply({{0, 0xBD, 0x20}});
        EXPECT_NE(mode.touched & Bit(6), 0u);
        EXPECT_FALSE(chip.Hear(6).sounding) << "channel 7 plays the bass drum now";

        EXPECT_EQ(chip.Apply({{0, 0xBD, 0x30}}).attacked, Bit(c.firstRhythm)) << "bass drum";
        EXPECT_EQ(chip.Apply({{0, 0xBD, 0x30}}).attacked, 0u) << "a key held is no new hit";
        // All five keys are down now, but the bass drum was already held and so is missing from
        // the expected mask.
        EXPECT_EQ(chip.Apply({{0, 0xBD, 0x3F}}).attacked, Bit(c.firstRhythm + 1) | Bit(c.firstRhythm + 2) |
                                                              Bit(c.firstRhythm + 3) | Bit(c.firstRhythm + 4));
        // The 0x20 lets go of every key and the 0x28 presses only 0x08, so one list shows that a
        // release in between makes the same drum strike again.
        EXPECT_EQ(chip.Apply({{0, 0xBD, 0x20}, {0, 0xBD, 0x28}}).attacked, Bit(c.firstRhythm + 1)) << "snare again";
        EXPECT_FALSE(chip.Hear(c.firstRhythm).sounding) << "a hit is a one-shot";
        // Channel 7's own key changes are no notes while the drums have it. They leave the key
        // down, which the last check relies on.
        EXPECT_EQ(chip.Apply({ch7.Key(false, 4, 0x200), ch7.Key(true, 4, 0x200)}).attacked, 0u);

        chip.Apply({{0, 0xBD, 0x00}});
        EXPECT_TRUE(chip.Hear(6).sounding) << "out of rhythm mode channel 7 plays its note again";
    }
}

// Walks the same registers through a two-operator voice, a paired one and back. Port 1, local 0
// and 3 are model channels 9 and 12, and the second channel's slots are 0x08 and 0x0B.
TEST(OplModel, FourOperatorVoiceSoundsThroughItsFirstChannel) {
    Played chip(chip_models::kOpl3);
    const OplChannel first{1, 0};   // channel 10
    const OplChannel second{1, 3};  // channel 13
    // FM-FM: of the four operators only the second channel's second is heard.
    chip.Apply({first.Level(first.Modulator(), 0x00), first.Level(first.Carrier(), 0x3F),
                second.Level(second.Modulator(), 0x00), second.Level(second.Carrier(), 0x0C), first.Fnumber(0x200),
                first.Key(true, 4, 0x200)});
    EXPECT_FALSE(chip.Hear(9).sounding) << "two operators: the carrier is silent";

    // Register 0x05 bit 0 switches the OPL3 features on and 0x08 in register 0x04 pairs channels
    // 10 and 13. Both connection bits are still 0, so the chain is FM throughout and the voice
    // takes its loudness, 0x0C, from the last operator.
    const WriteEffect paired = chip.Apply({{1, 0x05, 0x01}, {1, 0x04, 0x08}});
    EXPECT_NE(paired.touched & Bit(9), 0u);
    const ChannelSound voice = chip.Hear(9);
    EXPECT_TRUE(voice.sounding);
    EXPECT_EQ(voice.loudness, 0x0C);

    EXPECT_EQ(chip.Apply({second.Key(true, 4, 0x200)}).attacked, 0u) << "the second half keys nothing";
    EXPECT_FALSE(chip.Hear(12).sounding);

    // Slot 0x08 belongs to channel 13's registers but shapes the voice heard on channel 10, so
    // both must be reported even though channel 13 is silent by itself.
    const WriteEffect timbre = chip.Apply({{1, uint8_t(0x60 + second.Modulator()), 0x44}});
    EXPECT_EQ(timbre.touched, Bit(9) | Bit(12));
    EXPECT_NE(chip.Hear(9).instrument, voice.instrument);

    // Only the feature bit is cleared; the pairing bit stays in register 0x04 and must be ignored
    // without it. Channel 10 falls back to its own carrier at 0x3F.
    chip.Apply({{1, 0x05, 0x00}});
    EXPECT_FALSE(chip.Hear(9).sounding) << "without NEW the chip has no 4-operator voices";
}

// asBytes marks a write the model does not interpret. The rows that expect false are as important
// as the others: they show that a neighbouring port or register is still followed.
TEST(OplModel, WritesItDoesNotFollowAreComparedByBytes) {
    struct Case {
        const char* what;
        const ChipModel* model;
        Write write;
        bool asBytes;
    };
    const Case cases[] = {
        {"OPL4 wave-table port", &chip_models::kOpl4Fm, {2, 0x08, 0x12}, true},
        {"OPL4 FM second port", &chip_models::kOpl4Fm, {1, 0xA0, 0x12}, false},
        {"OPL2 has one port", &chip_models::kOpl2, {1, 0xA0, 0x12}, true},
        {"OPL3 has two ports", &chip_models::kOpl3, {2, 0xA0, 0x12}, true},
        {"note select", &chip_models::kOpl3, {0, 0x08, 0x40}, true},
        {"Y8950 ADPCM data", &chip_models::kY8950, {0, 0x0F, 0x77}, true},
        {"Y8950 DAC data", &chip_models::kY8950, {0, 0x15, 0x77}, true},
        {"Y8950 delta-N", &chip_models::kY8950, {0, 0x10, 0x77}, false},
        {"OPLL test", &chip_models::kOpll, {0, 0x0F, 0x01}, true},
        {"OPLL has one port", &chip_models::kOpll, {1, 0x10, 0x01}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Played chip(*c.model);
        EXPECT_EQ(chip.Apply({c.write}).asBytes, c.asBytes);
    }
}

// Writes start and stop addresses, then the control register 0x07, where 0x80 starts playback and
// 0x01 resets.
TEST(OplModel, Y8950AdpcmStartsAreHits) {
    Played chip(chip_models::kY8950);
    // Nine FM channels and five drums come first, which puts the sample channel at 9 + 5 = 14, the
    // last of 15.
    constexpr int kAdpcm = 14;
    EXPECT_EQ(chip.Apply({{0, 0x09, 0x00}, {0, 0x0B, 0x10}, {0, 0x07, 0xA0}}).attacked, Bit(kAdpcm));
    // Unlike the drum keys, the start bit needs no release in between: the same byte again is
    // another hit.
    EXPECT_EQ(chip.Apply({{0, 0x07, 0xA0}}).attacked, Bit(kAdpcm)) << "each start plays the sample again";
    EXPECT_EQ(chip.Apply({{0, 0x07, 0x01}}).attacked, 0u) << "a reset stops it";
    EXPECT_FALSE(chip.Hear(kAdpcm).sounding);
    EXPECT_EQ(chip_models::kY8950.channels, 15);
}

// --- OPLL ------------------------------------------------------------------------

Write OpllKey(int channel, bool on, uint32_t block, uint32_t fnumber) {
    // Packs the key bit 0x10, the block in bits 1 to 3 and frequency bit 8. Channel 3 in block 4
    // with 0x120 gives 0x10 | 0x08 | 0x01 = 0x19 to register 0x23. The frequency number has nine
    // bits, so it must not exceed 0x1FF.
    return {0, uint8_t(0x20 + channel), uint8_t((on ? 0x10 : 0) | block << 1 | fnumber >> 8)};
}
Write OpllFnumber(int channel, uint32_t fnumber) { return {0, uint8_t(0x10 + channel), uint8_t(fnumber & 0xFF)}; }
// The instrument is the high nibble and the volume the low one, so instrument 1 at volume 5 is
// 0x15. Both must stay within 15, since nothing masks them here.
Write OpllInstrument(int channel, uint8_t instrument, uint8_t volume) {
    return {0, uint8_t(0x30 + channel), uint8_t(instrument << 4 | volume)};
}

TEST(OpllModel, Notes) {
    Played chip(chip_models::kOpll);
    const WriteEffect on = chip.Apply({OpllInstrument(3, 1, 5), OpllFnumber(3, 0x120), OpllKey(3, true, 4, 0x120)});
    EXPECT_EQ(on.attacked, Bit(3));
    const ChannelSound low = chip.Hear(3);
    EXPECT_TRUE(low.sounding);
    EXPECT_EQ(low.loudness, 5);

    chip.Apply({OpllKey(3, true, 5, 0x120)});
    const ChannelSound high = chip.Hear(3);
    EXPECT_EQ(high.pitch, low.pitch + 12);
    chip.Apply({OpllFnumber(3, 0x121)});
    EXPECT_EQ(chip.Hear(3), high) << "vibrato within the semitone";
    EXPECT_EQ(chip.Apply({OpllFnumber(3, 0x121)}).touched, 0u);

    // The OPLL's volume has no off position: 15 is only the quietest step, unlike the 0x3F of the
    // OPL tests.
    chip.Apply({OpllInstrument(3, 1, 15)});
    EXPECT_TRUE(chip.Hear(3).sounding) << "volume 15 is quiet, not silent";
    EXPECT_EQ(chip.Hear(3).loudness, 15);

    chip.Apply({OpllKey(3, false, 5, 0x121)});
    EXPECT_FALSE(chip.Hear(3).sounding);
    // Register 0x30 plus the channel holds both values, so this also changes the instrument and
    // sets the loudest volume, still without a key.
    chip.Apply({OpllFnumber(3, 0x160), OpllInstrument(3, 2, 0)});
    EXPECT_FALSE(chip.Hear(3).sounding) << "writes to a channel keyed off";
    EXPECT_EQ(chip.Apply({OpllKey(3, true, 5, 0x160)}).attacked, Bit(3));
}

TEST(OpllModel, InstrumentAndTheUserInstrument) {
    Played chip(chip_models::kOpll);
    // The low frequency bytes are never written, so both channels play number 0x100 in block 4 and
    // differ only in instrument: 0, the user's own, against preset 3.
    chip.Apply({OpllInstrument(0, 0, 0), OpllKey(0, true, 4, 0x120), OpllInstrument(1, 3, 0),
                OpllKey(1, true, 4, 0x120)});
    const ChannelSound user = chip.Hear(0);
    const ChannelSound preset = chip.Hear(1);
    EXPECT_NE(user.instrument, preset.instrument);

    // Registers 0x00 to 0x07 define the user instrument for the whole chip, so one write concerns
    // every channel that has instrument 0 selected.
    const WriteEffect edit = chip.Apply({{0, 0x04, 0xF3}});
    EXPECT_NE(edit.touched & Bit(0), 0u);
    EXPECT_EQ(edit.touched & Bit(1), 0u) << "only channels set to the user instrument";
    EXPECT_NE(chip.Hear(0).instrument, user.instrument);
    EXPECT_EQ(chip.Hear(1).instrument, preset.instrument);

    chip.Apply({OpllInstrument(1, 4, 0)});
    EXPECT_NE(chip.Hear(1).instrument, preset.instrument);
    // Going to 4 and back shows that the instrument value follows from the present registers and
    // not from the path taken to them.
    chip.Apply({OpllInstrument(1, 3, 0)});
    EXPECT_EQ(chip.Hear(1).instrument, preset.instrument) << "the same instrument again sounds the same";
}

TEST(OpllModel, RhythmHits) {
    Played chip(chip_models::kOpll);
    chip.Apply({OpllInstrument(7, 1, 0), OpllKey(7, true, 4, 0x120)});
    ASSERT_TRUE(chip.Hear(7).sounding);
    const WriteEffect mode = chip.Apply({{0, 0x0E, 0x20}});
    EXPECT_NE(mode.touched & Bit(7), 0u);
    EXPECT_FALSE(chip.Hear(7).sounding) << "channel 8 plays the rhythm";
    EXPECT_EQ(chip.Apply({{0, 0x0E, 0x30}}).attacked, Bit(9)) << "bass drum";
    EXPECT_EQ(chip.Apply({{0, 0x0E, 0x30}}).attacked, 0u);
    // 0x21 releases the bass drum and presses the high hat in one byte; only the rising bit
    // counts. The drums are numbered 9 to 13 in falling bit order, bass drum first.
    EXPECT_EQ(chip.Apply({{0, 0x0E, 0x21}}).attacked, Bit(13)) << "high hat";
    EXPECT_FALSE(chip.Hear(13).sounding);
    EXPECT_EQ(chip_models::kOpll.name(13), "HH");
}

// --- DCSG ------------------------------------------------------------------------

Write DcsgByte(uint8_t byte) { return {0, 0, byte}; }
// Bit 7 marks a latch byte, followed by the channel, the attenuation flag and four data bits.
// Channel 1's attenuation of 2 becomes 0x80 | 0x20 | 0x10 | 0x02 = 0xB2.
Write DcsgLatch(int channel, bool attenuation, uint8_t low) {
    return DcsgByte(uint8_t(0x80 | channel << 5 | (attenuation ? 0x10 : 0) | (low & 0x0F)));
}

// Splits a ten-bit period over two bytes: 0x1FC on channel 1 goes out as 0xAC and 0x1F. The second
// has no channel of its own and lands in the register latched last, so nothing may be written
// between them.
WriteEffect SetDcsgPeriod(Played& chip, int channel, uint32_t period) {
    return chip.Apply({DcsgLatch(channel, false, uint8_t(period & 0x0F)), DcsgByte(uint8_t(period >> 4 & 0x3F))});
}

TEST(DcsgModel, ToneNotes) {
    Played chip(chip_models::kDcsg);
    SetDcsgPeriod(chip, 1, 0x0FE);
    // Attenuation 0 would be the loudest level, so an unwritten chip has to start at the silent
    // end.
    EXPECT_FALSE(chip.Hear(1).sounding) << "the chip starts silent";
    const WriteEffect on = chip.Apply({DcsgLatch(1, true, 2)});
    EXPECT_EQ(on.touched, Bit(1));
    EXPECT_EQ(on.attacked, 0u) << "out of silence is heard as the change to sounding, not as a key";
    const ChannelSound high = chip.Hear(1);
    EXPECT_TRUE(high.sounding);
    EXPECT_EQ(high.loudness, 2);

    // Twice the period of 0x0FE halves the frequency, hence exactly twelve semitones down.
    SetDcsgPeriod(chip, 1, 0x1FC);
    const ChannelSound low = chip.Hear(1);
    EXPECT_EQ(low.pitch, high.pitch - 12);
    EXPECT_EQ(SetDcsgPeriod(chip, 1, 0x1FD).attacked, 0u);
    EXPECT_EQ(chip.Hear(1), low) << "vibrato within the semitone";
    EXPECT_EQ(SetDcsgPeriod(chip, 1, 0x1FD).touched, 0u) << "the same period again";

    chip.Apply({DcsgLatch(1, true, 15)});
    EXPECT_FALSE(chip.Hear(1).sounding);
    SetDcsgPeriod(chip, 1, 0x080);
    EXPECT_FALSE(chip.Hear(1).sounding) << "writes to a silent channel";
    EXPECT_FALSE(chip.Hear(0).sounding);
}

// In the noise control value bit 2 picks white over periodic noise and the low two bits the rate:
// 0x4, 0x5 and 0x7 are white at rates 0, 1 and 3, and 0x1 is periodic at rate 1.
TEST(DcsgModel, NoiseRateAndChannelThreesTone) {
    Played chip(chip_models::kDcsg);
    const WriteEffect on = chip.Apply({DcsgLatch(3, false, 0x4), DcsgLatch(3, true, 0)});
    EXPECT_EQ(on.touched, Bit(3));
    EXPECT_EQ(on.attacked, 0u) << "the noise set while silent, then heard: no restart";
    const ChannelSound fast = chip.Hear(3);
    EXPECT_TRUE(fast.sounding);
    EXPECT_EQ(chip.Apply({DcsgLatch(3, false, 0x4)}).attacked, Bit(3)) << "each control write restarts the noise";

    chip.Apply({DcsgLatch(3, false, 0x5)});
    EXPECT_NE(chip.Hear(3).pitch, fast.pitch) << "another rate";
    chip.Apply({DcsgLatch(3, false, 0x1)});
    EXPECT_NE(chip.Hear(3).instrument, fast.instrument) << "periodic instead of white";

    chip.Apply({DcsgLatch(3, false, 0x7)});
    const int16_t following = chip.Hear(3).pitch;
    // One period write changes two channels: the tone of index 2 and the noise that is clocked
    // from it.
    const WriteEffect tone = SetDcsgPeriod(chip, 2, 0x200);
    EXPECT_NE(tone.touched & Bit(3), 0u) << "rate 3 follows channel 3's period";
    EXPECT_NE(chip.Hear(3).pitch, following);
}

TEST(DcsgModel, OtherPortsAreComparedByBytes) {
    Played chip(chip_models::kDcsg);
    EXPECT_TRUE(chip.Apply({{1, 0, 0xFF}}).asBytes);
    EXPECT_FALSE(chip.Apply({DcsgByte(0x9F)}).asBytes);
}

// --- SCC -------------------------------------------------------------------------

WriteEffect SetSccPeriod(Played& chip, int channel, uint32_t period) {
    // The low byte goes to an even register and the rest to the next odd one, on port 1. Channel 2
    // with 0x1FF writes 0xFF to register 4 and 0x01 to register 5.
    return chip.Apply({{1, uint8_t(2 * channel), uint8_t(period & 0xFF)}, {1, uint8_t(2 * channel + 1), uint8_t(period >> 8)}});
}

TEST(SccModel, Notes) {
    Played chip(chip_models::kScc);
    // The SCC divides by the period plus one, so 0x1FF and the later 0x3FF stand for 0x200 and
    // 0x400, exactly an octave apart.
    SetSccPeriod(chip, 2, 0x1FF);
    chip.Apply({{2, 2, 0x0C}});
    EXPECT_FALSE(chip.Hear(2).sounding) << "not enabled";
    // The switch bit turning on is the key here, so it is an attack. Volume 0x0C is heard as
    // loudness 15 - 12 = 3, since a larger loudness means quieter.
    EXPECT_EQ(chip.Apply({{3, 0, 0x04}}).attacked, Bit(2));
    const ChannelSound high = chip.Hear(2);
    EXPECT_TRUE(high.sounding);
    EXPECT_EQ(high.loudness, 3);

    SetSccPeriod(chip, 2, 0x3FF);
    const ChannelSound low = chip.Hear(2);
    EXPECT_EQ(low.pitch, high.pitch - 12);
    SetSccPeriod(chip, 2, 0x3FD);
    EXPECT_EQ(chip.Hear(2), low) << "vibrato within the semitone";
    EXPECT_EQ(SetSccPeriod(chip, 2, 0x3FD).touched, 0u);
    EXPECT_EQ(chip.Apply({{3, 0, 0x04}}).touched, 0u) << "enabled again";

    chip.Apply({{2, 2, 0xF0}});
    EXPECT_FALSE(chip.Hear(2).sounding) << "volume 0 (the high nibble is not the volume)";
    // The volume is raised from 0 again first, so that the silence checked next is owed to the
    // switch alone.
    chip.Apply({{2, 2, 0x01}, {3, 0, 0x00}});
    EXPECT_FALSE(chip.Hear(2).sounding) << "disabled";
    SetSccPeriod(chip, 2, 0x100);
    EXPECT_FALSE(chip.Hear(2).sounding);
}

TEST(SccModel, WaveformIsTimbreAndChannelFiveSharesChannelFours) {
    Played chip(chip_models::kScc);
    // Enables all five channels and gives the four compared below full volume. The waveforms are
    // still all zero.
    chip.Apply({{3, 0, 0x1F}, {2, 0, 0x0F}, {2, 1, 0x0F}, {2, 3, 0x0F}, {2, 4, 0x0F}});
    const uint32_t first = chip.Hear(0).instrument;
    const uint32_t second = chip.Hear(1).instrument;

    EXPECT_EQ(chip.Apply({{0, 0x05, 0x40}}).touched, Bit(0));
    EXPECT_NE(chip.Hear(0).instrument, first);
    EXPECT_EQ(chip.Hear(1).instrument, second);
    EXPECT_EQ(chip.Apply({{0, 0x05, 0x40}}).touched, 0u) << "the same byte again";
    chip.Apply({{0, 0x05, 0x00}});
    EXPECT_EQ(chip.Hear(0).instrument, first) << "the waveform as before sounds as before";

    // Each waveform takes 32 bytes, so 0x70 lies in the fourth (0x60 to 0x7F), which the fifth
    // channel plays too. Both channels must be reported.
    EXPECT_EQ(chip.Apply({{0, 0x70, 0x80}}).touched, Bit(3) | Bit(4));
    EXPECT_EQ(chip.Hear(3).instrument, chip.Hear(4).instrument);
    EXPECT_NE(chip.Hear(4).instrument, first);

    EXPECT_TRUE(chip.Apply({{4, 0x00, 0x12}}).asBytes) << "SCC+ waveform";
    EXPECT_TRUE(chip.Apply({{5, 0x00, 0x12}}).asBytes) << "test register";
}

// --- Every model -------------------------------------------------------------------

TEST(ChipModelsOfThisFile, AnyWriteIsSafeAndChannelsHaveNames) {
    const ChipModel* models[] = {&chip_models::kOpl,    &chip_models::kOpl2,  &chip_models::kOpl3,
                                 &chip_models::kY8950,  &chip_models::kOpl4Fm, &chip_models::kOpll,
                                 &chip_models::kDcsg,   &chip_models::kScc};
    for (const ChipModel* model : models) {
        ASSERT_GT(model->channels, 0);
        ASSERT_LE(model->channels, 64);
        // Shifting by 64 is undefined, so a model that fills the whole mask is handled apart.
        // Fifteen channels give 0x7FFF.
        const uint64_t all = model->channels == 64 ? ~uint64_t(0) : Bit(model->channels) - 1;
        for (int c = 0; c < model->channels; ++c) {
            const std::string_view name = model->name(c);
            EXPECT_FALSE(name.empty()) << c;
            EXPECT_LE(name.size(), 8u) << c;
        }
        // One state takes every write to a model, so later writes meet whatever the earlier ones
        // left and not a clean chip.
        ChipRegisters state;
        uint64_t stray = 0;  // channel bits past the model's channels
        for (int port = 0; port < 256; ++port) {
            for (int reg = 0; reg < 256; ++reg) {
                for (const uint8_t data : {uint8_t(0xFF), uint8_t(0x5A), uint8_t(0xA5), uint8_t(0x00)}) {
                    const WriteEffect effect = model->apply(state, uint8_t(port), uint8_t(reg), data);
                    // Bits are collected and checked once per model, which spares an expectation
                    // for each of its 262144 writes.
                    stray |= (effect.touched | effect.attacked) & ~all;
                }
            }
            // The results are dropped on purpose: the calls only have to return from whatever
            // state the port's writes have produced.
            for (int c = 0; c < model->channels; ++c) model->hear(state, c);
        }
        EXPECT_EQ(stray, 0u) << model->name(0);
    }
}

}  // namespace
}  // namespace vemto
