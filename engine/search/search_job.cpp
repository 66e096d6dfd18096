#include "engine/search/search_job.h"

#include <algorithm>
#include <optional>

#include "engine/search/candidate_search.h"
#include "engine/search/event_table.h"
#include "engine/logs/search_log.h"
#include "engine/support/c_buffer.h"
#include "engine/support/text.h"
#include "engine/writes/same_music.h"
#include "engine/writes/sound_writes.h"

namespace vemto {

namespace {



// -v: after each candidate, where the loop starts, how long the body is,
// and how long the music after the candidate goes on matching the music after
// the start point; at the end, the candidate whose match holds longest.
class CandidateRater final : public CandidateNotes {
public:
    CandidateRater(std::span<const SoundWrite> writes, TickClock clock, SearchEvents& events)
        : writes_(writes), clock_(clock), events_(events) {}

    void AfterCandidateLine(uint32_t loopTarget, uint32_t cut, std::u16string_view fileName) override {
        const size_t earlier = IndexAt(loopTarget);
        const size_t later = IndexAt(cut);
        if (later >= writes_.size()) return;
        const size_t agreeing = CountAgreeingWrites(writes_, earlier, later, clock_);
        const uint32_t loopMs = MsAt(earlier);
        const uint32_t matchMs = agreeing == 0 ? 0 : MsAt(later + agreeing - 1) - MsAt(later);
        events_.OnCandidateRated(CandidateRating{loopMs, MsAt(later) - loopMs, matchMs});
        if (!best_ || matchMs > bestMs_) {
            best_ = std::u16string(fileName);
            bestMs_ = matchMs;
        }
    }

    void ReportBest() const {
        if (best_) events_.OnBestCandidate(*best_);
    }

private:
    // Every kept pitch write is a sound-shaping write of the same stream.
    size_t IndexAt(uint32_t offset) const {
        const auto at = std::lower_bound(writes_.begin(), writes_.end(), offset,
                                         [](const SoundWrite& w, uint32_t o) { return w.offset < o; });
        return size_t(at - writes_.begin());
    }
    uint32_t MsAt(size_t i) const { return clock_.Ms(writes_[i].ticks); }

    std::span<const SoundWrite> writes_;
    TickClock clock_;
    SearchEvents& events_;
    std::optional<std::u16string> best_;
    uint32_t bestMs_ = 0;
};

}  // namespace

JobOutcome RunLoopSearch(std::u16string_view inputPath, std::u16string_view outputBase,
                         const SearchSettings& settings, SearchEvents& events) {
    if (settings.startMs == 0 || settings.windowMs == 0) return RefusedOutcome(Refusal::NoSearchTimes);

    LoadedS98 loaded;
    if (auto failed = LoadS98File(inputPath, loaded)) return std::move(*failed);
    S98Image& image = loaded.image;
    const std::span<const uint8_t> stream =
        image.bytes.subspan(std::min<size_t>(loaded.dumpOffset, image.bytes.size()));

    // The end time wraps around in 32 bits.
    const int32_t endMs = int32_t(uint32_t(settings.startMs) + uint32_t(settings.windowMs));
    // Only the log reads entries past the window's end entry; without it the
    // table stops there, which spares storing (and paging in) the rest. (An end
    // time that wrapped below the start stops it at the start entry: such a
    // window is refused either way.)
    const std::optional<int32_t> keepUntil = settings.writeLog ? std::nullopt : std::optional<int32_t>(endMs);

    // One walk into a table with room for every write the stream can hold (a
    // write takes 3 bytes); only the entries filled are touched. Where that much
    // cannot be reserved, a counting walk sizes the table exactly.
    CBuffer<PitchEvent> entries;
    int32_t count = 0;
    std::optional<int32_t> foundStart;
    if (entries.Allocate(stream.size() / 3)) {
        const DecodedEvents decoded =
            DecodePitchEvents(image, loaded.dumpOffset, entries.Span(), loaded.numerator, loaded.denominator,
                              settings.channel, settings.startMs, keepUntil, events);
        count = decoded.count;
        foundStart = decoded.firstAtOrAfter;
    } else {
        count = CountPitchEvents(stream, settings.channel, events);
        if (!entries.Allocate(size_t(count))) return OutOfMemoryOutcome();
        FillEventTable(image, loaded.dumpOffset, entries.Span(), loaded.numerator, loaded.denominator,
                       settings.channel);
    }
    const EventTable table{entries.Span().first(size_t(count)), count};

    const int32_t startIndex = foundStart ? *foundStart : FindEventAtTime(table.entries, settings.startMs, count);
    // Every entry before the start index lies before the start time, so when the
    // end time is not earlier, the end index is found from the start index on.
    int32_t endIndex = 0;
    if (uint32_t(endMs) >= uint32_t(settings.startMs)) {
        endIndex = startIndex + FindEventAtTime(table.entries.subspan(size_t(startIndex)), endMs, count - startIndex);
    } else {
        endIndex = FindEventAtTime(table.entries, endMs, count);
    }
    // The last entry never belongs to the window.
    if (endIndex == count) endIndex = count - 1;
    if (endIndex <= startIndex) return RefusedOutcome(Refusal::BadSearchTime);

    std::optional<SoundWriteTable> sound;
    std::optional<CandidateRater> rater;
    if (settings.rateCandidates) {
        sound = DecodeSoundWrites(image.bytes, loaded.dumpOffset, ReadS98Chips(image),
                                  TickClock(loaded.numerator, loaded.denominator), nullptr, Hearing::Bytes);
        if (!sound) return OutOfMemoryOutcome();
        rater.emplace(sound->Writes(), TickClock(loaded.numerator, loaded.denominator), events);
    }
    const int32_t found = SearchLoopCandidates(outputBase, image, table, startIndex, endIndex, events,
                                               rater ? &*rater : nullptr);
    if (rater) rater->ReportBest();
    WriteSearchLog(settings.writeLog, inputPath, table.entries, count);
    JobOutcome outcome = OutcomeOf(OutcomeKind::Candidates);
    outcome.candidates = found;
    return outcome;
}

}  // namespace vemto
