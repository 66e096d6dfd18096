#include "engine/automatic/loop_choice.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

namespace vemto {
namespace {

// A byte loop may start this much later than the loop heard and still be the
// answer: the passes of a rip may sound the same a little before they repeat
// byte for byte, and the ripper's point is where the bytes repeat.
constexpr uint32_t kByteSeamLeewayMs = 1000;

uint32_t StartTicks(const LogLoop& loop) { return loop.writes.Ticks(loop.search.loop.start); }
uint32_t CutTicks(const LogLoop& loop) {
    return loop.writes.Ticks(loop.search.loop.start + loop.search.loop.period);
}

// A rule's move of a loop's points, as the answer tells it.
LoopMove MoveOf(LoopRule rule, const LogLoop& from, const LogLoop& to, TickClock clock) {
    return LoopMove{rule, clock.Ms(StartTicks(from)), clock.Ms(StartTicks(to)), clock.Ms(CutTicks(from)),
                    clock.Ms(CutTicks(to))};
}

// A loop search's answer told as a candidate the choice refused.
RefusedCandidate RefusedByChoice(LoopRule rule, const LogLoop& loop, TickClock clock) {
    return RefusedCandidate{rule, loop.search.why.foundBy, clock.Ms(StartTicks(loop)),
                            clock.Ms(CutTicks(loop)) - clock.Ms(StartTicks(loop))};
}

// The answer when a working table cannot be allocated.
LogLoop OutOfMemory(SoundWriteView writes) {
    LogLoop loop{LoopSearch{}, writes};
    loop.search.outcome = LoopOutcome::OutOfMemory;
    return loop;
}

// The heard table's writes after a file offset that the choice reads: the
// timing of the runs there (TimingOfRuns) reads up to kSteadySample of them.
constexpr size_t kHeardAfter = kSteadySample + 1;

// The index of the first write at or after file offset `offset`.
size_t WriteAt(SoundWriteView writes, uint32_t offset) { return writes.FirstAtOrAfter(offset); }

// A first pass may differ from the next pass in at most one write for this
// many of the next pass's writes: a driver writing its set-up again adds a
// few, a first pass whose notes differ (an intro without its drums) many more.
constexpr size_t kPassWritesPerOtherWrite = 32;

// How many of the writes [first, cut) are not among the writes [cut, cut +
// period), both taken as a bag of symbols; nothing when the bags cannot be kept.
std::optional<size_t> WritesOfTheFirstPassOnly(SoundWriteView bytes, size_t first, size_t cut,
                                               size_t period) {
    try {
        const auto symbols = [&](size_t from, size_t to) {
            std::vector<uint64_t> bag;
            bag.reserve(to - from);
            for (size_t i = from; i < to; ++i) bag.push_back(bytes.Symbol(i) & ~kLevelWrite);
            std::sort(bag.begin(), bag.end());
            return bag;
        };
        const std::vector<uint64_t> firstPass = symbols(first, cut);
        const std::vector<uint64_t> nextPass = symbols(cut, cut + period);
        size_t only = 0;
        auto next = nextPass.begin();
        for (const uint64_t symbol : firstPass) {
            while (next != nextPass.end() && *next < symbol) ++next;
            if (next != nextPass.end() && *next == symbol) {
                ++next;
            } else {
                ++only;
            }
        }
        return only;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// How soon after the song's first sound a loop still starts with the song:
// the first notes of a driver's set-up may sound once before the passes begin.
constexpr uint32_t kSongStartMs = 1000;

// Whether heard write `start` lies within kSongStartMs of the first that sounds.
bool StartsWithTheSong(SoundWriteView heard, size_t start, TickClock clock) {
    size_t first = 0;
    while (first < start && !IsNewSound(heard.Symbol(first))) ++first;
    if (first == start) return true;
    // Tick counts wrap around 2^32: the distance is taken as an unsigned difference.
    return heard.Ticks(start) - heard.Ticks(first) <= clock.TicksWithin(kSongStartMs);
}

// Whether a loop heard earlier than the byte loop keeps its seam on the
// corresponding write and sounds right there. Either its body holds as many
// writes as the byte loop's and it starts and is cut on the same write; or it
// starts with the song and its first pass holds more writes than the next
// pass, the two differing, as bags of writes in any order, in no more than 1
// in kPassWritesPerOtherWrite of the next pass's writes (a driver writing its
// set-up again as the song starts over). Either way the chips sound alike
// once the moments at its start and cut have played. Nothing when memory for
// the comparison cannot be had.
std::optional<bool> SeamCorresponds(const LogLoop& heard, const LogLoop& bytes, const SeamSound& sound,
                                    TickClock clock) {
    const LoopCandidate& h = heard.search.loop;
    const uint32_t startOffset = heard.writes.Offset(h.start);
    const uint32_t cutOffset = heard.writes.Offset(h.start + h.period);
    const size_t start = WriteAt(bytes.writes, startOffset);
    const size_t cut = WriteAt(bytes.writes, cutOffset);
    const size_t period = bytes.search.loop.period;
    if (cut >= bytes.writes.size() || cut - start < period) return false;
    if (cut - start == period) {
        return bytes.writes.SameMusic(start, cut) &&
               sound.SoundsAlike(startOffset, cutOffset);
    }
    // Every write past the next pass's count is one the next pass lacks.
    const size_t allowed = period / kPassWritesPerOtherWrite;
    if (cut - start - period > allowed || cut + period > bytes.writes.size()) return false;
    if (!StartsWithTheSong(heard.writes, h.start, clock)) return false;
    const std::optional<size_t> only = WritesOfTheFirstPassOnly(bytes.writes, start, cut, period);
    if (!only) return std::nullopt;
    return *only <= allowed && sound.SoundsAlike(startOffset, cutOffset);
}

// How many agreeing pairs must come before a pair that disagrees for the walk
// back to pass over it: a driver's first pass may step a vibrato or an
// envelope now and then otherwise than the later passes.
constexpr size_t kAgreeingBeforeALoneChange = 16;

// How many pairs (earlier - 1 - k, later - 1 - k) back from the pair before
// `earlier` and `later` are the same music, passing over each pair that
// differs alone: one with kAgreeingBeforeALoneChange agreeing pairs before it,
// or one or more agreeing pairs and then the log's first write. The pairs
// passed over count among those returned.
size_t AgreeingBack(SoundWriteView heard, size_t earlier, size_t later, const PassTiming& timing) {
    const auto agree = [&](size_t back) { return Agree(heard, earlier - 1 - back, later - 1 - back, timing); };
    size_t back = 0;
    while (back < earlier) {
        if (agree(back)) {
            ++back;
            continue;
        }
        size_t before = 1;
        while (before <= kAgreeingBeforeALoneChange && back + before < earlier && agree(back + before)) ++before;
        // Passed over only with agreeing pairs before it: the loop never starts on it.
        const bool enough = before > kAgreeingBeforeALoneChange || (back + before == earlier && before > 1);
        if (!enough) break;
        back += before;
    }
    return back;
}

// The byte loop moved back to where the notes start repeating at the same
// distance (AgreeingBack), when that is more than kByteSeamLeewayMs earlier and
// its seam corresponds; only the heard table's pairs before the byte loop are
// compared, as the bytes already agree from it on. The heard table is
// decoded through the byte loop's cut, and whole only when the loop moves.
std::optional<LogLoop> HeardEarlier(const LogLoop& bytes, HeardTable& heardTable, TickClock clock,
                                    const SeamSound& sound) {
    const LoopCandidate& b = bytes.search.loop;
    const std::optional<SoundWriteView> through =
        heardTable.Through(bytes.writes.Offset(b.start + b.period), kHeardAfter);
    if (!through) return OutOfMemory(bytes.writes);
    SoundWriteView heard = *through;
    const size_t later = WriteAt(heard, bytes.writes.Offset(b.start + b.period));
    const size_t earlier = WriteAt(heard, bytes.writes.Offset(b.start));
    if (later >= heard.size() || earlier >= later) return std::nullopt;
    const PassTiming timing = TimingOfRuns(heard, earlier, later, TimingBandTicks(clock));
    const size_t back = AgreeingBack(heard, earlier, later, timing);
    const size_t start = earlier - back;
    // Tick counts wrap around 2^32: the distance back is taken as a signed difference.
    const int64_t earlierBy = int32_t(bytes.writes.Ticks(b.start) - heard.Ticks(start));
    // The leeway counts from where the bytes first repeat, before their search
    // moved the start on past a moment stamped off (seam_on_steady_timing).
    uint32_t movedOnMs = 0;
    for (const LoopMove& move : bytes.search.why.moves) {
        if (move.rule == LoopRule::SeamOnSteadyTiming) movedOnMs += move.toStartMs - move.fromStartMs;
    }
    if (earlierBy <= int64_t(clock.TicksWithin(kByteSeamLeewayMs + movedOnMs))) return std::nullopt;
    // The run forward may reach the end of the log.
    const SoundWriteTable* whole = heardTable.Whole();
    if (whole == nullptr) return OutOfMemory(bytes.writes);
    heard = whole->Writes();
    size_t forward = 0;
    while (later + forward < heard.size() && Agree(heard, earlier + forward, later + forward, timing)) ++forward;
    LogLoop moved{bytes.search, heard};
    moved.search.loop = LoopCandidate{start, later - earlier, back + forward, timing};
    const std::optional<bool> seam = SeamCorresponds(moved, bytes, sound, clock);
    if (!seam) return OutOfMemory(bytes.writes);
    if (!*seam) return std::nullopt;
    moved.search.why.moves.push_back(MoveOf(LoopRule::NotesRepeatEarlier, bytes, moved, clock));
    return moved;
}

// How far either side of a heard loop's points the corresponding writes are
// looked for, in writes (those of a moment or two).
constexpr size_t kSeamReach = 32;
// How many writes are compared to tell the passes' distance in writes.
constexpr size_t kSeamRun = 256;
// Fewer agreeing writes than this tell no distance.
constexpr size_t kSeamEvidence = 8;

size_t AgreeingRun(SoundWriteView bytes, size_t earlier, size_t later) {
    size_t run = 0;
    while (run < kSeamRun && later + run < bytes.size() && bytes.SameMusic(earlier + run, later + run)) {
        ++run;
    }
    return run;
}

// A loop found by the notes alone, put on the byte table with its seam on
// corresponding writes, so that no write of the body is dropped or doubled:
// the passes' distance in writes is the one at which the writes of the middle
// of the pass agree longest (near the heard body); the start is where that
// agreement begins, when that lies near the heard start, and the cut that
// many writes later. The heard loop's own points where the writes agree too
// little to tell.
LogLoop OnTheCorrespondingWrite(const LogLoop& heard, SoundWriteView bytes, TickClock clock) {
    const LoopCandidate& h = heard.search.loop;
    const size_t start = WriteAt(bytes, heard.writes.Offset(h.start));
    const size_t cut = WriteAt(bytes, heard.writes.Offset(h.start + h.period));
    if (cut >= bytes.size() || start >= cut || cut - start <= kSeamReach) return heard;
    const size_t heardPeriod = cut - start;
    const size_t middle = start + heardPeriod / 2;
    size_t period = heardPeriod;
    size_t bestRun = 0;
    for (size_t p = heardPeriod - kSeamReach; p <= heardPeriod + kSeamReach; ++p) {
        if (middle + p >= bytes.size()) break;
        const size_t run = AgreeingRun(bytes, middle, middle + p);
        const auto off = [&](size_t q) { return q > heardPeriod ? q - heardPeriod : heardPeriod - q; };
        if (run > bestRun || (run == bestRun && off(p) < off(period))) {
            bestRun = run;
            period = p;
        }
    }
    if (bestRun < kSeamEvidence) return heard;
    // Where the writes agree at that distance, back from the middle.
    size_t from = middle;
    const size_t earliest = start > kSeamReach ? start - kSeamReach : 0;
    while (from > earliest && bytes.SameMusic(from - 1, from - 1 + period)) --from;
    size_t seam = from <= start + kSeamReach ? from : start;
    if (!bytes.SameMusic(seam, seam + period)) return heard;
    LogLoop snapped = heard;
    snapped.writes = bytes;
    snapped.search.loop.start = seam;
    snapped.search.loop.period = period;
    snapped.search.loop.pairs = AgreeingRun(bytes, seam, seam + period);
    const LoopMove move = MoveOf(LoopRule::SeamOnCorrespondingWrites, heard, snapped, clock);
    if (move.fromStartMs != move.toStartMs || move.fromCutMs != move.toCutMs) snapped.search.why.moves.push_back(move);
    return snapped;
}

// How far back a moment's writes are looked at (a tick's writes to every
// channel of a few chips).
constexpr size_t kMomentReach = 64;

// The data of the last write to `target` at `ticks` before write `at`, when
// the moment at `ticks` wrote it before `at`.
std::optional<uint8_t> WrittenInMomentBefore(SoundWriteView writes, size_t at, uint64_t target) {
    const uint32_t ticks = writes.Ticks(at);
    for (size_t k = 1; k <= kMomentReach && k <= at && writes.Ticks(at - k) == ticks; ++k) {
        const uint64_t symbol = writes.Symbol(at - k) & ~kLevelWrite;
        if (symbol >> 8 == target) return uint8_t(symbol);
    }
    return std::nullopt;
}

// Whether the part repeated writes `target` again (then it sets it alike).
bool WrittenInRepetition(SoundWriteView writes, const LoopCandidate& l, uint64_t target) {
    for (size_t i = l.start + l.period; i < l.start + l.period + l.pairs; ++i) {
        if ((writes.Symbol(i) & ~kLevelWrite) >> 8 == target) return true;
    }
    return false;
}

// Whether a loop whose writes repeat over less than a whole pass repeats what
// is heard (partial_pass_not_heard_alike): the writes the passes share play
// alike only when what they play through was set alike. A register that the
// moment of the loop's start writes just before it, and the moment of the cut
// just before the cut, with other data (a waveform, an instrument, a patch
// chosen before the part that repeats), and that the part repeated does not
// write again, makes the same writes sound otherwise. A loop over whole
// passes repeats all it sets itself. Reads the writes by their bytes (a heard
// change never names a register), so it serves either table; on the heard
// table a moment's plain writes follow its heard changes, so for a chip with a
// model it sees less of the moment and refuses no more than on the bytes.
bool PartialPassHeardAlike(const LogLoop& loop) {
    const LoopCandidate& l = loop.search.loop;
    if (loop.search.outcome != LoopOutcome::Found || l.pairs >= l.period) return true;
    const SoundWriteView writes = loop.writes;
    const size_t cut = l.start + l.period;
    for (size_t k = 1; k <= kMomentReach && k <= l.start && writes.Ticks(l.start - k) == writes.Ticks(l.start); ++k) {
        const uint64_t symbol = writes.Symbol(l.start - k) & ~kLevelWrite;
        if (IsHeardChange(writes.Symbol(l.start - k))) continue;
        const std::optional<uint8_t> atCut = WrittenInMomentBefore(writes, cut, symbol >> 8);
        if (atCut && *atCut != uint8_t(symbol) && !WrittenInRepetition(writes, l, symbol >> 8)) return false;
    }
    return true;
}

// How far a byte loop has the heard table read: through its cut.
uint32_t HeardThrough(const LogLoop& bytes) {
    const LoopCandidate& b = bytes.search.loop;
    return bytes.writes.Offset(b.start + b.period);
}

}  // namespace

LogLoop FindLogLoop(const HeardAndBytes& log, TickClock clock) {
    const ByteWrites& byteTable = log.bytes;
    LogLoop bytes{FindLoop(byteTable.writes, byteTable.endTicks, byteTable.soundEndTicks, clock, Hearing::Bytes),
                  byteTable.writes};
    if (bytes.search.outcome == LoopOutcome::OutOfMemory) return bytes;
    std::vector<RefusedCandidate> refused;
    LoopRule choice = LoopRule::NotesWhereBytesFindNone;
    if (bytes.search.outcome == LoopOutcome::Found) {
        // bytes_first, unless the loop is of what the driver writes after the
        // music ended (byte_loop_after_the_music), or repeats part of a pass
        // in writes whose sound differs (partial_pass_not_heard_alike).
        if (!log.heard.Through(HeardThrough(bytes), kHeardAfter)) return OutOfMemory(bytes.writes);
        const std::optional<bool> whileItSounds = log.heard.SoundsAfter(StartTicks(bytes));
        if (!whileItSounds) return OutOfMemory(bytes.writes);
        if (*whileItSounds && PartialPassHeardAlike(bytes)) {
            if (std::optional<LogLoop> earlier = HeardEarlier(bytes, log.heard, clock, log.sound)) {
                return *earlier;
            }
            return bytes;
        }
        const LoopRule refusal = *whileItSounds ? LoopRule::PartialPassNotHeardAlike : LoopRule::ByteLoopAfterTheMusic;
        refused.push_back(RefusedByChoice(refusal, bytes, clock));
        choice = refusal;
    } else {
        refused = bytes.search.why.refused;
        // A song whose passes repeated byte for byte until it fell silent has
        // ended; the notes are not asked to find a loop in it.
        if (bytes.search.playedThrough) {
            bytes.search.why.choice = LoopRule::PlayedThrough;
            return bytes;
        }
    }
    const SoundWriteTable* whole = log.heard.Whole();
    if (whole == nullptr) return OutOfMemory(byteTable.writes);
    const SoundWriteTable& heardTable = *whole;
    LogLoop heard{FindLoop(heardTable.Writes(), heardTable.endTicks, heardTable.soundEndTicks, clock),
                  heardTable.Writes()};
    heard.search.why.choice = choice;
    std::vector<RefusedCandidate>& told = heard.search.why.refused;
    told.insert(told.end(), refused.begin(), refused.end());
    if (heard.search.outcome != LoopOutcome::Found) return heard;
    LogLoop snapped = OnTheCorrespondingWrite(heard, byteTable.writes, clock);
    // Writes that repeat over part of a pass while what they play differs:
    // nothing heard repeats. Asked on the heard table too where the loop could
    // not be put on the byte table: there a chip without a model is compared
    // by its writes just the same.
    if (!PartialPassHeardAlike(snapped)) {
        LogLoop none{LoopSearch{}, heardTable.Writes()};
        none.search.why = heard.search.why;
        none.search.why.moves.clear();
        none.search.why.refused.insert(none.search.why.refused.begin(),
                                       RefusedByChoice(LoopRule::PartialPassNotHeardAlike, snapped, clock));
        none.search.why.rule = LoopRule::PartialPassNotHeardAlike;
        return none;
    }
    return snapped;
}

}  // namespace vemto
