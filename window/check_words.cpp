/*
 * Turns the outcome of a loop check or a log split into lines of text, and the enum values behind
 * them into codes. CheckLines starts from FindingLines, which words each finding through
 * BrokenLine or SeamChannelLine, and then adds how the write went. Numbers, times and file names
 * are formatted first and passed to Say as arguments. The codes bypass Say, so they stay the same
 * in every language. Nothing is kept between calls; the one shared piece is the table of seam
 * aspects, which gives words and codes the same order.
 */
#include "window/check_words.h"

#include "engine/picture/log_picture.h"
#include "engine/support/text.h"
#include "window/language.h"

namespace vemto {

namespace {

std::u16string OffsetText(uint32_t offset) {
    std::u16string text = u"0x";
    // The shifts 24, 16, 8 and 0 take the highest byte first, and the cast drops all but the low
    // eight bits: 0x00012345 is passed on as 00, 01, 23, 45. The counter must stay signed, since
    // it ends the loop by going below zero.
    for (int shift = 24; shift >= 0; shift -= 8) text += HexByteText(uint8_t(offset >> shift));
    return text;
}

std::u16string BrokenLine(const CheckFinding& finding) {
    // Worded ahead of the switch, though only Zero and Disagrees use it. A finding that carries no
    // expected value counts as 0 here instead of reading an empty optional.
    const std::u16string expected = DecimalText(finding.expected.value_or(0));
    switch (finding.how) {
        case BrokenHow::OutsideStream: return Say(Message::LoopOffsetOutside, {OffsetText(finding.found)});
        case BrokenHow::InsideCommand: return Say(Message::LoopOffsetInsideCommand, {OffsetText(finding.found)});
        case BrokenHow::AtOrAfterEnd: return Say(Message::LoopOffsetAtEnd, {OffsetText(finding.found)});
        case BrokenHow::Zero: return Say(Message::LoopSamplesZero, {expected});
        // Two fields share this case: the total gets its own sentence, and any other field is told
        // as loop samples. The number found comes first, the expected one second.
        case BrokenHow::Disagrees:
            return Say(finding.field == LoopField::TotalSamples ? Message::TotalSamplesDisagree
                                                                : Message::LoopSamplesDisagree,
                       {DecimalText(finding.found), expected});
    }
    return {};
}

// What a seam channel differs in: its bit, its JSON code and its words, in the order they are told.
struct SeamAspectName {
    uint8_t bit;
    std::string_view code;
    Message words;
};
// Both AspectsText and AspectCodes walk this table, so the row order is the order of telling. A
// bit without a row is passed over silently, so a new aspect needs one here.
constexpr SeamAspectName kSeamAspects[] = {{kSeamKeyed, "keyed", Message::SeamKeyed},
                                           {kSeamPitch, "pitch", Message::SeamPitch},
                                           {kSeamInstrument, "instrument", Message::SeamInstrument},
                                           {kSeamLoudness, "loudness", Message::SeamLoudness}};

std::u16string AspectsText(uint8_t aspects) {
    std::u16string text;
    for (const SeamAspectName& aspect : kSeamAspects) {
        if ((aspects & aspect.bit) == 0) continue;
        // Tests the text and not the row, because earlier rows may have been skipped: with only
        // pitch and loudness set, the slash stands between those two alone.
        if (!text.empty()) text += u"/";
        text += Say(aspect.words);
    }
    return text;
}

}  // namespace

std::u16string ChannelLabel(const SeamChannel& channel) {
    return ChannelRowName(channel.chip, channel.number, channel.channel);
}

// The aspects are joined into one argument, so a channel that differs in several ways still takes
// one line. Both times go from seconds to milliseconds before they are worded.
std::u16string SeamChannelLine(const SeamChannel& channel) {
    return Say(Message::SeamChannel, {ChannelLabel(channel), AspectsText(channel.aspects),
                                      SecondsText(MsOf(channel.fromSeconds)), SecondsText(MsOf(channel.untilSeconds))});
}

// Lines keep the order of the findings, and the right loop comes last.
std::vector<std::u16string> FindingLines(const std::vector<CheckFinding>& findings,
                                         const std::optional<RightLoop>& right) {
    std::vector<std::u16string> lines;
    for (const CheckFinding& finding : findings) {
        switch (finding.kind) {
            case FindingKind::LoopPointBroken: lines.push_back(BrokenLine(finding)); break;
            case FindingKind::StartsLate:
                lines.push_back(Say(Message::StartsLate, {SecondsText(MsOf(finding.lateSeconds)),
                                                          ClockText(MsOf(finding.earliest.seconds))}));
                break;
            case FindingKind::WholePasses:
                lines.push_back(Say(Message::WholePasses,
                                    {DecimalText(finding.passes), ClockText(MsOf(finding.bodySeconds))}));
                break;
            case FindingKind::SeamSoundsOtherwise:
                // A seam finding adds as many lines as it has channels: three channels give three
                // lines, an empty list gives none.
                for (const SeamChannel& channel : finding.channels) lines.push_back(SeamChannelLine(channel));
                break;
        }
    }
    // Told whenever it is present, even if there are no findings.
    if (right) {
        lines.push_back(Say(Message::RightLoop, {ClockText(MsOf(right->start.seconds)), ClockText(MsOf(right->end.seconds))}));
    }
    return lines;
}

// The tests on `fixed` exclude one another, so at most one line follows the findings; a value
// other than these three adds nothing.
std::vector<std::u16string> CheckLines(const LoopCheckOutcome& checked) {
    std::vector<std::u16string> lines = FindingLines(checked.findings, checked.right);
    if (checked.fixed == Written::Yes) lines.push_back(Say(Message::FixWritten, {FileNamePart(checked.file)}));
    if (checked.fixed == Written::No) lines.push_back(Say(Message::CannotWrite, {FileNamePart(checked.file)}));
    if (checked.fixed == Written::FailedCheck) {
        lines.push_back(Say(Message::CheckFailed, {FileNamePart(checked.file)}));
    }
    return lines;
}

// Sounds left out come before all songs, whatever their times, and each group keeps its own order.
std::vector<std::u16string> SplitLines(const SplitOutcome& split) {
    std::vector<std::u16string> lines;
    for (const LeftOutSound& sound : split.leftOut) {
        lines.push_back(Say(Message::SplitLeftOut, {ClockText(MsOf(sound.start.seconds)), ClockText(MsOf(sound.end.seconds))}));
    }
    for (const SplitSong& song : split.songs) {
        const std::u16string number = DecimalText(song.number);
        const std::u16string start = ClockText(MsOf(song.start.seconds));
        // Subtracts in seconds and converts once: a song from 60 s to 150 s is given a length of
        // 90 s.
        const std::u16string length = ClockText(MsOf(song.end.seconds - song.start.seconds));
        const std::u16string file(FileNamePart(song.file));
        // Both ends are needed, because the loop's length is their difference: 70 s to 130 s gives
        // 60 s. With either one absent the song is worded as one that does not loop.
        if (song.loopStart && song.loopEnd) {
            lines.push_back(Say(Message::SplitSongLoops,
                                {number, start, length, ClockText(MsOf(song.loopStart->seconds)),
                                 ClockText(MsOf(song.loopEnd->seconds - song.loopStart->seconds)), file}));
        } else {
            lines.push_back(Say(Message::SplitSongOnce, {number, start, length, file}));
        }
        // A failed write does not replace the song's line; it adds a second one under it, naming
        // the same file.
        if (song.written == Written::No) lines.push_back(Say(Message::CannotWrite, {file}));
        if (song.written == Written::FailedCheck) lines.push_back(Say(Message::CheckFailed, {file}));
    }
    return lines;
}

// The switch has no default, so a compiler that checks enum switches can point out a missing case.
// The views refer to string literals and stay valid for the whole run.
std::string_view FindingCode(FindingKind kind) {
    switch (kind) {
        case FindingKind::LoopPointBroken: return "loop_point_broken";
        case FindingKind::StartsLate: return "starts_late";
        case FindingKind::WholePasses: return "whole_passes";
        case FindingKind::SeamSoundsOtherwise: return "seam_sounds_otherwise";
    }
    return "unknown";
}

std::string_view LoopFieldCode(LoopField field) {
    switch (field) {
        case LoopField::LoopOffset: return "loop_offset";
        case LoopField::LoopSamples: return "loop_samples";
        case LoopField::TotalSamples: return "total_samples";
    }
    return "unknown";
}

std::string_view BrokenCode(BrokenHow how) {
    switch (how) {
        case BrokenHow::OutsideStream: return "outside_stream";
        case BrokenHow::InsideCommand: return "inside_command";
        case BrokenHow::AtOrAfterEnd: return "at_or_after_end";
        case BrokenHow::Zero: return "zero";
        case BrokenHow::Disagrees: return "disagrees";
    }
    return "unknown";
}

// The codes follow the table's order, not that of the bits in the mask; a mask of 0 gives an empty
// list.
std::vector<std::string_view> AspectCodes(uint8_t aspects) {
    std::vector<std::string_view> codes;
    for (const SeamAspectName& aspect : kSeamAspects) {
        if ((aspects & aspect.bit) != 0) codes.push_back(aspect.code);
    }
    return codes;
}

}  // namespace vemto
