#include "engine/check/loop_check.h"

#include <algorithm>
#include <limits>
#include <map>

#include "engine/automatic/log_source.h"
#include "engine/support/byte_reader.h"
#include "engine/support/c_buffer.h"
#include "engine/writes/channel_tracker.h"
#include "engine/writes/same_music.h"

namespace vemto {

namespace {

// The passes the file's playing order is laid out to: the automatic mode
// needs a whole body heard again, and a loop that starts late or holds two
// passes shows it within three.
constexpr uint32_t kPassesLaidOut = 3;
// How long before the loop start a note set sounding there counts as the
// seam's own: a driver's tick or a few, not a note the intro held.
constexpr uint32_t kDroppedNoteReachMs = 100;

// The stream of the file as written: where its commands start, the time
// before the loop offset and the end marker.
struct StreamFacts {
    uint32_t loop = 0;            // the loop offset as an absolute offset
    bool loopStartsCommand = false;
    uint32_t loopUnits = 0;       // units before the command at the loop offset
    uint32_t lastWriteUnits = 0;  // units before the last write before the loop offset
    uint32_t end = 0;             // the end marker (or where whole commands end)
    uint32_t endUnits = 0;        // units of the whole stream
    bool endMarker = false;
    bool tooLong = false;         // the time passed 2^32 units: the positions would wrap
};

// Walks the commands of either format and reports unknown ones once.
struct FactsWalk {
    StreamFacts& facts;
    UnknownCommandReport unknown;
    uint32_t units = 0;

    void OnCommandStart(size_t at) {
        facts.end = uint32_t(at);  // until the end marker says otherwise: whole commands end here
        if (at == facts.loop) {
            facts.loopStartsCommand = true;
            facts.loopUnits = units;
        }
    }
    void OnEnd(size_t at) {
        facts.end = uint32_t(at);
        facts.endMarker = true;
    }
    void Wrote(size_t at) {
        if (at < facts.loop) facts.lastWriteUnits = units;
    }
    void OnWrite(size_t at, uint8_t, uint8_t, uint8_t) { Wrote(at); }
    void OnTicks(uint32_t n) { Wait(n); }
    void OnUnknown(uint8_t command) { unknown.Report(command); }
    void Wait(uint32_t n) {
        if (units + uint64_t(n) > UINT32_MAX) facts.tooLong = true;
        units += n;
    }
    void OnChipWrite(size_t at, uint8_t, Chip, uint8_t, uint8_t, uint8_t) { Wrote(at); }
    void OnCommand(size_t at, std::span<const uint8_t>) { Wrote(at); }
    void OnWait(uint32_t n) { Wait(n); }
};

StreamFacts ReadStreamFacts(const LoadedLog& log, uint32_t loop, JobEvents& events) {
    StreamFacts facts;
    facts.loop = loop;
    FactsWalk walk{facts, UnknownCommandReport(events)};
    WalkLog(log, walk);
    walk.unknown.Finish();
    facts.endUnits = walk.units;
    return facts;
}

uint32_t FieldAt(std::span<const uint8_t> bytes, uint32_t at) { return LoadU32LE(bytes, at).value_or(0); }

// The loop offset the header names, as an absolute offset; nothing for a file that does not loop.
std::optional<uint32_t> LoopOffsetOf(const LoadedLog& log) {
    const std::span<const uint8_t> bytes = log.s98.file.bytes.Span();
    if (log.format == LogFormat::S98) {
        const uint32_t loop = FieldAt(bytes, uint32_t(S98Field::LoopOffset));  // absolute; 0 for no loop
        if (loop == 0) return std::nullopt;
        return loop;
    }
    const uint32_t relative = FieldAt(bytes, uint32_t(VgmField::LoopOffset));
    if (relative == 0) return std::nullopt;
    return uint32_t(std::min<uint64_t>(uint64_t(relative) + uint32_t(VgmField::LoopOffset), UINT32_MAX));
}

CheckFinding Broken(LoopField field, BrokenHow how, uint32_t found, std::optional<uint32_t> expected = {}) {
    CheckFinding finding;
    finding.kind = FindingKind::LoopPointBroken;
    finding.field = field;
    finding.how = how;
    finding.found = found;
    finding.expected = expected;
    return finding;
}

// What is wrong with the loop offset, or nothing when it starts a command of the body.
std::optional<BrokenHow> LoopOffsetFault(const LoadedLog& log, const StreamFacts& facts) {
    const uint32_t first = log.StreamStart();
    if (facts.loop < first || facts.loop >= log.s98.file.bytes.Span().size()) return BrokenHow::OutsideStream;
    if (facts.loop >= facts.end) return BrokenHow::AtOrAfterEnd;
    if (!facts.loopStartsCommand) return BrokenHow::InsideCommand;
    return std::nullopt;
}

// The VGM counts of samples the header holds, against the stream's.
void CheckVgmCounts(const LoadedLog& log, const StreamFacts& facts, std::vector<CheckFinding>& findings) {
    const std::span<const uint8_t> bytes = log.s98.file.bytes.Span();
    const uint32_t body = facts.endUnits - facts.loopUnits;
    const uint32_t loopSamples = FieldAt(bytes, uint32_t(VgmField::LoopSamples));
    if (loopSamples == 0) {
        findings.push_back(Broken(LoopField::LoopSamples, BrokenHow::Zero, 0, body));
    } else if (loopSamples != body) {
        findings.push_back(Broken(LoopField::LoopSamples, BrokenHow::Disagrees, loopSamples, body));
    }
    const uint32_t total = FieldAt(bytes, uint32_t(VgmField::TotalSamples));
    if (total != facts.endUnits) {
        findings.push_back(Broken(LoopField::TotalSamples, BrokenHow::Disagrees, total, facts.endUnits));
    }
}

// The file's playing order as a log: the stream to the end marker, the body
// again kPassesLaidOut - 1 times, an end marker; the header says it does not
// loop (and, for VGM, how long it is). Nothing when it cannot be allocated or
// would not fit 32-bit offsets.
std::optional<CBuffer<uint8_t>> LayOutPasses(const LoadedLog& log, const StreamFacts& facts) {
    const std::span<const uint8_t> bytes = log.s98.file.bytes.Span();
    const uint64_t body = facts.end - facts.loop;
    const uint64_t size = uint64_t(facts.end) + body * (kPassesLaidOut - 1) + 1;
    if (size > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    std::optional<CBuffer<uint8_t>> laid(std::in_place);
    if (!laid->Allocate(size_t(size))) return std::nullopt;
    const std::span<uint8_t> out = laid->Span();
    std::copy(bytes.begin(), bytes.begin() + facts.end, out.begin());
    size_t at = facts.end;
    for (uint32_t pass = 1; pass < kPassesLaidOut; ++pass, at += body) {
        std::copy(bytes.begin() + facts.loop, bytes.begin() + facts.end, out.begin() + std::ptrdiff_t(at));
    }
    out[at] = EndMarkerOf(log.format);
    const uint32_t bodyUnits = facts.endUnits - facts.loopUnits;
    MarkAsLogThatDoesNotLoop(out, log, facts.endUnits + bodyUnits * (kPassesLaidOut - 1), std::nullopt);
    return laid;
}

// The loop the automatic mode finds in the laid-out passes: its first
// write and the write where its second pass begins.
struct FoundPoints {
    uint32_t startUnits = 0;
    uint32_t startOffset = 0;
    uint32_t cutUnits = 0;
    uint32_t cutOffset = 0;
};

// One channel's sound as a walk hears it, change by change.
struct ChannelChange {
    uint64_t units;  // from the start of the stream, unwrapped
    ChannelSound sound;
    bool attack;     // a note struck
};

// Keeps every change a walk hears, by channel.
class ChangeRecorder final : public HeardListener {
public:
    struct Key {
        uint8_t instance;
        Chip chip;
        uint8_t channel;
        friend bool operator<(const Key& a, const Key& b) {
            return std::tie(a.instance, a.chip, a.channel) < std::tie(b.instance, b.chip, b.channel);
        }
    };

    void Restart() override {
        changes_.clear();
        last_ = 0;
        high_ = 0;
    }
    void Heard(const HeardChange& change) override {
        if (change.ticks < last_) high_ += uint64_t(1) << 32;  // the count wrapped
        last_ = change.ticks;
        std::vector<ChannelChange>& channel = changes_[Key{change.instance, change.chip, change.channel}];
        // A note is struck where the model says so, or where a silent channel starts to sound.
        const bool wasSounding = !channel.empty() && channel.back().sound.sounding;
        channel.push_back({high_ | change.ticks, change.sound, change.attack || (change.sound.sounding && !wasSounding)});
    }
    void Written(uint8_t, uint8_t, Chip, uint32_t) override {}
    void Ended(uint32_t) override {}

    const std::map<Key, std::vector<ChannelChange>>& Changes() const { return changes_; }

private:
    std::map<Key, std::vector<ChannelChange>> changes_;
    uint32_t last_ = 0;
    uint64_t high_ = 0;
};

// The sound of a channel at `units`: its last change at or before it.
ChannelSound SoundAt(const std::vector<ChannelChange>& changes, uint64_t units) {
    auto after = std::upper_bound(changes.begin(), changes.end(), units,
                                  [](uint64_t u, const ChannelChange& c) { return u < c.units; });
    return after == changes.begin() ? ChannelSound{} : std::prev(after)->sound;
}

uint8_t AspectsOf(const ChannelSound& a, const ChannelSound& b) {
    if (a.sounding != b.sounding) return kSeamKeyed;
    uint8_t aspects = 0;
    if (a.pitch != b.pitch) aspects |= kSeamPitch;
    if (a.instrument != b.instrument) aspects |= kSeamInstrument;
    if (a.loudness != b.loudness) aspects |= kSeamLoudness;
    return aspects;
}

// Whether the channel struck a note from `from` through `to`.
bool StruckWithin(const std::vector<ChannelChange>& changes, uint64_t from, uint64_t to) {
    auto at = std::lower_bound(changes.begin(), changes.end(), from,
                               [](const ChannelChange& c, uint64_t u) { return c.units < u; });
    for (; at != changes.end() && at->units <= to; ++at) {
        if (at->attack) return true;
    }
    return false;
}

// Whether the channel's sound changed from `from` through `to`.
bool ChangedWithin(const std::vector<ChannelChange>& changes, uint64_t from, uint64_t to) {
    auto at = std::lower_bound(changes.begin(), changes.end(), from,
                               [](const ChannelChange& c, uint64_t u) { return c.units < u; });
    return at != changes.end() && at->units <= to;
}

// Compares what a channel plays over one body from the loop start (the first
// time) and from the jump. A difference counts where a note struck in the body
// (at its first moment, or since) sounds otherwise, or where the jump leaves a
// key down that the first pass did not have; a note that only rings on from
// before, on both sides, is what every loop point of the song holds over, and
// the music's own next note ends it; a note set sounding just before the loop
// start (in the moment before it, or within kDroppedNoteReachMs) that the jump
// silences is one the seam drops. A difference shorter than `tolerance`
// units (the moments of a seam stamped a little apart) is none.
std::optional<SeamChannel> CompareChannel(const std::vector<ChannelChange>& changes, uint64_t loopUnits,
                                          uint64_t jumpUnits, uint64_t body, uint64_t tolerance, uint64_t reach,
                                          const UnitClock& units) {
    std::vector<uint64_t> steps{0};
    for (const ChannelChange& change : changes) {
        if (change.units > loopUnits && change.units < loopUnits + body) steps.push_back(change.units - loopUnits);
        if (change.units > jumpUnits && change.units < jumpUnits + body) steps.push_back(change.units - jumpUnits);
    }
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    steps.push_back(body);
    // The seam's first moment may begin a little before either point.
    const uint64_t lead = std::min({tolerance, loopUnits, jumpUnits});
    std::optional<SeamChannel> differs;
    uint64_t differing = 0;
    for (size_t i = 0; i + 1 < steps.size(); ++i) {
        const ChannelSound first = SoundAt(changes, loopUnits + steps[i]);
        const ChannelSound again = SoundAt(changes, jumpUnits + steps[i]);
        if (first == again) continue;
        // A note struck at the seam or since, on either side (one struck just
        // before the loop start rings into the first pass as the seam's own).
        const bool struck = StruckWithin(changes, loopUnits - lead, loopUnits + steps[i]) ||
                            StruckWithin(changes, jumpUnits - lead, jumpUnits + steps[i]);
        const bool noteDropped = first.sounding && !again.sounding &&
                                 ChangedWithin(changes, loopUnits - std::min(reach, loopUnits), loopUnits + steps[i]);
        const bool keyHeldOver = again.sounding && !first.sounding;
        if (!struck && !keyHeldOver && !noteDropped) continue;
        differing += steps[i + 1] - steps[i];
        if (!differs) {
            differs.emplace();
            differs->aspects = AspectsOf(first, again);
            differs->atLoopStart = first;
            differs->atJump = again;
            differs->fromSeconds = units.Seconds(steps[i]);
        }
        differs->untilSeconds = units.Seconds(steps[i + 1]);
    }
    if (!differs || differing <= tolerance) return std::nullopt;
    return differs;
}

// Which chip of its kind a HeardChange's `instance` names: a VGM's second
// chip is flagged; an S98's devices of the same kind are counted in order.
uint8_t ChipNumberOf(const LogSource& log, uint8_t instance, Chip chip) {
    if (log.format == LogFormat::Vgm) return (instance & 0x80) != 0 ? 1 : 0;
    const size_t before = std::min<size_t>(instance, log.chips.size());
    return uint8_t(std::count(log.chips.begin(), log.chips.begin() + std::ptrdiff_t(before), chip));
}

// The channels that play otherwise after the jump than after the intro.
std::vector<SeamChannel> SeamChannels(const LogSource& laid, const StreamFacts& facts, const UnitClock& units,
                                      TickClock clock) {
    ChangeRecorder recorder;
    const uint32_t body = facts.end - facts.loop;
    laid.Hear(recorder, facts.end + body);
    const uint64_t bodyUnits = facts.endUnits - facts.loopUnits;
    const uint64_t tolerance = clock.TicksWithin(kMomentSpanMs);
    // Back to the moment just before the loop start, however long ago, or kDroppedNoteReachMs.
    const uint64_t reach = std::max<uint64_t>(clock.TicksWithin(kDroppedNoteReachMs),
                                              facts.loopUnits - facts.lastWriteUnits + tolerance);
    std::vector<SeamChannel> channels;
    for (const auto& [key, changes] : recorder.Changes()) {
        std::optional<SeamChannel> differs =
            CompareChannel(changes, facts.loopUnits, facts.endUnits, bodyUnits, tolerance, reach, units);
        if (!differs) continue;
        differs->instance = key.instance;
        differs->chip = key.chip;
        differs->number = ChipNumberOf(laid, key.instance, key.chip);
        differs->channel = key.channel;
        channels.push_back(*differs);
    }
    return channels;
}

// The findings the automatic mode's loop of the laid-out passes tells: a
// start it finds earlier with the same body, a body that holds whole passes
// of its; and the right loop where either is found.
void JudgeByFoundLoop(const FoundPoints& found, const StreamFacts& facts, const UnitClock& units, TickClock clock,
                      LoopCheckOutcome& outcome) {
    const uint64_t body = facts.endUnits - facts.loopUnits;
    const uint64_t foundBody = found.cutUnits - found.startUnits;
    if (foundBody == 0) return;
    const uint64_t band = TimingBandTicks(clock);
    const uint64_t passes = (body + foundBody / 2) / foundBody;
    const uint64_t apart = body > passes * foundBody ? body - passes * foundBody : passes * foundBody - body;
    if (passes == 0 || apart > band * passes) return;  // another loop than the file's
    bool wrong = false;
    if (passes >= 2) {
        CheckFinding finding;
        finding.kind = FindingKind::WholePasses;
        finding.passes = uint32_t(passes);
        finding.bodyUnits = uint32_t(foundBody);
        finding.bodySeconds = units.Seconds(foundBody);
        outcome.findings.push_back(finding);
        wrong = true;
    }
    if (uint64_t(found.startUnits) + band < facts.loopUnits) {
        CheckFinding finding;
        finding.kind = FindingKind::StartsLate;
        finding.earliest = units.Point(found.startUnits, found.startOffset);
        finding.lateSeconds = units.Seconds(facts.loopUnits - found.startUnits);
        outcome.findings.push_back(finding);
        wrong = true;
    }
    if (wrong && found.cutOffset < facts.end) {
        outcome.right = RightLoop{units.Point(found.startUnits, found.startOffset),
                                  units.Point(found.cutUnits, found.cutOffset)};
    }
}

LoopCheckOutcome Checked(JobOutcome job, LogFormat format) {
    LoopCheckOutcome outcome;
    static_cast<JobOutcome&>(outcome) = std::move(job);
    outcome.format = format;
    return outcome;
}

}  // namespace

LoopCheckOutcome RunLoopCheck(std::u16string_view inputPath, std::u16string_view outputBase, bool fix,
                              JobEvents& events) {
    LoadedLog log;
    if (auto failed = LoadLogFile(inputPath, log)) return Checked(std::move(*failed), log.format);
    LoopCheckOutcome outcome = Checked(OutcomeOf(OutcomeKind::LoopWrong), log.format);
    const std::optional<uint32_t> loop = LoopOffsetOf(log);
    const StreamFacts facts = ReadStreamFacts(log, loop.value_or(0), events);
    if (facts.tooLong) return Checked(RefusedOutcome(Refusal::TooLong), log.format);
    if (!loop) {
        outcome.kind = OutcomeKind::NoLoopPoint;
        return outcome;
    }
    if (const std::optional<BrokenHow> fault = LoopOffsetFault(log, facts)) {
        outcome.findings.push_back(Broken(LoopField::LoopOffset, *fault, *loop));
        return outcome;
    }
    // Three passes of the body must fit the counts too.
    if (uint64_t(facts.endUnits) + uint64_t(facts.endUnits - facts.loopUnits) * (kPassesLaidOut - 1) > UINT32_MAX) {
        return Checked(RefusedOutcome(Refusal::TooLong), log.format);
    }
    const LogSource source = SourceOf(log);
    const UnitClock units = log.Units();
    outcome.loopStart = units.Point(facts.loopUnits, facts.loop);
    outcome.loopEnd = units.Point(facts.endUnits, facts.end);
    if (log.format == LogFormat::Vgm) CheckVgmCounts(log, facts, outcome.findings);

    std::optional<CBuffer<uint8_t>> laidBytes = LayOutPasses(log, facts);
    if (!laidBytes) return Checked(OutOfMemoryOutcome(), log.format);
    const LogSource laid = ImageSourceOf(log, laidBytes->Span());
    std::optional<FoundPoints> found;
    bool outOfMemory = false;
    const bool decoded = FindLoopOfLog(laid, nullptr, nullptr, [&](const LogLoop& result) {
        if (result.search.outcome == LoopOutcome::OutOfMemory) outOfMemory = true;
        if (result.search.outcome != LoopOutcome::Found) return;
        const SoundWrite& first = result.writes[result.search.loop.start];
        const SoundWrite& second = result.writes[result.search.loop.start + result.search.loop.period];
        found = FoundPoints{first.ticks, first.offset, second.ticks, second.offset};
    });
    if (!decoded || outOfMemory) return Checked(OutOfMemoryOutcome(), log.format);
    if (found) JudgeByFoundLoop(*found, facts, units, source.clock, outcome);

    const std::vector<SeamChannel> seam = SeamChannels(laid, facts, units, source.clock);
    if (!seam.empty()) {
        CheckFinding finding;
        finding.kind = FindingKind::SeamSoundsOtherwise;
        finding.channels = seam;
        outcome.findings.push_back(std::move(finding));
    }
    if (outcome.findings.empty()) {
        outcome.kind = OutcomeKind::LoopRight;
        return outcome;
    }
    if (fix && outcome.right) {
        outcome.file = std::u16string(outputBase) + (log.format == LogFormat::Vgm ? u".loop.vgm" : u".loop.s98");
        const LoopCut cut{outcome.right->end.offset, outcome.right->start.offset, outcome.right->end.units,
                          outcome.right->start.units};
        outcome.fixed = WriteLoopFileOf(log, outcome.file, cut);
    }
    return outcome;
}

}  // namespace vemto
