/*
 * Turns the outcome of a search, automatic run, check or split into the plain answer the loop
 * picture is drawn from, and finds which listed file a line belongs to. During an ordinary search
 * the event collector fills a report while forwarding each event, and that report is read once the
 * outcome is known. Every conversion starts from a default answer and sets its kind only when the
 * data to draw is there, so an early return leaves the default kind.
 */
#include "window/picture_answer.h"

#include <algorithm>

namespace vemto {

namespace {

// The switch has no default, so a compiler can warn when a reason is added; the last return covers
// a value outside the enumerators.
NoLoopKind NoLoopKindOf(NoLoopReason reason) {
    switch (reason) {
        case NoLoopReason::NoRepetition: return NoLoopKind::NoRepetition;
        case NoLoopReason::EndsInSilence: return NoLoopKind::EndsInSilence;
        case NoLoopReason::PassIncomplete: return NoLoopKind::PassIncomplete;
        case NoLoopReason::Breaks: return NoLoopKind::Breaks;
    }
    return NoLoopKind::NoRepetition;
}

PictureAnswer AutomaticAnswer(const JobOutcome& outcome, const AutoLoopOutcome& automatic) {
    PictureAnswer answer;
    answer.why = automatic.why;
    switch (outcome.kind) {
        case OutcomeKind::LoopWritten:
        case OutcomeKind::CheckFailed:
        case OutcomeKind::CannotWrite:
            // Without a loop the kind stays at its default, yet the answer still carries `why`.
            if (!automatic.loop) return answer;
            answer.kind = AnswerKind::Loop;
            answer.startMs = automatic.loop->startMs;
            answer.endMs = automatic.loop->cutMs;
            return answer;
        case OutcomeKind::NoLoop:
            if (!automatic.noLoop) return answer;
            answer.kind = AnswerKind::NoLoop;
            answer.reason = NoLoopKindOf(automatic.noLoop->reason);
            answer.fromMs = automatic.noLoop->fromMs;
            answer.atMs = automatic.noLoop->atMs;
            answer.bodyMs = automatic.noLoop->bodyMs;
            return answer;
        default:
            return answer;
    }
}

PictureAnswer SearchAnswer(const SearchReport& search) {
    PictureAnswer answer;
    answer.kind = AnswerKind::Candidates;
    // The first candidate counts here even if unrated, since the loop below has not filtered yet;
    // the requested second serves only when there are none.
    answer.searchStartMs = search.candidates.empty() ? search.startMs : search.candidates.front().cutMs;
    for (const SearchReport::Candidate& candidate : search.candidates) {
        if (!candidate.rating) continue;
        // Taken before the push, the size is the index this candidate is about to get. Unrated
        // ones are skipped, so it can differ from the report's index: with the second of three
        // unrated and the third best, `best` is 1.
        if (!search.best.empty() && candidate.file == search.best) answer.best = answer.candidates.size();
        const CandidateRating& rating = *candidate.rating;
        answer.candidates.push_back({rating.loopMs, rating.bodyMs, rating.matchMs});
    }
    return answer;
}

}  // namespace

PictureAnswer PictureAnswerOfCheck(const LoopCheckOutcome& checked) {
    PictureAnswer answer;
    if (checked.kind == OutcomeKind::Refused || checked.kind == OutcomeKind::OutOfMemory) return answer;
    // A file with no loop point, or one that points nowhere, has no loop to
    // draw: its rows, with the verdict and findings above them.
    answer.kind = AnswerKind::Checked;
    if (checked.loopStart && checked.loopEnd) {
        answer.kind = AnswerKind::Loop;
        answer.startMs = MsOf(checked.loopStart->seconds);
        answer.endMs = MsOf(checked.loopEnd->seconds);
    }
    PictureCheck check{checked.kind, checked.findings, checked.right, {}};
    for (const CheckFinding& finding : checked.findings) {
        for (const SeamChannel& channel : finding.channels) {
            const uint8_t row = RowInstanceOfHeard(channel.instance, channel.chip, checked.format == LogFormat::Vgm);
            check.seamChannels.push_back({row, channel});
        }
    }
    answer.check = std::move(check);
    return answer;
}

PictureAnswer PictureAnswerOfSplit(const SplitOutcome& split) {
    PictureAnswer answer;
    // A split that failed to write some songs still has its songs drawn.
    if (split.kind != OutcomeKind::Split && split.kind != OutcomeKind::SplitFailed &&
        split.kind != OutcomeKind::NoSongs) {
        return answer;
    }
    answer.kind = AnswerKind::Songs;
    // The cast copies just the JobOutcome part of the split; the songs are added below in the
    // picture's own form.
    PictureSplit drawn{static_cast<const JobOutcome&>(split), {}};
    for (const SplitSong& song : split.songs) {
        PictureSong shown{song.number, MsOf(song.start.seconds), MsOf(song.end.seconds), std::nullopt, std::nullopt};
        // Loop times are set as a pair or not at all.
        if (song.loopStartInLog && song.loopEndInLog) {
            shown.loopStartMs = MsOf(*song.loopStartInLog);
            shown.cutMs = MsOf(*song.loopEndInLog);
        }
        drawn.songs.push_back(shown);
    }
    answer.split = std::move(drawn);
    return answer;
}

PictureAnswer PictureAnswerOf(const JobOutcome& outcome, const AutoLoopOutcome* automatic,
                              const SearchReport& search) {
    if (automatic != nullptr) return AutomaticAnswer(outcome, *automatic);
    if (outcome.kind == OutcomeKind::Candidates) return SearchAnswer(search);
    return PictureAnswer{};
}

void SearchReportEvents::OnCandidateWritten(const CandidateFile& candidate) {
    // The rating stays empty until OnCandidateRated fills it in on the last entry.
    report_.candidates.push_back({std::u16string(candidate.file), candidate.cutMs, std::nullopt});
    next_.OnCandidateWritten(candidate);
}

void SearchReportEvents::OnCandidateRated(const CandidateRating& rating) {
    // A rating follows its candidate's event at once.
    if (!report_.candidates.empty()) report_.candidates.back().rating = rating;
    next_.OnCandidateRated(rating);
}

void SearchReportEvents::OnBestCandidate(std::u16string_view file) {
    report_.best = file;
    next_.OnBestCandidate(file);
}

// Order is not checked here, but FileOfLine's binary search relies on first lines never
// decreasing.
void ListedFiles::Add(int32_t firstLine, std::u16string path, PictureAnswer answer) {
    files_.push_back({firstLine, std::move(path), std::move(answer)});
}

std::optional<size_t> ListedFiles::FileOfLine(int32_t line) const {
    const auto after = std::upper_bound(files_.begin(), files_.end(), line,
                                        [](int32_t at, const ListedFile& file) { return at < file.firstLine; });
    // Subtracting one at the beginning would wrap around to a huge index.
    if (after == files_.begin()) return std::nullopt;
    return size_t(after - files_.begin()) - 1;
}

}  // namespace vemto
