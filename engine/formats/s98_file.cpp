/*
 * Carries an S98 log from disk to memory and back out as a looping file. ReadInputFile fills the
 * buffer, AcceptS98 lays an image over it and takes out the timer and the dump offset, and
 * LoadS98File runs the two in that order. WriteS98LoopFile edits the header inside that same
 * buffer, so the TagBlock has to be taken while the input's own tag offset still stands there.
 */
#include "engine/formats/s98_file.h"


namespace vemto {

namespace {

constexpr uint32_t kDefaultNumerator = 10;
constexpr uint32_t kDefaultDenominator = 1000;

// A field that cannot be read and a stored 0 both end in the fallback, so the denominator that
// reaches the clock's division is never 0.
uint32_t TimerField(const S98Image& image, S98Field field, uint32_t fallback) {
    const uint32_t value = ReadHeaderField(image, field).value_or(0);
    return value == 0 ? fallback : value;
}

}  // namespace

TickClock S98TickClock(const S98Image& image) {
    return TickClock(TimerField(image, S98Field::TimerNumerator, kDefaultNumerator),
                     TimerField(image, S98Field::TimerDenominator, kDefaultDenominator));
}

std::optional<JobOutcome> ReadInputFile(std::u16string_view inputPath, FileContents& file) {
    file = ReadWholeFile(inputPath);
    switch (file.status) {
        case ReadStatus::Ok:
            return std::nullopt;
        case ReadStatus::CannotOpen:
            return RefusedOutcome(Refusal::CannotOpen, inputPath);
        case ReadStatus::TooLarge:
        case ReadStatus::OutOfMemory:
            break;
    }
    // A file that is too large is reported just like a lack of memory.
    return OutOfMemoryOutcome();
}

std::optional<Refusal> AcceptS98(LoadedS98& loaded, S98Acceptance acceptance) {
    // The image is only a view of the file's bytes, so it must be set again whenever loaded.file
    // is read anew.
    loaded.image = S98Image{loaded.file.bytes.Span(), int32_t(loaded.file.bytes.Count())};
    const auto refusal = acceptance == S98Acceptance::Ordinary ? CheckS98Image(loaded.image)
                                                               : CheckS98ImageForAnyDevices(loaded.image);
    if (refusal) return refusal;
    // Present on every accepted image: the header checks cover these fields.
    loaded.numerator = TimerField(loaded.image, S98Field::TimerNumerator, kDefaultNumerator);
    loaded.denominator = TimerField(loaded.image, S98Field::TimerDenominator, kDefaultDenominator);
    loaded.dumpOffset = ReadHeaderField(loaded.image, S98Field::DumpDataOffset).value_or(0);
    return std::nullopt;
}

std::optional<JobOutcome> LoadS98File(std::u16string_view inputPath, LoadedS98& loaded) {
    if (auto failed = ReadInputFile(inputPath, loaded.file)) return failed;
    if (const auto refusal = AcceptS98(loaded, S98Acceptance::Ordinary)) return RefusedOutcome(*refusal);
    return std::nullopt;
}

TagBlock TakeTagBlock(const S98Image& image) {
    const auto tag = ReadHeaderField(image, S98Field::TagOffset);
    if (ReadVersion(image) != uint8_t('3') || !tag || *tag == 0) return {};
    // A tag offset past the end has no tag to carry: such files get no tag.
    return {*tag <= uint32_t(image.size) ? TagBlock::Mode::Copy : TagBlock::Mode::Clear, *tag};
}

bool WriteS98LoopFile(std::u16string_view name, S98Image& image, uint32_t cut, uint32_t loopTarget,
                      const TagBlock& tag, const ContentCheck& check) {
    // Checked before the header is touched, and it keeps first(cut) below inside the buffer.
    if (cut >= image.bytes.size()) return false;
    WriteHeaderField(image, S98Field::LoopOffset, loopTarget);
    OutputFile file;
    if (!file.Open(name)) return false;
    // The end marker takes one byte at the cut, so with a cut of 0x500 the tag starts at 0x501.
    // The field must be set before the header bytes go out.
    if (tag.mode == TagBlock::Mode::Copy) WriteHeaderField(image, S98Field::TagOffset, cut + 1);
    if (tag.mode == TagBlock::Mode::Clear) WriteHeaderField(image, S98Field::TagOffset, 0);
    const std::span<const uint8_t> bytes = image.bytes;
    file.Write(bytes.first(cut));
    file.WriteByte(uint8_t(S98Command::EndOfStream));
    if (tag.mode == TagBlock::Mode::Copy) file.Write(bytes.subspan(tag.offset));
    return file.Commit(check);
}

}  // namespace vemto
