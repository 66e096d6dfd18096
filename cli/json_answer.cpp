/*
 * Builds the JSON line that answers for one input file. The job's candidates, ratings and unknown
 * commands gather in a JsonAnswer while it runs; then one of the three finishing methods lays down
 * the common head, adds its mode's data and hands over to Close, which adds the outputs, empties
 * the gathered state and makes the text. The free functions turn engine results into pieces of
 * JSON and share one units key chosen from the log's format. Whatever belongs to a file must be
 * added before its finishing call, or it lands in the next file's answer.
 */
#include "cli/json_answer.h"

#include <nlohmann/json.hpp>

#include "engine/support/text.h"
#include "engine/picture/log_picture.h"
#include "window/check_words.h"
#include "window/job_words.h"

namespace vemto {

using Json = nlohmann::ordered_json;

namespace {

// Dividing by 1000.0 keeps the fraction: 1,500 ms gives 1.5, where integer division would give 1.
double Seconds(uint32_t ms) { return ms / 1000.0; }

// A point of the loop found: its time in seconds and in the file's own units,
// under the key that names them ("ticks", "samples"), and its write's offset.
Json Point(uint32_t ms, const char* units, uint32_t count, uint32_t offset) {
    // The library reads a braced list of pairs that each begin with a string as an object, so
    // `units` becomes a key here and not a value.
    return Json{{"seconds", Seconds(ms)}, {units, count}, {"offset", offset}};
}

// The code is for scripts to test and the text for people to read, so both go in together.
void AddReason(Json& answer, const ReasonWords& reason) {
    answer["reason"] = Json{{"code", reason.code}, {"text", ToUtf8(reason.text)}};
}

// The reason of an outcome that is neither a loop nor candidates.
void AddOutcomeReason(Json& answer, const JobOutcome& outcome, const AutoLoopOutcome* automatic) {
    // Without a default, a compiler that warns of unhandled enumerators points here when a new
    // outcome is added. The first group returns with no reason, since its result or its other
    // fields already tell the story.
    switch (outcome.kind) {
        case OutcomeKind::Candidates:
        case OutcomeKind::LoopWritten:
        case OutcomeKind::LoopRight:
        case OutcomeKind::LoopWrong:
        case OutcomeKind::NoLoopPoint:
        case OutcomeKind::Split:
        case OutcomeKind::SplitFailed:
        case OutcomeKind::NoSongs:
            return;
        case OutcomeKind::Refused:
            AddReason(answer, RefusalWords(outcome));
            return;
        case OutcomeKind::NoLoop:
            // The ordinary search and the check pass null for `automatic`, so their NoLoop answers
            // carry no reason.
            if (automatic != nullptr && automatic->noLoop) AddReason(answer, NoLoopWords(*automatic->noLoop));
            return;
        case OutcomeKind::OutOfMemory:
        case OutcomeKind::CheckFailed:
        case OutcomeKind::CannotWrite:
            // These outcomes have no words of their own for a reason, so the result text serves
            // again beside the outcome's code.
            AddReason(answer, {OutcomeCode(outcome.kind), ResultText(outcome)});
            return;
    }
}

// The key of a log's counts: S98 ticks or VGM samples.
const char* UnitsOf(LogFormat format) { return format == LogFormat::Vgm ? "samples" : "ticks"; }

// The log's kind and the key of its counts.
void AddFormat(Json& answer, LogFormat format) {
    answer["format"] = format == LogFormat::Vgm ? "vgm" : "s98";
    answer["units"] = UnitsOf(format);
}

// Format and units are written even when no loop was found, while the "loop" key is then left out.
// The body is the cut less the start, in both measures: a start at 12,000 ms and a cut at 72,500
// ms give 60.5 seconds. The subtraction is unsigned, so it relies on the cut not lying before the
// start.
void AddLoop(Json& answer, const AutoLoopOutcome& automatic) {
    AddFormat(answer, automatic.format);
    const char* units = UnitsOf(automatic.format);
    if (!automatic.loop) return;
    const LoopPoints& loop = *automatic.loop;
    // LoopPoints keeps VGM samples in its tick fields; the answer names them as they are.
    answer["loop"] = Json{
        {"start", Point(loop.startMs, units, loop.startTicks, loop.startOffset)},
        {"end", Point(loop.cutMs, units, loop.cutTicks, loop.cutOffset)},
        {"body", Json{{"seconds", Seconds(loop.cutMs - loop.startMs)}, {units, loop.cutTicks - loop.startTicks}}},
    };
}

// Why the automatic mode answered as it did: the rules by their names, the
// times of each move and of each candidate refused.
Json WhyOf(const LoopWhy& why) {
    // Made as an array from the outset, so that no moves prints as [] and not as null; the same
    // holds for the refused list below.
    Json moves = Json::array();
    for (const LoopMove& move : why.moves) {
        moves.push_back(Json{{"rule", RuleCode(move.rule)},
                             {"start", Json{{"from", Seconds(move.fromStartMs)}, {"to", Seconds(move.toStartMs)}}},
                             {"end", Json{{"from", Seconds(move.fromCutMs)}, {"to", Seconds(move.toCutMs)}}}});
    }
    Json refused = Json::array();
    for (const RefusedCandidate& candidate : why.refused) {
        refused.push_back(Json{{"rule", RuleCode(candidate.rule)},
                               {"found_by", HearingCode(candidate.hearing)},
                               {"start", Json{{"seconds", Seconds(candidate.fromMs)}}},
                               {"body", Json{{"seconds", Seconds(candidate.bodyMs)}}}});
    }
    // The lists are moved in, which spares a deep copy of what they hold.
    return Json{{"found_by", HearingCode(why.foundBy)},
                {"choice", RuleCode(why.choice)},
                {"rule", RuleCode(why.rule)},
                {"text", ToUtf8(RuleText(why.rule))},
                {"moves", std::move(moves)},
                {"refused", std::move(refused)}};
}

// A point of a checked or split file, its seconds exact.
Json FilePointJson(const FilePoint& point, const char* units) {
    return Json{{"seconds", point.seconds}, {units, point.units}, {"offset", point.offset}};
}

// A stretch or a loop of a checked or split file: its start and end points.
Json SpanJson(const FilePoint& start, const FilePoint& end, const char* units) {
    return Json{{"start", FilePointJson(start, units)}, {"end", FilePointJson(end, units)}};
}

// A silent channel has "keyed" alone, so a reader must test that before asking for pitch,
// instrument or loudness.
Json SoundJson(const ChannelSound& sound) {
    if (!sound.sounding) return Json{{"keyed", false}};
    return Json{{"keyed", true}, {"pitch", sound.pitch}, {"instrument", sound.instrument}, {"loudness", sound.loudness}};
}

// Every finding opens with its kind, and the kind decides which other keys follow. A new kind
// needs a case here, or its answer holds nothing but the kind.
Json FindingJson(const CheckFinding& finding, const char* units) {
    Json json{{"kind", FindingCode(finding.kind)}};
    switch (finding.kind) {
        case FindingKind::LoopPointBroken:
            json["field"] = LoopFieldCode(finding.field);
            json["problem"] = BrokenCode(finding.how);
            json["found"] = finding.found;
            // The key is absent when no expected value is known, which keeps that apart from an
            // expected value of 0.
            if (finding.expected) json["expected"] = *finding.expected;
            break;
        case FindingKind::StartsLate:
            json["earliest"] = FilePointJson(finding.earliest, units);
            json["late_seconds"] = finding.lateSeconds;
            break;
        case FindingKind::WholePasses:
            json["passes"] = finding.passes;
            json["body"] = Json{{"seconds", finding.bodySeconds}, {units, finding.bodyUnits}};
            break;
        case FindingKind::SeamSoundsOtherwise: {
            Json channels = Json::array();
            // One entry for each channel that differs, with its sound at both sides of the seam
            // and the stretch of time concerned.
            for (const SeamChannel& channel : finding.channels) {
                channels.push_back(Json{{"chip", ToUtf8(ChipName(channel.chip))},
                                        {"instance", channel.instance},
                                        {"channel", ToUtf8(ChannelLabel(channel))},
                                        {"differs", AspectCodes(channel.aspects)},
                                        {"at_loop_start", SoundJson(channel.atLoopStart)},
                                        {"at_jump", SoundJson(channel.atJump)},
                                        {"from_seconds", channel.fromSeconds},
                                        {"until_seconds", channel.untilSeconds}});
            }
            json["channels"] = std::move(channels);
            break;
        }
    }
    return json;
}

// An indent of -1 gives compact output, and line breaks inside strings are escaped, so the answer
// stays on one line as JSON Lines needs. Text outside ASCII is left as UTF-8.
std::string Dump(const Json& answer) {
    // A file name that is not UTF-8 keeps its place with U+FFFD rather than stopping the answer.
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// What every answer opens with: the file, the mode, the outcome and its
// words, and the reason of an outcome that is neither a loop nor candidates.
Json HeadOf(std::u16string_view path, const char* mode, const JobOutcome& outcome, const AutoLoopOutcome* automatic) {
    // The ordered JSON type keeps keys as inserted, so these four lead every answer and a reason,
    // if there is one, comes next.
    Json answer{{"file", ToUtf8(path)},
                {"mode", mode},
                {"outcome", OutcomeCode(outcome.kind)},
                {"result", ToUtf8(ResultText(outcome))}};
    AddOutcomeReason(answer, outcome, automatic);
    return answer;
}

// The head of the modes that read a log whole, with its kind.
Json HeadOf(std::u16string_view path, const char* mode, const JobOutcome& outcome, LogFormat format) {
    // The null selects the overload above and also means that a NoLoop outcome gets no reason from
    // here.
    Json answer = HeadOf(path, mode, outcome, nullptr);
    AddFormat(answer, format);
    return answer;
}

}  // namespace

// The last step of all three finishing methods. The job's own outputs come in as `outputs` and
// keep their place ahead of the others. The members are cleared before the text is made, which is
// harmless because the answer already holds copies of what it needs.
std::string JsonAnswer::Close(Json& answer, Json outputs) {
    for (const std::u16string& file : otherOutputs_) outputs.push_back(ToUtf8(file));
    answer["outputs"] = std::move(outputs);
    // A missing key means that none were met.
    if (unknownCommands_ != 0) answer["unknown_commands"] = unknownCommands_;
    candidates_.clear();
    otherOutputs_.clear();
    unknownCommands_ = 0;
    return Dump(answer);
}

// "loop" is the loop the file has and needs both its points; "right_loop" is the one the check
// found instead. "findings" is present even when empty.
std::string JsonAnswer::FinishCheck(std::u16string_view path, const LoopCheckOutcome& checked) {
    Json answer = HeadOf(path, "check", checked, checked.format);
    const char* units = UnitsOf(checked.format);
    if (checked.loopStart && checked.loopEnd) answer["loop"] = SpanJson(*checked.loopStart, *checked.loopEnd, units);
    Json findings = Json::array();
    for (const CheckFinding& finding : checked.findings) findings.push_back(FindingJson(finding, units));
    answer["findings"] = std::move(findings);
    if (checked.right) answer["right_loop"] = SpanJson(checked.right->start, checked.right->end, units);
    Json outputs = Json::array();
    // The corrected file is listed only if it was really written, so scripts can open each output
    // named.
    if (checked.fixed == Written::Yes) outputs.push_back(ToUtf8(checked.file));
    return Close(answer, std::move(outputs));
}

// Every song appears under "songs" with its own "written" flag, but only the written ones become
// outputs: three songs of which one failed give three entries and two outputs.
std::string JsonAnswer::FinishSplit(std::u16string_view path, const SplitOutcome& split) {
    Json answer = HeadOf(path, "split", split, split.format);
    const char* units = UnitsOf(split.format);
    Json songs = Json::array();
    Json outputs = Json::array();
    for (const SplitSong& song : split.songs) {
        Json entry{{"number", song.number},
                   {"file", ToUtf8(song.file)},
                   {"written", song.written == Written::Yes},
                   {"start", FilePointJson(song.start, units)},
                   {"end", FilePointJson(song.end, units)}};
        if (song.loopStart && song.loopEnd) entry["loop"] = SpanJson(*song.loopStart, *song.loopEnd, units);
        songs.push_back(std::move(entry));
        if (song.written == Written::Yes) outputs.push_back(ToUtf8(song.file));
    }
    answer["songs"] = std::move(songs);
    Json leftOut = Json::array();
    for (const LeftOutSound& sound : split.leftOut) {
        leftOut.push_back(SpanJson(sound.start, sound.end, units));
    }
    answer["left_out"] = std::move(leftOut);
    return Close(answer, std::move(outputs));
}

// Keeps its own copy of the name, so the entry does not depend on how long the caller's candidate
// lives. It counts as unrated until RateLastCandidate is called.
void JsonAnswer::AddCandidate(const CandidateFile& candidate) {
    candidates_.push_back(Candidate{std::u16string(candidate.file), candidate.loopOffset, candidate.cutOffset,
                                    candidate.loopMs, candidate.cutMs});
}

void JsonAnswer::RateLastCandidate(const CandidateRating& rating) {
    // Calling back() on an empty vector is undefined, so a rating that comes before any candidate
    // is dropped.
    if (candidates_.empty()) return;
    // The flag keeps a match of 0 ms apart from no rating at all: the first prints "match_seconds"
    // as 0, the second leaves the key out.
    candidates_.back().rated = true;
    candidates_.back().matchMs = rating.matchMs;
}

std::string JsonAnswer::Finish(std::u16string_view path, const JobOutcome& outcome,
                               const AutoLoopOutcome* automatic) {
    // The pointer alone decides the mode named and the branch taken below.
    Json answer = HeadOf(path, automatic != nullptr ? "automatic" : "search", outcome, automatic);
    Json outputs = Json::array();
    if (automatic != nullptr) {
        AddLoop(answer, *automatic);
        if (automatic->why) answer["why"] = WhyOf(*automatic->why);
        if (outcome.kind == OutcomeKind::LoopWritten) outputs.push_back(ToUtf8(outcome.file));
    } else if (outcome.kind == OutcomeKind::Candidates) {
        // The count comes from the outcome and the list from the gathered events, so the two agree
        // only if each candidate was reported through AddCandidate.
        answer["count"] = outcome.candidates;
        Json candidates = Json::array();
        for (const Candidate& c : candidates_) {
            Json entry{{"file", ToUtf8(c.file)},
                       {"start", Json{{"seconds", Seconds(c.loopMs)}, {"offset", c.loopOffset}}},
                       {"end", Json{{"seconds", Seconds(c.cutMs)}, {"offset", c.cutOffset}}},
                       {"body", Json{{"seconds", Seconds(c.cutMs - c.loopMs)}}}};
            if (c.rated) entry["match_seconds"] = Seconds(c.matchMs);
            candidates.push_back(std::move(entry));
            outputs.push_back(ToUtf8(c.file));
        }
        answer["candidates"] = std::move(candidates);
    }
    return Close(answer, std::move(outputs));
}

}  // namespace vemto
