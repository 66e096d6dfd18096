#include "window/job_words.h"

#include "engine/support/text.h"
#include "window/language.h"

namespace vemto {

namespace {

// The result of a search given no start or no length: the digit alone, as
// vemto has always shown it, in every language.
constexpr std::u16string_view kNoSearchTimes = u"0";

}  // namespace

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
    }
    return {"refused", {}};
}

std::string_view OutcomeCode(OutcomeKind kind) {
    switch (kind) {
        case OutcomeKind::Candidates: return "candidates";
        case OutcomeKind::LoopWritten: return "loop_written";
        case OutcomeKind::NoLoop: return "no_loop";
        case OutcomeKind::Refused: return "refused";
        case OutcomeKind::OutOfMemory: return "out_of_memory";
        case OutcomeKind::CheckFailed: return "check_failed";
        case OutcomeKind::CannotWrite: return "cannot_write";
    }
    return "unknown";
}

std::u16string ResultText(const JobOutcome& outcome) {
    switch (outcome.kind) {
        case OutcomeKind::Candidates:
            if (outcome.candidates == 0) return Say(Message::NoCandidate);
            return Say(Message::CandidatesFound, {DecimalText(outcome.candidates)});
        case OutcomeKind::LoopWritten: return Say(Message::LoopWritten);
        case OutcomeKind::NoLoop: return Say(Message::NoLoop);
        case OutcomeKind::Refused: return RefusalWords(outcome).text;
        case OutcomeKind::OutOfMemory: return Say(Message::OutOfMemory);
        case OutcomeKind::CheckFailed: return Say(Message::CheckFailed, {FileNamePart(outcome.file)});
        case OutcomeKind::CannotWrite: return Say(Message::CannotWrite, {FileNamePart(outcome.file)});
    }
    return {};
}

// One case a reason: a new reason is one more line here (and its message).
ReasonWords NoLoopWords(const NoLoopWhy& why) {
    const std::u16string from = ClockText(why.fromMs);
    const std::u16string at = ClockText(why.atMs);
    switch (why.reason) {
        case NoLoopReason::NoRepetition: return {"no_repetition", Say(Message::NoRepetition)};
        case NoLoopReason::EndsInSilence: return {"ends_in_silence", Say(Message::EndsInSilence, {at})};
        case NoLoopReason::PassIncomplete: return {"pass_incomplete", Say(Message::PassIncomplete, {from})};
        case NoLoopReason::Breaks: return {"breaks", Say(Message::Breaks, {from, at})};
    }
    return {"no_repetition", Say(Message::NoRepetition)};
}

std::u16string NoLoopText(const NoLoopWhy& why) { return NoLoopWords(why).text; }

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
