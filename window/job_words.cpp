#include "window/job_words.h"

#include "engine/support/text.h"
#include "window/language.h"

namespace vemto {

namespace {

// The result of a search given no start or no length: the digit alone, as
// vemto has always shown it, in every language.
constexpr std::u16string_view kNoSearchTimes = u"0";

std::u16string RefusalText(const JobOutcome& outcome) {
    switch (outcome.refusal) {
        case Refusal::StartNotGiven: return Say(Message::StartRefused);
        case Refusal::WrongChannel: return Say(Message::ChannelRefused, {outcome.typed});
        case Refusal::NoSearchTimes: return std::u16string(kNoSearchTimes);
        case Refusal::BadSearchTime: return Say(Message::BadSearchTime);
        case Refusal::CannotOpen: return Say(Message::CannotOpen, {FileNamePart(outcome.file)});
        case Refusal::NotS98: return Say(Message::NotS98);
        case Refusal::WrongDevice: return Say(Message::WrongDevice);
        case Refusal::UnsupportedVersion: return Say(Message::UnsupportedVersion);
        case Refusal::NotVgm: return Say(Message::NotVgm);
        case Refusal::InflatedTooLarge: return Say(Message::InflatedTooLarge);
        case Refusal::BrokenGzip: return Say(Message::BrokenGzip);
    }
    return {};
}

}  // namespace

std::u16string ResultText(const JobOutcome& outcome) {
    switch (outcome.kind) {
        case OutcomeKind::Candidates:
            if (outcome.candidates == 0) return Say(Message::NoCandidate);
            return Say(Message::CandidatesFound, {DecimalText(outcome.candidates)});
        case OutcomeKind::LoopWritten: return Say(Message::LoopWritten);
        case OutcomeKind::NoLoop: return Say(Message::NoLoop);
        case OutcomeKind::Refused: return RefusalText(outcome);
        case OutcomeKind::OutOfMemory: return Say(Message::OutOfMemory);
        case OutcomeKind::CheckFailed: return Say(Message::CheckFailed, {FileNamePart(outcome.file)});
        case OutcomeKind::CannotWrite: return Say(Message::CannotWrite, {FileNamePart(outcome.file)});
    }
    return {};
}

// One case a reason: a new reason is one more line here (and its message).
std::u16string NoLoopText(const NoLoopWhy& why) {
    switch (why.reason) {
        case NoLoopReason::NoRepetition: return Say(Message::NoRepetition);
        case NoLoopReason::EndsInSilence: return Say(Message::EndsInSilence, {ClockText(why.atMs)});
        case NoLoopReason::PassIncomplete: return Say(Message::PassIncomplete, {ClockText(why.fromMs)});
        case NoLoopReason::Breaks: return Say(Message::Breaks, {ClockText(why.fromMs), ClockText(why.atMs)});
    }
    return Say(Message::NoRepetition);
}

void JobLines::OnUnknownCommand(uint8_t command) { Append(Say(Message::UnknownCommand, {HexByteText(command)})); }

void JobLines::OnMoreUnknownCommands(uint64_t count) {
    Append(Say(Message::MoreUnknownCommands, {DecimalText(int64_t(count))}));
}

void JobLines::OnCandidateWritten(const CandidateFile& candidate) {
    Append(Say(Message::CandidateWritten, {FileNamePart(candidate.file)}));
}

void JobLines::OnCandidateRated(const CandidateRating& rating) {
    Append(Say(Message::Rating, {ClockText(rating.loopMs), ClockText(rating.bodyMs), SecondsText(rating.matchMs)}));
}

void JobLines::OnBestCandidate(std::u16string_view file) { Append(Say(Message::BestCandidate, {FileNamePart(file)})); }

void JobLines::OnLoopFound(const LoopPoints& loop, std::u16string_view file) {
    Append(Say(Message::LoopFound, {ClockText(loop.startMs), ClockText(loop.cutMs),
                                    ClockText(loop.cutMs - loop.startMs), FileNamePart(file)}));
}

void JobLines::OnNoLoop(const NoLoopWhy& why) { Append(NoLoopText(why)); }

}  // namespace vemto
