/*
 * Words what a job reports: its final result, the reasons for a refusal or a missing loop, the
 * rules behind a decision, and the lines told while it runs. RefusalWords and NoLoopWords pair a
 * fixed code with a text in the current language; ResultText and NoLoopText pass on only the text.
 * WhyLines builds its account from RuleText, ComparedBy and RuleLine. The JobLines methods each
 * format one event and hand the line to Append. Files are named by FileNamePart, not by the whole
 * path.
 */
#include "window/job_words.h"

#include "engine/support/text.h"
#include "window/language.h"

namespace vemto {

namespace {

// The result of a search given no start or no length: the digit alone, as
// vemto has always shown it, in every language.
constexpr std::u16string_view kNoSearchTimes = u"0";

}  // namespace

// Looks only at `refusal`, not at the outcome's kind, so the answer has meaning only for an
// outcome that was refused. Some cases also read `typed` or `file`, which must then be filled in.
ReasonWords RefusalWords(const JobOutcome& refused) {
    switch (refused.refusal) {
        case Refusal::StartNotGiven: return {"start_not_given", Say(Message::StartRefused)};
        case Refusal::WrongChannel: return {"wrong_channel", Say(Message::ChannelRefused, {refused.typed})};
        case Refusal::NoSearchTimes: return {"no_search_times", std::u16string(kNoSearchTimes)};
        case Refusal::BadSearchTime: return {"bad_search_time", Say(Message::BadSearchTime)};
        case Refusal::CannotOpen: return {"cannot_open", Say(Message::CannotOpen, {FileNamePart(refused.file)})};
        case Refusal::NotS98: return {"not_s98", Say(Message::NotS98)};
        case Refusal::WrongDevice: return {"wrong_device", Say(Message::WrongDevice)};
        case Refusal::UnsupportedVersion: return {"unsupported_version", Say(Message::UnsupportedVersion)};
        case Refusal::NotVgm: return {"not_vgm", Say(Message::NotVgm)};
        case Refusal::InflatedTooLarge: return {"inflated_too_large", Say(Message::InflatedTooLarge)};
        case Refusal::BrokenGzip: return {"broken_gzip", Say(Message::BrokenGzip)};
        case Refusal::TooLong: return {"too_long", Say(Message::TooLong)};
    }
    // A value outside the cases still gets a usable code, but an empty text.
    return {"refused", {}};
}

// Tells the kind alone: every refusal is "refused" here, and the code of its reason comes from
// RefusalWords.
std::string_view OutcomeCode(OutcomeKind kind) {
    switch (kind) {
        case OutcomeKind::Candidates: return "candidates";
        case OutcomeKind::LoopWritten: return "loop_written";
        case OutcomeKind::NoLoop: return "no_loop";
        case OutcomeKind::Refused: return "refused";
        case OutcomeKind::OutOfMemory: return "out_of_memory";
        case OutcomeKind::CheckFailed: return "check_failed";
        case OutcomeKind::CannotWrite: return "cannot_write";
        case OutcomeKind::LoopRight: return "loop_right";
        case OutcomeKind::LoopWrong: return "loop_wrong";
        case OutcomeKind::NoLoopPoint: return "no_loop_point";
        case OutcomeKind::Split: return "split";
        case OutcomeKind::SplitFailed: return "split_failed";
        case OutcomeKind::NoSongs: return "no_songs";
    }
    return "unknown";
}

// Gives one text for the whole outcome. A refusal is worded by RefusalWords, so the result and the
// reason cannot drift apart.
std::u16string ResultText(const JobOutcome& outcome) {
    switch (outcome.kind) {
        case OutcomeKind::Candidates:
            // Finding no candidates is still this kind of outcome, so zero is caught here and gets
            // its own sentence instead of a count of 0.
            if (outcome.candidates == 0) return Say(Message::NoCandidate);
            return Say(Message::CandidatesFound, {DecimalText(outcome.candidates)});
        case OutcomeKind::LoopWritten: return Say(Message::LoopWritten);
        case OutcomeKind::NoLoop: return Say(Message::NoLoop);
        case OutcomeKind::Refused: return RefusalWords(outcome).text;
        case OutcomeKind::OutOfMemory: return Say(Message::OutOfMemory);
        case OutcomeKind::CheckFailed: return Say(Message::CheckFailed, {FileNamePart(outcome.file)});
        case OutcomeKind::CannotWrite: return Say(Message::CannotWrite, {FileNamePart(outcome.file)});
        case OutcomeKind::LoopRight: return Say(Message::CheckLoopRight);
        case OutcomeKind::LoopWrong: return Say(Message::CheckLoopWrong);
        case OutcomeKind::NoLoopPoint: return Say(Message::CheckNoLoopPoint);
        // The number told for a split travels in the same `candidates` field that a search uses
        // for its count.
        case OutcomeKind::Split: return Say(Message::SplitDone, {DecimalText(outcome.candidates)});
        case OutcomeKind::SplitFailed: return Say(Message::SplitFailed);
        case OutcomeKind::NoSongs: return Say(Message::NoSongs);
    }
    return {};
}

// One case a reason: a new reason is one more line here (and its message).
ReasonWords NoLoopWords(const NoLoopWhy& why) {
    // Both times are worded up front, but the reasons use them differently: NoRepetition neither,
    // EndsInSilence only `at`, PassIncomplete only `from`, Breaks both.
    const std::u16string from = ClockText(why.fromMs);
    const std::u16string at = ClockText(why.atMs);
    switch (why.reason) {
        case NoLoopReason::NoRepetition: return {"no_repetition", Say(Message::NoRepetition)};
        case NoLoopReason::EndsInSilence: return {"ends_in_silence", Say(Message::EndsInSilence, {at})};
        case NoLoopReason::PassIncomplete: return {"pass_incomplete", Say(Message::PassIncomplete, {from})};
        case NoLoopReason::Breaks: return {"breaks", Say(Message::Breaks, {from, at})};
    }
    // A reason without a case is reported as no repetition, code and text alike, so the caller
    // never gets an empty answer.
    return {"no_repetition", Say(Message::NoRepetition)};
}

std::u16string NoLoopText(const NoLoopWhy& why) { return NoLoopWords(why).text; }

// Words the rule alone, without saying whether it accepted or refused. That lets the same text
// serve the choice, the verdict, a move and a refused candidate, with the sentence around it
// supplied by the caller.
std::u16string RuleText(LoopRule rule) {
    switch (rule) {
        case LoopRule::NoRepetition: return Say(Message::NoRepetition);
        case LoopRule::SongEnded: return Say(Message::RuleSongEnded);
        case LoopRule::BodyTooShort: return Say(Message::RuleBodyTooShort);
        case LoopRule::WholePassesThenSilence: return Say(Message::RuleWholePassesThenSilence);
        case LoopRule::FellStill: return Say(Message::RuleFellStill);
        case LoopRule::WholeBodyThenEnd: return Say(Message::RuleWholeBodyThenEnd);
        case LoopRule::OtherMusicThenSilence: return Say(Message::RuleOtherMusicThenSilence);
        case LoopRule::OtherMusicTooLong: return Say(Message::RuleOtherMusicTooLong);
        case LoopRule::WholeBody: return Say(Message::RuleWholeBody);
        case LoopRule::BreaksWithinThePass: return Say(Message::RuleBreaksWithinThePass);
        case LoopRule::StopsIntoSilence: return Say(Message::RuleStopsIntoSilence);
        case LoopRule::StopsWithTheLog: return Say(Message::RuleStopsWithTheLog);
        case LoopRule::SilenceWithinThePass: return Say(Message::RuleSilenceWithinThePass);
        case LoopRule::StillWithinThePass: return Say(Message::RuleStillWithinThePass);
        case LoopRule::PassTooShort: return Say(Message::RulePassTooShort);
        case LoopRule::StillAfterThePass: return Say(Message::RuleStillAfterThePass);
        case LoopRule::PassCovered: return Say(Message::RulePassCovered);
        case LoopRule::EndedEveryPass: return Say(Message::RuleEndedEveryPass);
        case LoopRule::WithinLongerRepetition: return Say(Message::RuleWithinLongerRepetition);
        case LoopRule::BytesFirst: return Say(Message::RuleBytesFirst);
        case LoopRule::ByteLoopAfterTheMusic: return Say(Message::RuleByteLoopAfterTheMusic);
        case LoopRule::PartialPassNotHeardAlike: return Say(Message::RulePartialPassNotHeardAlike);
        case LoopRule::NotesRepeatEarlier: return Say(Message::RuleNotesRepeatEarlier);
        case LoopRule::PlayedThrough: return Say(Message::RulePlayedThrough);
        case LoopRule::NotesWhereBytesFindNone: return Say(Message::RuleNotesWhereBytesFindNone);
        case LoopRule::SeamOnCorrespondingWrites: return Say(Message::RuleSeamOnCorrespondingWrites);
        case LoopRule::SeamOnSteadyTiming: return Say(Message::RuleSeamOnSteadyTiming);
    }
    // A rule without a case above would be told as no repetition, so a new rule needs its own line
    // there.
    return Say(Message::NoRepetition);
}

// Whatever is not Bytes counts as notes. ComparedBy divides the values in the same way, and the
// two must stay in step for code and words to agree.
std::string_view HearingCode(Hearing hearing) { return hearing == Hearing::Bytes ? "bytes" : "notes"; }

namespace {

std::u16string ComparedBy(Hearing hearing) {
    return Say(hearing == Hearing::Bytes ? Message::WhyByBytes : Message::WhyByNotes);
}

// The line of the rule that accepted the loop, refused the best candidate, or
// found nothing to refuse.
std::u16string RuleLine(const LoopWhy& why) {
    const std::u16string by = ComparedBy(why.foundBy);
    const std::u16string rule = RuleText(why.rule);
    // The verdict is worked out from the rule by VerdictOf and is tested first; the two rules
    // named below are looked at only when it is not a loop.
    if (VerdictOf(why.rule) == Verdict::Loop) return Say(Message::WhyLoopRule, {by, rule});
    // With these two rules there is no refused candidate to speak of, so the sentence for a
    // refusal would mislead. Every other rule that does not give a loop falls through to that
    // sentence.
    if (why.rule == LoopRule::NoRepetition || why.rule == LoopRule::SongEnded) {
        return Say(Message::WhyNothingToRefuse, {by, rule});
    }
    return Say(Message::WhyNoLoopRule, {by, rule});
}

}  // namespace

// The order is fixed: the choice, the deciding rule, the moves, then the refused candidates. The
// first two are always there, so two moves and three refused candidates make seven lines.
std::vector<std::u16string> WhyLines(const LoopWhy& why) {
    std::vector<std::u16string> lines;
    lines.push_back(Say(Message::WhyChoice, {RuleText(why.choice)}));
    lines.push_back(RuleLine(why));
    for (const LoopMove& move : why.moves) {
        // The times go in pairs, old before new: first the start, then the cut. A move that
        // changes only one of them still tells all four.
        lines.push_back(Say(Message::WhyMoved, {RuleText(move.rule), ClockText(move.fromStartMs),
                                                ClockText(move.toStartMs), ClockText(move.fromCutMs),
                                                ClockText(move.toCutMs)}));
    }
    for (const RefusedCandidate& refused : why.refused) {
        // Each candidate names its own way of comparing, which may differ from the `foundBy` used
        // in the rule's line above.
        lines.push_back(Say(Message::WhyRefused, {ClockText(refused.fromMs), ClockText(refused.bodyMs),
                                                  ComparedBy(refused.hearing), RuleText(refused.rule)}));
    }
    return lines;
}

void JobLines::OnUnknownCommand(uint8_t command) { Append(Say(Message::UnknownCommand, {HexByteText(command)})); }

void JobLines::OnMoreUnknownCommands(uint64_t count) {
    // The count is unsigned and is cast to a signed type for DecimalText; values up to 2^63 - 1
    // come through unchanged.
    Append(Say(Message::MoreUnknownCommands, {DecimalText(int64_t(count))}));
}

void JobLines::OnCandidateWritten(const CandidateFile& candidate) {
    Append(Say(Message::CandidateWritten, {FileNamePart(candidate.file)}));
}

void JobLines::OnCandidateRated(const CandidateRating& rating) {
    // The loop and body times are worded by ClockText, but the match by SecondsText, so the units
    // of the last figure differ from the first two.
    Append(Say(Message::Rating, {ClockText(rating.loopMs), ClockText(rating.bodyMs), SecondsText(rating.matchMs)}));
}

void JobLines::OnBestCandidate(std::u16string_view file) { Append(Say(Message::BestCandidate, {FileNamePart(file)})); }

void JobLines::OnLoopFound(const LoopPoints& loop, std::u16string_view file) {
    // The third time is the length, taken as cut minus start: a start of 30000 ms and a cut of
    // 90000 ms give 60000 ms. The cut is expected not to lie before the start.
    Append(Say(Message::LoopFound, {ClockText(loop.startMs), ClockText(loop.cutMs),
                                    ClockText(loop.cutMs - loop.startMs), FileNamePart(file)}));
}

// Only the sentence is appended; a caller that needs the code for the reason gets it from
// NoLoopWords.
void JobLines::OnNoLoop(const NoLoopWhy& why) { Append(NoLoopText(why)); }

}  // namespace vemto
