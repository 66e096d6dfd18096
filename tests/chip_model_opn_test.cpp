// The chip models of the OPN family (YM2203, YM2608, YM2610, YM2612), the OPM
// (YM2151) and the PSG (AY-3-8910, YM2149): what a channel plays after a run
// of register writes, and what each write tells the tracker.
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/chip_models.h"

namespace vemto {

// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of
// ChannelSound and not in the unnamed one below. A failed comparison then prints the fields
// instead of raw bytes.
void PrintTo(const ChannelSound& sound, std::ostream* out) {
    if (!sound.sounding) {
        *out << "silent";
        return;
    }
    *out << "pitch " << sound.pitch << ", instrument " << sound.instrument << ", loudness " << int(sound.loudness);
}

namespace {

// Comparing with this is stricter than testing sounding: a silent channel must also report the
// default pitch, instrument and loudness, so that leftovers in its registers do not show.
constexpr ChannelSound kSilent{};

// Valid for channels 0 to 63. The widening comes before the shift, or a channel past 30 would not
// fit an int.
uint64_t Bit(int channel) { return uint64_t(1) << channel; }

// A chip's model and state, written to and listened to.
class ModelledChip {
public:
    // ModelOf may yield null for a chip without a model. Model, Write and Hear dereference the
    // pointer unchecked, so HasModel has to be asked first where that is not already certain.
    explicit ModelledChip(Chip chip) : model_(ModelOf(chip)) {}

    bool HasModel() const { return model_ != nullptr; }
    const ChipModel& Model() const { return *model_; }
    // Returns the effect of this one write, not a sum over several, so a test can tell which write
    // of a sequence touched or attacked a channel.
    WriteEffect Write(uint8_t port, uint8_t reg, uint8_t data) { return model_->apply(state_, port, reg, data); }
    ChannelSound Hear(int channel) const { return model_->hear(state_, channel); }

private:
    const ChipModel* model_;
    ChipRegisters state_;
};

// ---------------------------------------------------------------- OPN family FM

struct FmChannel {
    const char* what;
    Chip chip;
    uint8_t port;    // of the channel's registers
    uint8_t within;  // register & 3
    int channel;     // in the model
};

// The model's channel is not always the register position. Port 1 continues after three channels
// on the YM2608 and YM2612 (port 1, position 1 is 3 + 1 = 4), while the YM2610 skips position 0 on
// both ports, so its FM1 sits at position 1 and its FM4 at port 1, position 2.
const FmChannel kFmChannels[] = {
    {"OPN FM1", Chip::Opn, 0, 0, 0},    {"OPN FM3", Chip::Opn, 0, 2, 2},
    {"OPNA FM1", Chip::Opna, 0, 0, 0},  {"OPNA FM5", Chip::Opna, 1, 1, 4},
    {"OPNB FM1", Chip::Opnb, 0, 1, 0},  {"OPNB FM4", Chip::Opnb, 1, 2, 3},
    {"OPN2 FM2", Chip::Opn2, 0, 1, 1},  {"OPN2 FM6", Chip::Opn2, 1, 2, 5},
};

// Operator registers of slots 1-4 at these offsets.
constexpr uint8_t kSlot1 = 0x0, kSlot2 = 0x8, kSlot3 = 0x4, kSlot4 = 0xC;

// Turns register bases into one channel's real addresses, so the same test body runs for every row
// of the table. It holds references to both the chip and the row, and both must outlive it.
class FmVoice {
public:
    FmVoice(ModelledChip& chip, const FmChannel& c) : chip_(chip), c_(c) {}

    WriteEffect Channel(uint8_t base, uint8_t data) { return chip_.Write(c_.port, uint8_t(base + c_.within), data); }
    // The slot offset is added to the base and Channel then adds the position: level 0x40 of slot
    // 4 at position 2 is 0x40 + 0x0C + 2 = 0x4E.
    WriteEffect Operator(uint8_t base, uint8_t slot, uint8_t data) { return Channel(uint8_t(base + slot), data); }
    // Key-on is a single register on port 0 for all channels, with the channel's port moved into
    // bit 2 of the data. All slots of the YM2612's FM6 give 0xF0 | 4 | 2 = 0xF6. Bit 0 of the
    // slots argument is slot 1 and bit 3 is slot 4.
    WriteEffect Key(uint8_t slots) {
        return chip_.Write(0, 0x28, uint8_t(slots << 4 | (c_.port == 1 ? 4 : 0) | c_.within));
    }
    // The high byte must go first, because it is only latched until the low byte arrives.
    // Note(0x26A, 4) writes 0x22 and then 0x6A. The number has eleven bits; a larger one would run
    // into the block.
    void Note(uint16_t number, uint8_t block) {
        Channel(0xA4, uint8_t(block << 3 | number >> 8));
        Channel(0xA0, uint8_t(number));
    }
    // Algorithm 4: slots 2 and 4 carry, 1 and 3 modulate.
    void Instrument() {
        // Feedback is 0 here. The four levels below all differ, so a loudness tells which slot it
        // came from: 0x20, 0x10, 0x30 and 0x08 for slots 1 to 4.
        Channel(0xB0, 0x04);
        Operator(0x30, kSlot1, 0x71);
        Operator(0x40, kSlot1, 0x20);
        Operator(0x40, kSlot3, 0x30);
        Operator(0x40, kSlot2, 0x10);
        Operator(0x40, kSlot4, 0x08);
    }
    ChannelSound Hear() const { return chip_.Hear(c_.channel); }

private:
    ModelledChip& chip_;
    const FmChannel& c_;
};

TEST(OpnFamilyFm, NotesKeyOffAndWritesToASilentChannel) {
    for (const FmChannel& c : kFmChannels) {
        SCOPED_TRACE(c.what);
        ModelledChip chip(c.chip);
        FmVoice voice(chip, c);
        voice.Instrument();
        voice.Note(0x26A, 4);
        // Instrument and pitch are complete at this point; the key alone is missing.
        EXPECT_EQ(voice.Hear(), kSilent) << "not keyed yet";

        const WriteEffect on = voice.Key(0xF);
        EXPECT_EQ(on.attacked, Bit(c.channel));
        const ChannelSound note = voice.Hear();
        ASSERT_TRUE(note.sounding);
        EXPECT_EQ(note.pitch, SemitoneOfFrequency(0x26A, 4, 11));
        EXPECT_EQ(note.loudness, 0x08) << "the loudest carrier";

        voice.Note(0x26A, 5);
        EXPECT_EQ(voice.Hear().pitch, note.pitch + 12);
        // Goes back to block 4 before the small step, so that the result can be compared with the
        // first note in full. From 0x26A to 0x26C is under six cents.
        voice.Note(0x26A, 4);
        voice.Note(0x26C, 4);  // vibrato within the semitone
        EXPECT_EQ(voice.Hear(), note);
        EXPECT_EQ(voice.Key(0xF).touched, 0u) << "keyed again as it is";

        EXPECT_EQ(voice.Key(0x0).touched, Bit(c.channel));
        EXPECT_EQ(voice.Hear(), kSilent);
        // Changes pitch and makes the carrier louder while the key is off. The registers keep both
        // values, but the channel has to stay exactly kSilent.
        voice.Note(0x300, 2);
        voice.Operator(0x40, kSlot4, 0x00);
        EXPECT_EQ(voice.Hear(), kSilent) << "written to while keyed off";

        EXPECT_EQ(voice.Key(0x8).attacked, Bit(c.channel)) << "keyed on from off again";
        // An attack is the step from no slot keyed to some. Going from slot 4 alone to all four
        // adds slots to a note that already sounds.
        EXPECT_EQ(voice.Key(0xF).attacked, 0u) << "more slots of a keyed channel: no new note";
    }
}

TEST(OpnFamilyFm, LoudnessIsTheLoudestKeyedCarrier) {
    for (const FmChannel& c : kFmChannels) {
        SCOPED_TRACE(c.what);
        ModelledChip chip(c.chip);
        FmVoice voice(chip, c);
        voice.Instrument();
        voice.Note(0x26A, 4);
        voice.Key(0xF);
        const ChannelSound note = voice.Hear();

        // 0x7F is the full seven-bit attenuation, so slot 4 drops out and slot 2 with 0x10 becomes
        // the loudest carrier. Loudness is the lowest level value among the keyed carriers.
        voice.Operator(0x40, kSlot4, 0x7F);
        EXPECT_EQ(voice.Hear().loudness, 0x10) << "slot 2 is the loudest carrier left";
        EXPECT_EQ(voice.Hear().instrument, note.instrument) << "a carrier's level is loudness";
        voice.Operator(0x40, kSlot2, 0x7F);
        EXPECT_EQ(voice.Hear(), kSilent) << "every carrier fully attenuated";

        // Slot 2 is audible again while slot 4 stays at 0x7F. Keying one slot at a time below
        // shows that only keyed carriers are counted.
        voice.Operator(0x40, kSlot2, 0x10);
        voice.Key(0x8);  // slot 4 alone, fully attenuated
        EXPECT_EQ(voice.Hear(), kSilent);
        voice.Key(0x2);  // slot 2 alone
        EXPECT_EQ(voice.Hear().loudness, 0x10);
        // 0x5 keys slots 1 and 3. Their levels, 0x20 and 0x30, are audible values, but in
        // algorithm 4 they only modulate.
        voice.Key(0x5);  // modulators alone
        EXPECT_EQ(voice.Hear(), kSilent);

        // The levels are unchanged; the algorithm alone turns slot 1 into a carrier, and its 0x20,
        // timbre until now, becomes loudness.
        voice.Channel(0xB0, 0x07);  // every slot carries
        voice.Key(0x1);
        EXPECT_EQ(voice.Hear().loudness, 0x20) << "slot 1 carries in algorithm 7";
    }
}

TEST(OpnFamilyFm, TimbreRegistersAndThoseThatAreNot) {
    for (const FmChannel& c : kFmChannels) {
        SCOPED_TRACE(c.what);
        ModelledChip chip(c.chip);
        FmVoice voice(chip, c);
        voice.Instrument();
        voice.Note(0x26A, 4);
        voice.Key(0xF);
        const ChannelSound note = voice.Hear();
        EXPECT_NE(note.instrument, 0u);

        // LFO: rate, sensitivities, an operator's AM switch.
        EXPECT_EQ(chip.Write(0, 0x22, 0x0B).touched, 0u);
        // The top two bits of 0x37 are the pan and are 0, as they were, so only the sensitivities
        // change.
        EXPECT_EQ(voice.Channel(0xB4, 0x37).touched, 0u);
        EXPECT_EQ(voice.Operator(0x60, kSlot1, 0x80).touched, 0u);
        EXPECT_EQ(voice.Hear(), note);

        const WriteEffect again = voice.Operator(0x40, kSlot1, 0x20);
        EXPECT_EQ(again.touched | again.attacked, 0u) << "a value written again";

        voice.Operator(0x40, kSlot1, 0x28);
        const ChannelSound brighter = voice.Hear();
        EXPECT_NE(brighter.instrument, note.instrument) << "a modulator's level is timbre";
        EXPECT_EQ(brighter.loudness, note.loudness);
        voice.Operator(0x40, kSlot1, 0x20);
        // Equality with the first note shows that the instrument value depends on the register
        // contents alone, so undoing a change restores it.
        EXPECT_EQ(voice.Hear(), note) << "and back";

        voice.Operator(0x50, kSlot3, 0x1F);
        EXPECT_NE(voice.Hear().instrument, note.instrument) << "attack rate";
        // Each register is put back before the next is tried; otherwise a difference could still
        // be owed to the previous one.
        voice.Operator(0x50, kSlot3, 0x00);
        voice.Operator(0x90, kSlot2, 0x08);
        EXPECT_NE(voice.Hear().instrument, note.instrument) << "SSG-EG";
        voice.Operator(0x90, kSlot2, 0x00);
        // Keeps algorithm 4 in the low bits and sets feedback to 1, so the carriers and the
        // loudness are unaffected.
        voice.Channel(0xB0, 0x0C);
        EXPECT_NE(voice.Hear().instrument, note.instrument) << "feedback";
        voice.Channel(0xB0, 0x04);
        EXPECT_EQ(voice.Hear(), note);

        voice.Channel(0xB4, 0x40);  // right only (YM2203: no such register)
        // The comparison with the chip makes the check go both ways: the timbre must change where
        // the register exists and must not on the YM2203.
        EXPECT_EQ(voice.Hear().instrument != note.instrument, c.chip != Chip::Opn) << "pan";

        // Written back to nothing at all, as a channel starts.
        voice.Channel(0xB0, 0x00);
        voice.Channel(0xB4, 0x00);
        voice.Operator(0x30, kSlot1, 0x00);
        voice.Operator(0x40, kSlot1, 0x00);
        voice.Operator(0x40, kSlot3, 0x00);
        voice.Operator(0x40, kSlot2, 0x00);
        voice.Operator(0x60, kSlot1, 0x00);
        // Instrument 0 stands for timbre registers that are all zero. Slot 4 still has level 0x08,
        // which does not matter: algorithm 0 makes it the only carrier, and a carrier's level is
        // loudness.
        EXPECT_EQ(voice.Hear().instrument, 0u);
    }
}

TEST(OpnFamilyFm, TheHighFrequencyByteWaitsForTheLowByte) {
    for (const FmChannel& c : kFmChannels) {
        SCOPED_TRACE(c.what);
        ModelledChip chip(c.chip);
        FmVoice voice(chip, c);
        voice.Instrument();
        voice.Note(0x26A, 4);
        voice.Key(0xF);
        const ChannelSound note = voice.Hear();

        // The byte is 0x2A: block 5 with the same upper number bits. Nothing may be reported yet,
        // because the channel still plays the old pitch.
        EXPECT_EQ(voice.Channel(0xA4, 5 << 3 | 0x02).touched, 0u);
        EXPECT_EQ(voice.Hear(), note) << "latched only";
        // 0x6A is the value this register already holds, yet the write counts, since it is what
        // brings the latched block into effect. A model that skipped equal bytes here would miss
        // the octave.
        EXPECT_EQ(voice.Channel(0xA0, 0x6A).touched, Bit(c.channel));
        EXPECT_EQ(voice.Hear().pitch, note.pitch + 12);
        // Low bytes alone: vibrato with the latch as last written.
        voice.Channel(0xA0, 0x6B);
        EXPECT_EQ(voice.Hear().pitch, note.pitch + 12);
    }
}

TEST(OpnFamilyFm, ChannelThreeModeAndItsFrequencies) {
    const Chip chips[] = {Chip::Opn, Chip::Opna, Chip::Opnb, Chip::Opn2};
    for (Chip which : chips) {
        SCOPED_TRACE(int(which));
        ModelledChip chip(which);
        // The YM2610 has no channel at register position 0, so position 2 is its second channel in
        // the model and the third on the other chips.
        const int fm3 = which == Chip::Opnb ? 1 : 2;
        // These registers hold the separate slot frequencies of channel 3's special mode, which
        // the model leaves to the byte comparison.
        for (uint8_t reg : {0xA8, 0xA9, 0xAA, 0xAC, 0xAD, 0xAE}) {
            EXPECT_TRUE(chip.Write(0, reg, 0x12).asBytes) << int(reg);
        }
        // Algorithm 7 makes every slot a carrier, and 0x4E is slot 4's level at position 2. The
        // key value 0xF2 then keys all four slots of that channel.
        chip.Write(0, 0xB2, 0x07);
        chip.Write(0, 0x4E, 0x00);
        chip.Write(0, 0x28, 0xF2);
        const ChannelSound normal = chip.Hear(fm3);
        ASSERT_TRUE(normal.sounding);
        // Bit 0x40 of the mode register gives channel 3 its separate frequencies. The model hears
        // that as another instrument on the one channel it concerns, and clearing the bit restores
        // the earlier sound.
        const WriteEffect special = chip.Write(0, 0x27, 0x40);
        EXPECT_FALSE(special.asBytes);
        EXPECT_EQ(special.touched, Bit(fm3));
        EXPECT_NE(chip.Hear(fm3).instrument, normal.instrument);
        EXPECT_EQ(chip.Write(0, 0x27, 0x40).touched, 0u) << "the mode as it is";
        chip.Write(0, 0x27, 0x00);
        EXPECT_EQ(chip.Hear(fm3), normal);
    }
}

TEST(OpnFamilyFm, YM2612DacTakesTheSixthChannel) {
    ModelledChip chip(Chip::Opn2);
    // Has to outlive the voice declared next, which keeps a reference to it.
    const FmChannel fm6{"FM6", Chip::Opn2, 1, 2, 5};
    FmVoice voice(chip, fm6);
    voice.Instrument();
    voice.Note(0x26A, 4);
    voice.Key(0xF);
    const ChannelSound note = voice.Hear();
    ASSERT_TRUE(note.sounding);

    EXPECT_TRUE(chip.Write(0, 0x2A, 0x80).asBytes) << "sample data";
    // Bit 0x80 of 0x2B hands the sixth channel's output to the DAC. The key is still down, so the
    // silence that follows comes from the switch.
    EXPECT_EQ(chip.Write(0, 0x2B, 0x80).touched, Bit(5));
    EXPECT_EQ(chip.Hear(5), kSilent);
    // Releases and presses the key under the DAC. The key ends up down again, which is why the
    // note returns as it was once the DAC is switched off.
    voice.Key(0x0);
    EXPECT_EQ(voice.Key(0xF).attacked, 0u) << "no note of FM6 under the DAC";
    EXPECT_EQ(chip.Write(0, 0x2B, 0x00).touched, Bit(5));
    EXPECT_EQ(chip.Hear(5), note);
    EXPECT_FALSE(chip.Write(0, 0x2D, 0x00).asBytes) << "no clock divider on the YM2612";
}

TEST(OpnFamily, YM2610HasFourOfTheSixFmChannels) {
    ModelledChip chip(Chip::Opnb);
    // The low three bits name the channel: 0 and 4 are position 0 on either port, which this chip
    // does not have. 0xF1 and 0xF6 further down reach its first and last FM channel.
    EXPECT_TRUE(chip.Write(0, 0x28, 0xF0).asBytes) << "register channel 0";
    EXPECT_TRUE(chip.Write(0, 0x28, 0xF4).asBytes) << "register channel 3";
    EXPECT_TRUE(chip.Write(0, 0xA0, 0x12).asBytes);
    EXPECT_TRUE(chip.Write(1, 0x40, 0x12).asBytes);
    EXPECT_EQ(chip.Write(0, 0x28, 0xF1).attacked, Bit(0));
    EXPECT_EQ(chip.Write(0, 0x28, 0xF6).attacked, Bit(3));
    EXPECT_EQ(chip.Model().name(0), "FM1");
    EXPECT_EQ(chip.Model().name(3), "FM4");
}

TEST(OpnFamily, YM2203KeysItsThreeChannelsWhateverBitTwo) {
    ModelledChip chip(Chip::Opn);
    // 0xF5 has bit 2 set, which would mean the second port on larger chips. Here it is ignored,
    // leaving position 1 and so FM2.
    EXPECT_EQ(chip.Write(0, 0x28, 0xF5).attacked, Bit(1));
    EXPECT_TRUE(chip.Write(1, 0x40, 0x00).asBytes) << "one port";
    EXPECT_TRUE(chip.Write(0, 0x2D, 0x00).asBytes) << "clock divider";
}

TEST(OpnFamily, OneShotsAreNotesNeverHeldSounds) {
    struct OneShot {
        const char* what;
        Chip chip;
        uint8_t port, reg, data;
        uint64_t attacked;
    };
    // Each key bit strikes one sound, counted up from the first: on the YM2608 0x05 is bits 0 and
    // 2, hence 9 and 11, and on the YM2610 0x21 is bits 0 and 5, hence 7 and 12. With 0x80 set the
    // same registers dump the sounds instead, so no hit is expected.
    const OneShot cases[] = {
        {"OPNA rhythm BD and TOP", Chip::Opna, 0, 0x10, 0x05, Bit(9) | Bit(11)},
        {"OPNA rhythm RIM", Chip::Opna, 0, 0x10, 0x20, Bit(14)},
        {"OPNA rhythm dump", Chip::Opna, 0, 0x10, 0x85, 0},
        {"OPNA ADPCM start", Chip::Opna, 1, 0x00, 0xA0, Bit(15)},
        {"OPNA ADPCM reset", Chip::Opna, 1, 0x00, 0x01, 0},
        {"OPNA ADPCM recording", Chip::Opna, 1, 0x00, 0xC0, 0},
        {"OPNB ADPCM-A 1 and 6", Chip::Opnb, 1, 0x00, 0x21, Bit(7) | Bit(12)},
        {"OPNB ADPCM-A dump", Chip::Opnb, 1, 0x00, 0xBF, 0},
        {"OPNB ADPCM-B start", Chip::Opnb, 0, 0x10, 0x80, Bit(13)},
        {"OPNB ADPCM-B reset", Chip::Opnb, 0, 0x10, 0x01, 0},
    };
    for (const OneShot& c : cases) {
        SCOPED_TRACE(c.what);
        ModelledChip chip(c.chip);
        for (int hit = 0; hit < 2; ++hit) {  // written again: struck again
            const WriteEffect effect = chip.Write(c.port, c.reg, c.data);
            EXPECT_FALSE(effect.asBytes);
            EXPECT_EQ(effect.attacked, c.attacked);
        }
        // A hit is told only through attacked. If one of these channels were heard as sounding, it
        // would look like a note held forever.
        for (int channel = 0; channel < chip.Model().channels; ++channel) EXPECT_EQ(chip.Hear(channel), kSilent);
    }
}

// The rows that expect false border on the others, as 0x0B does on 0x0A of the YM2608's second
// port, so they pin down where the sample, address and pitch registers end.
TEST(OpnFamily, SampleDataAddressesAndPitchesGoByBytes) {
    struct Register {
        Chip chip;
        uint8_t port, reg;
        bool asBytes;
    };
    const Register cases[] = {
        {Chip::Opna, 1, 0x08, true},  {Chip::Opna, 1, 0x02, true},  {Chip::Opna, 1, 0x05, true},
        {Chip::Opna, 1, 0x09, true},  {Chip::Opna, 1, 0x0A, true},  {Chip::Opna, 1, 0x0E, true},
        {Chip::Opna, 1, 0x0B, false}, {Chip::Opna, 1, 0x01, false}, {Chip::Opna, 0, 0x11, false},
        {Chip::Opna, 0, 0x18, false}, {Chip::Opna, 0, 0x2D, true},  {Chip::Opnb, 0, 0x12, true},
        {Chip::Opnb, 0, 0x15, true},  {Chip::Opnb, 0, 0x19, true},  {Chip::Opnb, 0, 0x1A, true},
        {Chip::Opnb, 0, 0x1B, false}, {Chip::Opnb, 1, 0x10, true},  {Chip::Opnb, 1, 0x1D, true},
        {Chip::Opnb, 1, 0x20, true},  {Chip::Opnb, 1, 0x2D, true},  {Chip::Opnb, 1, 0x16, false},
        {Chip::Opnb, 1, 0x08, false}, {Chip::Opnb, 1, 0x01, false}, {Chip::Opn2, 0, 0x2A, true},
    };
    for (const Register& c : cases) {
        // A fresh chip for each row keeps one register's write from influencing the next.
        ModelledChip chip(c.chip);
        EXPECT_EQ(chip.Write(c.port, c.reg, 0x5A).asBytes, c.asBytes)
            << "chip " << int(c.chip) << " port " << int(c.port) << " register " << int(c.reg);
    }
}

// ---------------------------------------------------------------- PSG and SSG

struct PsgChannel {
    const char* what;
    Chip chip;
    int psg;      // A, B, C: 0-2
    int channel;  // in the model
};

// SSG channels are numbered after the FM ones: B on the YM2203 is 3 + 1 = 4, C on the YM2608 is 6
// + 2 = 8, and A on the YM2610 is 4 + 0 = 4.
const PsgChannel kPsgChannels[] = {
    {"PSG A", Chip::Psg, 0, 0},        {"PSG C", Chip::Psg, 2, 2},        {"OPN SSG B", Chip::Opn, 1, 4},
    {"OPNA SSG C", Chip::Opna, 2, 8}, {"OPNB SSG A", Chip::Opnb, 0, 4},
};

TEST(PsgAndSsg, TonesLevelsAndTheMixer) {
    for (const PsgChannel& c : kPsgChannels) {
        SCOPED_TRACE(c.what);
        ModelledChip chip(c.chip);
        const uint8_t period = uint8_t(2 * c.psg);
        const uint8_t level = uint8_t(0x08 + c.psg);
        // A mixer bit that is clear lets its source through. Tone uses bits 0 to 2 and noise bits
        // 3 to 5, so channel B's tone alone is 0x3F & ~0x02 = 0x3D.
        const uint8_t toneOnly = uint8_t(0x3F & ~(1 << c.psg));
        chip.Write(0, period, 0xAC);
        chip.Write(0, uint8_t(period + 1), 0x01);
        // The mixer is still 0 and so passes tone and noise; the level alone keeps the channel
        // silent.
        EXPECT_EQ(chip.Hear(c.channel), kSilent) << "level 0";
        chip.Write(0, 0x07, toneOnly);
        // The level counts upward in volume and loudness downward, so 0x0F is heard as 0 and 0x0A,
        // further down, as 5.
        EXPECT_EQ(chip.Write(0, level, 0x0F).touched, Bit(c.channel));
        const ChannelSound note = chip.Hear(c.channel);
        ASSERT_TRUE(note.sounding);
        EXPECT_EQ(note.pitch, SemitoneOfPeriod(0x1AC));
        EXPECT_EQ(note.loudness, 0);

        chip.Write(0, period, 0xAD);  // vibrato within the semitone
        EXPECT_EQ(chip.Hear(c.channel), note);
        // 0xD6 is half of 0x1AC, so the tone is twelve semitones higher once the upper byte has
        // been cleared as well.
        chip.Write(0, period, 0xD6);
        chip.Write(0, uint8_t(period + 1), 0x00);
        EXPECT_EQ(chip.Hear(c.channel).pitch, note.pitch + 12) << "half the period";
        EXPECT_EQ(chip.Write(0, period, 0xD6).touched, 0u) << "a value written again";

        chip.Write(0, level, 0x0A);
        EXPECT_EQ(chip.Hear(c.channel).loudness, 5);
        chip.Write(0, level, 0x00);
        EXPECT_EQ(chip.Hear(c.channel), kSilent);
        chip.Write(0, period, 0x10);
        EXPECT_EQ(chip.Hear(c.channel), kSilent) << "written to while silent";

        chip.Write(0, level, 0x0F);
        chip.Write(0, 0x07, 0x3F);
        EXPECT_EQ(chip.Hear(c.channel), kSilent) << "neither tone nor noise";
        // The tone bit stays set and the noise bit is cleared. For channel C that is 0x3F & ~0x20
        // = 0x1F.
        chip.Write(0, 0x07, uint8_t(0x3F & ~(8 << c.psg)));
        const ChannelSound noise = chip.Hear(c.channel);
        ASSERT_TRUE(noise.sounding);
        EXPECT_EQ(noise.pitch, 0) << "noise alone has no tone";
        // The tone period is still stored, but with the tone mixed out it must not reach the sound
        // that is heard.
        chip.Write(0, period, 0x20);
        EXPECT_EQ(chip.Hear(c.channel), noise);
        EXPECT_NE(chip.Write(0, 0x06, 0x1F).touched, 0u);
        EXPECT_NE(chip.Hear(c.channel).instrument, noise.instrument) << "noise period";
        // Registers 0x0E and 0x0F are I/O ports and make no sound, so no channel may be reported.
        chip.Write(0, 0x0F, 0x55);  // an I/O port
        EXPECT_EQ(chip.Write(0, 0x0E, 0x12).touched, 0u);
    }
}

TEST(PsgAndSsg, EnvelopeShapesRestartNotes) {
    for (const PsgChannel& c : kPsgChannels) {
        SCOPED_TRACE(c.what);
        ModelledChip chip(c.chip);
        chip.Write(0, 0x07, uint8_t(0x3F & ~(1 << c.psg)));
        chip.Write(0, uint8_t(2 * c.psg), 0x80);
        // Bit 0x10 hands the level over to the envelope. The low four bits no longer count then,
        // even though they are 0 here.
        chip.Write(0, uint8_t(0x08 + c.psg), 0x10);
        chip.Write(0, 0x0B, 0x00);
        chip.Write(0, 0x0C, 0x10);
        const WriteEffect first = chip.Write(0, 0x0D, 0x0E);
        EXPECT_EQ(first.attacked, Bit(c.channel));
        const ChannelSound note = chip.Hear(c.channel);
        ASSERT_TRUE(note.sounding);
        // One step past 15, the quietest fixed level, so an envelope cannot be confused with any
        // of them.
        EXPECT_EQ(note.loudness, 16) << "the envelope's own loudness";
        // The shape register is the exception to the rule that equal values change nothing:
        // writing it restarts the envelope, so the same byte is a new note each time.
        EXPECT_EQ(chip.Write(0, 0x0D, 0x0E).attacked, Bit(c.channel)) << "written again: restarted";
        EXPECT_EQ(chip.Hear(c.channel), note);

        chip.Write(0, 0x0C, 0x20);
        EXPECT_NE(chip.Hear(c.channel).instrument, note.instrument) << "envelope period";
        chip.Write(0, 0x0D, 0x00);
        const ChannelSound falling = chip.Hear(c.channel);
        // Both shapes fall once and then stay silent, so different register values must give the
        // same instrument.
        chip.Write(0, 0x0D, 0x09);
        EXPECT_EQ(chip.Hear(c.channel), falling) << "shapes 0 and 9 sound alike";

        // With the level bit 0x10 gone the envelope runs unheard: shape writes are no attacks and
        // its period touches no channel.
        chip.Write(0, uint8_t(0x08 + c.psg), 0x0F);  // a fixed level again
        EXPECT_EQ(chip.Write(0, 0x0D, 0x0E).attacked, 0u);
        EXPECT_EQ(chip.Write(0, 0x0C, 0x30).touched, 0u) << "no channel plays the envelope";
    }
}

// ---------------------------------------------------------------- OPM

// Algorithm 4: C1 and C2 carry, M1 and M2 modulate. Operators at +0 M1, +8 M2,
// +0x10 C1, +0x18 C2.
void OpmInstrument(ModelledChip& chip, uint8_t channel) {
    // 0xC4 is both output sides, no feedback and algorithm 4. As with the OPN voice, the four
    // levels differ, so that 0x08 points to C2 and 0x10 to C1.
    chip.Write(0, uint8_t(0x20 + channel), 0xC4);
    chip.Write(0, uint8_t(0x40 + channel), 0x71);
    chip.Write(0, uint8_t(0x60 + channel), 0x20);
    chip.Write(0, uint8_t(0x68 + channel), 0x30);
    chip.Write(0, uint8_t(0x70 + channel), 0x10);
    chip.Write(0, uint8_t(0x78 + channel), 0x08);
}

TEST(Opm, NotesByKeyCode) {
    for (uint8_t channel : {uint8_t(0), uint8_t(7)}) {
        SCOPED_TRACE(int(channel));
        ModelledChip chip(Chip::Opm);
        OpmInstrument(chip, channel);
        chip.Write(0, uint8_t(0x28 + channel), 0x4A);  // octave 4, A
        EXPECT_EQ(chip.Hear(channel), kSilent);
        // The slot bits are 3 to 6 and the channel is in the low three, so 0x78 keys all four
        // slots.
        EXPECT_EQ(chip.Write(0, 0x08, uint8_t(0x78 | channel)).attacked, Bit(channel));
        const ChannelSound note = chip.Hear(channel);
        ASSERT_TRUE(note.sounding);
        EXPECT_EQ(note.loudness, 0x08);

        EXPECT_EQ(chip.Write(0, uint8_t(0x30 + channel), 0xFC).touched, 0u) << "key fraction";
        EXPECT_EQ(chip.Hear(channel), note);
        chip.Write(0, uint8_t(0x28 + channel), 0x5A);
        EXPECT_EQ(chip.Hear(channel).pitch, note.pitch + 12);
        // Note codes skip every fourth value, but 0x9 and 0xA are neighbours, so this is one
        // semitone down.
        chip.Write(0, uint8_t(0x28 + channel), 0x49);
        EXPECT_EQ(chip.Hear(channel).pitch, note.pitch - 1);
        // C is 0xE, the last note of an octave in this numbering, and the next begins with C# at
        // 0. That is why 0x4E and 0x50 lie one semitone apart although the octave digit changes.
        chip.Write(0, uint8_t(0x28 + channel), 0x4E);  // C
        const int16_t c = chip.Hear(channel).pitch;
        chip.Write(0, uint8_t(0x28 + channel), 0x50);  // C# an octave up
        EXPECT_EQ(chip.Hear(channel).pitch, c + 1);
        chip.Write(0, uint8_t(0x28 + channel), 0x4F);  // no note: sounds as the next
        EXPECT_EQ(chip.Hear(channel).pitch, c + 1);

        EXPECT_EQ(chip.Write(0, 0x08, uint8_t(0x78 | channel)).touched, 0u) << "keyed again as it is";
        chip.Write(0, 0x08, channel);
        EXPECT_EQ(chip.Hear(channel), kSilent);
        chip.Write(0, uint8_t(0x28 + channel), 0x3A);
        chip.Write(0, uint8_t(0x78 + channel), 0x00);
        EXPECT_EQ(chip.Hear(channel), kSilent) << "written to while keyed off";
        // Keys a single slot out of silence, which is an attack. Adding the other three in the
        // next write is not.
        EXPECT_EQ(chip.Write(0, 0x08, uint8_t(0x40 | channel)).attacked, Bit(channel));
        EXPECT_EQ(chip.Write(0, 0x08, uint8_t(0x78 | channel)).attacked, 0u);
    }
}

TEST(Opm, LoudnessTimbreAndTheLfo) {
    ModelledChip chip(Chip::Opm);
    // The noise switch checked at the end acts only on the last channel's C2, so this test needs
    // channel 7.
    const uint8_t channel = 7;
    OpmInstrument(chip, channel);
    chip.Write(0, uint8_t(0x28 + channel), 0x4A);
    chip.Write(0, 0x08, uint8_t(0x78 | channel));
    const ChannelSound note = chip.Hear(channel);

    // These apply to the whole chip, except 0x3F, which is channel 7's own sensitivity register
    // (0x38 + 7). None of them is counted as a change to the note.
    for (uint8_t reg : {0x01, 0x18, 0x19, 0x1B, 0x3F}) {
        EXPECT_EQ(chip.Write(0, reg, 0x7F).touched, 0u) << "LFO register " << int(reg);
    }
    EXPECT_EQ(chip.Write(0, uint8_t(0xA0 + channel), 0x80).touched, 0u) << "AM switch";
    EXPECT_EQ(chip.Hear(channel), note);

    chip.Write(0, uint8_t(0x78 + channel), 0x7F);
    EXPECT_EQ(chip.Hear(channel).loudness, 0x10) << "C1 is the loudest carrier left";
    EXPECT_EQ(chip.Hear(channel).instrument, note.instrument);
    chip.Write(0, uint8_t(0x70 + channel), 0x7F);
    EXPECT_EQ(chip.Hear(channel), kSilent) << "every carrier fully attenuated";
    // Both carrier levels are put back, so the timbre checks that follow can use the first note as
    // their reference.
    chip.Write(0, uint8_t(0x70 + channel), 0x10);
    chip.Write(0, uint8_t(0x78 + channel), 0x08);
    EXPECT_EQ(chip.Hear(channel), note);

    chip.Write(0, uint8_t(0x60 + channel), 0x28);
    EXPECT_NE(chip.Hear(channel).instrument, note.instrument) << "a modulator's level is timbre";
    chip.Write(0, uint8_t(0x60 + channel), 0x20);
    // Drops one output side and keeps the algorithm, so pan is the only thing that changes.
    chip.Write(0, uint8_t(0x20 + channel), 0x84);
    EXPECT_NE(chip.Hear(channel).instrument, note.instrument) << "pan";
    chip.Write(0, uint8_t(0x20 + channel), 0xC4);
    EXPECT_EQ(chip.Hear(channel), note);
    // 0x80 turns the noise on and the low bits set its frequency. Only channel 7 may be reported.
    EXPECT_EQ(chip.Write(0, 0x0F, 0x85).touched, Bit(7));
    EXPECT_NE(chip.Hear(channel).instrument, note.instrument) << "noise in place of C2";
    EXPECT_EQ(chip.Write(0, 0x0F, 0x85).touched, 0u);
}

// The answer depends on whether bit 0x80 changes, not on its value: the first write leaves the
// switch off, the second turns it on, the third repeats that and the fourth turns it off. The
// order is therefore part of the test.
TEST(Opm, TheCsmSwitchAloneGoesByBytes) {
    ModelledChip chip(Chip::Opm);
    EXPECT_FALSE(chip.Write(0, 0x14, 0x00).asBytes);
    EXPECT_TRUE(chip.Write(0, 0x14, 0x80).asBytes);
    EXPECT_FALSE(chip.Write(0, 0x14, 0x80).asBytes);
    EXPECT_TRUE(chip.Write(0, 0x14, 0x00).asBytes);
    EXPECT_TRUE(chip.Write(1, 0x28, 0x4A).asBytes) << "one port";
}

// ---------------------------------------------------------------- every model

const Chip kModelled[] = {Chip::Opn, Chip::Opna, Chip::Opnb, Chip::Opn2, Chip::Opm, Chip::Psg};

// The set drops duplicates, so its size matches the channel count only if all names differ.
TEST(OpnOpmPsgModels, NamesOnePerChannel) {
    for (Chip which : kModelled) {
        ModelledChip chip(which);
        ASSERT_TRUE(chip.HasModel()) << int(which);
        const ChipModel& model = chip.Model();
        std::set<std::string_view> names;
        for (int channel = 0; channel < model.channels; ++channel) names.insert(model.name(channel));
        EXPECT_EQ(names.size(), size_t(model.channels)) << int(which);
        EXPECT_EQ(names.count(""), 0u);
        // An index just past either end must give an empty name and not read outside the model's
        // names.
        EXPECT_EQ(model.name(model.channels), "");
        EXPECT_EQ(model.name(-1), "");
    }
    // These fix the channel layout: six FM and three SSG channels put the YM2608's first drum at
    // 9, and six drums put ADPCM at 15.
    EXPECT_EQ(ModelOf(Chip::Opna)->name(9), "Rhythm BD");
    EXPECT_EQ(ModelOf(Chip::Opna)->name(15), "ADPCM");
    EXPECT_EQ(ModelOf(Chip::Opn)->name(3), "SSG A");
    EXPECT_EQ(ModelOf(Chip::Psg)->name(1), "PSG B");
}

TEST(OpnOpmPsgModels, AnyWriteAtAllIsSafe) {
    const uint8_t values[] = {0x00, 0xFF, 0x5A, 0x80, 0x0F};
    for (Chip which : kModelled) {
        SCOPED_TRACE(int(which));
        ModelledChip chip(which);
        const ChipModel& model = chip.Model();
        // Works for fewer than 64 channels; at 64 the shift itself would be undefined.
        const uint64_t all = (uint64_t(1) << model.channels) - 1;
        // The value is the outer loop, so one value is written to every register on every port
        // before the channels are heard. The state is kept between rounds.
        for (uint8_t data : values) {
            for (int port = 0; port < 256; ++port) {
                for (int reg = 0; reg < 256; ++reg) {
                    const WriteEffect effect = chip.Write(uint8_t(port), uint8_t(reg), data);
                    // Stops at the first bit outside the model's channels and names port and
                    // register, where carrying on could repeat the failure thousands of times.
                    ASSERT_EQ((effect.touched | effect.attacked) & ~all, 0u) << port << " " << reg;
                }
            }
            // Runs from one below to one above the range a 64-bit mask can name. Hear has to
            // accept these numbers and report silence for any the model does not have.
            for (int channel = -1; channel <= 64; ++channel) {
                const ChannelSound sound = chip.Hear(channel);
                if (channel < 0 || channel >= model.channels) {
                    EXPECT_FALSE(sound.sounding) << channel;
                }
            }
        }
    }
}

}  // namespace
}  // namespace vemto
