#include "engine/picture/log_picture.h"

#include <algorithm>
#include <tuple>

#include "engine/formats/chip_models.h"
#include "engine/formats/s98_file.h"
#include "engine/formats/s98.h"
#include "engine/formats/tick_clock.h"
#include "engine/formats/vgm.h"
#include "engine/support/inflate.h"
#include "engine/support/text.h"

namespace vemto {

std::u16string_view ChipName(Chip chip) {
    switch (chip) {
        case Chip::Psg: return u"PSG";
        case Chip::Dcsg: return u"DCSG";
        case Chip::Opn: return u"OPN";
        case Chip::Opn2: return u"OPN2";
        case Chip::Opna: return u"OPNA";
        case Chip::Opnb: return u"OPNB";
        case Chip::Opm: return u"OPM";
        case Chip::Opll: return u"OPLL";
        case Chip::Opl: return u"OPL";
        case Chip::Opl2: return u"OPL2";
        case Chip::Opl3: return u"OPL3";
        case Chip::Y8950: return u"Y8950";
        case Chip::Opl4: return u"OPL4";
        case Chip::Scc: return u"SCC";
        case Chip::Unknown: break;
    }
    return u"?";
}

// ---- Rows ------------------------------------------------------------------

size_t RowCollector::RowOf(RowKind kind, uint8_t instance, Chip chip, uint8_t channel) {
    const uint32_t key = uint32_t(kind) << 16 | uint32_t(instance) << 8 | channel;
    const auto [it, added] = rowIndex_.try_emplace(key, rows_.size());
    if (added) {
        rows_.push_back(PictureRow{kind, instance, chip, channel, namer_(kind, instance, chip, channel, context_), {}});
        openNote_.emplace_back();
    }
    return it->second;
}

void RowCollector::Heard(const HeardChange& change, uint32_t ms) {
    const size_t row = RowOf(RowKind::Channel, change.instance, change.chip, change.channel);
    std::vector<PictureMark>& marks = rows_[row].marks;
    std::optional<size_t>& open = openNote_[row];
    if (!change.sound.sounding) {
        if (open) marks[*open].endMs = ms;
        open.reset();
        // A note struck on a channel that does not hold it (a rhythm hit, a
        // sample, a key-on under a silent level) is heard, as the search
        // hears it: a note of no length.
        if (change.attack) marks.push_back(PictureMark{ms, ms, MarkKind::Note});
        return;
    }
    // A sounding channel whose pitch, timbre or level moved plays the same note on.
    if (open && !change.attack) return;
    if (open) marks[*open].endMs = ms;
    open = marks.size();
    marks.push_back(PictureMark{ms, ms, MarkKind::Note});
}

void RowCollector::Written(uint8_t instance, Chip chip, uint32_t ms) {
    std::vector<PictureMark>& marks = rows_[RowOf(RowKind::Chip, instance, chip, 0)].marks;
    // Writes in one run (a burst, or a stream of sample data) make one mark.
    if (!marks.empty() && ms >= marks.back().startMs && ms <= marks.back().endMs + kWriteRunGapMs) {
        marks.back().endMs = std::max(marks.back().endMs, ms);
        return;
    }
    marks.push_back(PictureMark{ms, ms, MarkKind::Write});
}

std::vector<PictureRow> RowCollector::Finish(uint32_t endMs) {
    for (size_t row = 0; row < rows_.size(); ++row) {
        if (openNote_[row]) rows_[row].marks[*openNote_[row]].endMs = std::max(endMs, rows_[row].marks[*openNote_[row]].startMs);
        openNote_[row].reset();
    }
    std::vector<PictureRow> rows = std::move(rows_);
    // A channel that never sounded gets no row.
    std::erase_if(rows, [](const PictureRow& row) { return row.marks.empty(); });
    std::stable_sort(rows.begin(), rows.end(), [](const PictureRow& a, const PictureRow& b) {
        return std::tuple(a.instance, a.kind, a.channel) < std::tuple(b.instance, b.kind, b.channel);
    });
    rows_.clear();
    openNote_.clear();
    rowIndex_.clear();
    return rows;
}

namespace {

// ---- Decoding --------------------------------------------------------------

// A chip of the log: its kind and how many of that kind came before it.
struct ChipOfLog {
    Chip chip = Chip::Unknown;
    int number = 0;     // 0 for the first of its kind
    uint8_t command = 0;  // VGM commands of chips vemto does not know: the command byte
};

// A channel row's name after its chip's: " FM1" (nothing for a chip without a model).
void AppendChannelName(std::u16string& name, Chip chip, uint8_t channel) {
    const std::u16string channelName = ChannelNameOf(chip, channel);
    if (channelName.empty()) return;
    name += u' ';
    name += channelName;
}

}  // namespace

std::u16string ChannelNameOf(Chip chip, uint8_t channel) {
    const ChipModel* model = ModelOf(chip);
    if (model == nullptr || model->name == nullptr) return {};
    std::string_view name = model->name(channel);
    // A channel named after its chip ("PSG A" on a PSG) says the chip once: "PSG A", "PSG#2 A".
    const std::u16string_view chipName = ChipName(chip);
    if (name.size() > chipName.size() && name[chipName.size()] == ' ' &&
        std::equal(chipName.begin(), chipName.end(), name.begin())) {
        name.remove_prefix(chipName.size() + 1);
    }
    return std::u16string(name.begin(), name.end());
}

std::u16string ChipInstanceName(Chip chip, int number, uint8_t command) {
    std::u16string name(ChipName(chip));
    if (chip == Chip::Unknown && command != 0) {
        const std::u16string hex = HexByteText(command);
        name += hex;
    }
    // Appended piece by piece: mingw's GCC 12 warns falsely of an overlap on `u"#" + text`.
    if (number > 0) {
        name += u'#';
        name += DecimalText(number + 1);
    }
    return name;
}

std::u16string ChannelRowName(Chip chip, int number, uint8_t channel) {
    std::u16string name = ChipInstanceName(chip, number);
    AppendChannelName(name, chip, channel);
    return name;
}

namespace {

// Row names: the chip ("OPNA", "OPNA#2", "?b4" for a VGM command vemto does
// not know) and, on channel rows, the channel's name from the chip's model.
struct ChipNames {
    std::vector<ChipOfLog> chips = std::vector<ChipOfLog>(256);

    static std::u16string Name(RowKind kind, uint8_t instance, Chip, uint8_t channel, const void* context) {
        const ChipOfLog& of = static_cast<const ChipNames*>(context)->chips[instance];
        std::u16string name = ChipInstanceName(of.chip, of.number, of.command);
        if (kind == RowKind::Channel) AppendChannelName(name, of.chip, channel);
        return name;
    }
};

// VGM chips' rows are numbered 2 × kind + (second chip); commands of chips
// vemto does not know from kFirstOtherInstance on, by their command byte.
constexpr uint8_t kFirstOtherInstance = 32;

// The rows come from the decoding the loop search uses, told to a listener:
// one walk of the log and one rule for what is heard, whoever asks.
std::optional<LogRows> ReadS98Rows(std::span<const uint8_t> bytes) {
    // The image readers take a writable span; these calls only read it.
    const S98Image image{std::span<uint8_t>(const_cast<uint8_t*>(bytes.data()), bytes.size()), int32_t(bytes.size())};
    if (bytes.size() > size_t(kMaxInflatedBytes) || CheckS98ImageForAnyDevices(image)) return std::nullopt;
    const std::vector<Chip> chips = ReadS98Chips(image);
    const TickClock clock = S98TickClock(image);
    RowsFromDecoding rows(clock, chips);
    const uint32_t dump = ReadHeaderField(image, S98Field::DumpDataOffset).value_or(0);
    if (!DecodeSoundWrites(bytes, dump, chips, clock, nullptr, Hearing::Notes, &rows)) return std::nullopt;
    return rows.Take();
}

std::optional<LogRows> ReadVgmRows(std::span<const uint8_t> bytes) {
    const std::optional<VgmLayout> layout = ReadVgmLayout(bytes);
    if (!layout) return std::nullopt;
    RowsFromDecoding rows(TickClock(1, kVgmSampleRate), {});
    if (!DecodeVgmSoundWrites(bytes, *layout, nullptr, Hearing::Notes, &rows)) return std::nullopt;
    return rows.Take();
}

// ---- The answer on the rows --------------------------------------------------

// The marks of `marks` that reach into [from, to], with their times made
// relative to `origin` and cut to the window; `starts` gets each one's uncut
// relative start, by which the passes are compared.
void MarksInWindow(const std::vector<PictureMark>& marks, int64_t from, int64_t to, int64_t origin,
                   std::vector<SeamMark>& out, std::vector<int64_t>& starts) {
    for (const PictureMark& mark : marks) {
        if (int64_t(mark.startMs) > to) break;
        if (int64_t(mark.endMs) < from) continue;
        const int64_t start = std::max<int64_t>(mark.startMs, from) - origin;
        const int64_t end = std::min<int64_t>(mark.endMs, to) - origin;
        out.push_back(SeamMark{int32_t(start), int32_t(end), mark.kind, false});
        starts.push_back(int64_t(mark.startMs) - origin);
    }
}

// Marks each of `marks` that has a partner in `others` (same kind, starts
// within the tolerance); returns how many agree.
size_t MarkAgreement(std::vector<SeamMark>& marks, const std::vector<int64_t>& starts,
                     const std::vector<SeamMark>& others, const std::vector<int64_t>& otherStarts) {
    size_t agreeing = 0;
    for (size_t i = 0; i < marks.size(); ++i) {
        for (size_t j = 0; j < others.size(); ++j) {
            if (others[j].kind != marks[i].kind) continue;
            const int64_t distance = starts[i] - otherStarts[j];
            if (distance >= -int64_t(kSeamToleranceMs) && distance <= int64_t(kSeamToleranceMs)) {
                marks[i].agrees = true;
                ++agreeing;
                break;
            }
        }
    }
    return agreeing;
}

// The entry of the check's seamChannels that names `row`'s channel, if any.
std::optional<size_t> CheckedChannelOf(const PictureRow& row, const PictureCheck* check) {
    if (check == nullptr || row.kind != RowKind::Channel) return std::nullopt;
    for (size_t i = 0; i < check->seamChannels.size(); ++i) {
        const CheckedChannel& checked = check->seamChannels[i];
        if (checked.rowInstance == row.instance && checked.seam.chip == row.chip && checked.seam.channel == row.channel) {
            return i;
        }
    }
    return std::nullopt;
}

// The close-up of the seam at `atMs` over the pass one body earlier; the rows
// of the channels `check` names stay in it even with no mark near the seam.
std::optional<PictureSeam> SeamOf(const std::vector<PictureRow>& rows, uint32_t atMs, uint32_t bodyMs,
                                  uint32_t lengthMs, const PictureCheck* check = nullptr) {
    if (bodyMs == 0 || bodyMs > atMs) return std::nullopt;
    PictureSeam seam;
    seam.atMs = atMs;
    seam.bodyMs = bodyMs;
    seam.beforeMs = std::min(kSeamHalfMs, atMs - bodyMs);
    seam.afterMs = lengthMs > atMs ? std::min(kSeamHalfMs, lengthMs - atMs) : 0;
    const int64_t from = int64_t(atMs) - seam.beforeMs;
    const int64_t to = int64_t(atMs) + seam.afterMs;
    for (size_t r = 0; r < rows.size(); ++r) {
        SeamRow row{r, {}, {}, CheckedChannelOf(rows[r], check)};
        std::vector<int64_t> laterStarts, earlierStarts;
        MarksInWindow(rows[r].marks, from, to, atMs, row.later, laterStarts);
        MarksInWindow(rows[r].marks, from - bodyMs, to - bodyMs, int64_t(atMs) - bodyMs, row.earlier, earlierStarts);
        if (row.later.empty() && row.earlier.empty() && !row.checked) continue;
        const size_t laterAgree = MarkAgreement(row.later, laterStarts, row.earlier, earlierStarts);
        const size_t earlierAgree = MarkAgreement(row.earlier, earlierStarts, row.later, laterStarts);
        seam.agreeing += laterAgree + earlierAgree;
        seam.differing += row.later.size() - laterAgree + row.earlier.size() - earlierAgree;
        seam.rows.push_back(std::move(row));
    }
    return seam;
}

void DrawLoop(LogPicture& picture, const PictureAnswer& answer) {
    const uint32_t start = answer.startMs;
    const uint32_t end = std::max(answer.endMs, start);
    const uint32_t body = end - start;
    picture.spans.push_back({SpanKind::Body, start, end, -1});
    if (end < picture.lengthMs && body > 0) {
        picture.spans.push_back({SpanKind::Replay, end, uint32_t(std::min<uint64_t>(uint64_t(end) + body, picture.lengthMs)), -1});
    }
    picture.moments.push_back({MomentKind::LoopStart, start});
    picture.moments.push_back({MomentKind::Cut, end});
    picture.seam = SeamOf(picture.rows, end, body, picture.lengthMs, answer.check ? &*answer.check : nullptr);
}

void DrawNoLoop(LogPicture& picture, const PictureAnswer& answer) {
    switch (answer.reason) {
        case NoLoopKind::NoRepetition:
            picture.notes.push_back(NoteKind::NothingRepeats);
            return;
        case NoLoopKind::EndsInSilence:
            picture.spans.push_back({SpanKind::Silence, answer.atMs, picture.lengthMs, -1});
            picture.moments.push_back({MomentKind::SongEnds, answer.atMs});
            return;
        case NoLoopKind::PassIncomplete:
            picture.spans.push_back({SpanKind::Repetition, answer.fromMs, picture.lengthMs, -1});
            picture.moments.push_back({MomentKind::RepeatsFrom, answer.fromMs});
            picture.moments.push_back({MomentKind::LogEnds, picture.lengthMs});
            return;
        case NoLoopKind::Breaks:
            picture.spans.push_back({SpanKind::Repetition, answer.fromMs, std::max(answer.atMs, answer.fromMs), -1});
            picture.moments.push_back({MomentKind::RepeatsFrom, answer.fromMs});
            picture.moments.push_back({MomentKind::Breaks, answer.atMs});
            picture.seam = SeamOf(picture.rows, answer.atMs, answer.bodyMs, picture.lengthMs);
            return;
    }
}

void DrawCandidates(LogPicture& picture, const PictureAnswer& answer) {
    picture.candidates = answer.candidates;
    if (answer.best && *answer.best < answer.candidates.size()) picture.best = answer.best;
    for (size_t i = 0; i < answer.candidates.size(); ++i) {
        const PictureCandidate& candidate = answer.candidates[i];
        const uint64_t to = uint64_t(candidate.startMs) + candidate.bodyMs;
        picture.spans.push_back({SpanKind::Candidate, candidate.startMs, uint32_t(std::min<uint64_t>(to, UINT32_MAX)), int(i)});
    }
    picture.moments.push_back({MomentKind::SearchStart, answer.searchStartMs});
    if (answer.candidates.empty()) return;
    const PictureCandidate& shown = answer.candidates[picture.best.value_or(0)];
    const uint64_t at = uint64_t(shown.startMs) + shown.bodyMs;
    if (at <= UINT32_MAX) picture.seam = SeamOf(picture.rows, uint32_t(at), shown.bodyMs, picture.lengthMs);
}

// Each song's stretch, numbered by its index among the songs.
void DrawSongs(LogPicture& picture, const PictureAnswer& answer) {
    if (!answer.split) return;
    const std::vector<PictureSong>& songs = answer.split->songs;
    for (size_t i = 0; i < songs.size(); ++i) {
        picture.spans.push_back({SpanKind::Song, songs[i].startMs, std::max(songs[i].endMs, songs[i].startMs), int(i)});
    }
}

// The latest time the answer names, so that the axis reaches it.
uint32_t LatestTime(const PictureAnswer& answer) {
    uint64_t latest = std::max({answer.startMs, answer.endMs, answer.fromMs, answer.atMs, answer.searchStartMs});
    for (const PictureCandidate& candidate : answer.candidates) {
        latest = std::max<uint64_t>(latest, uint64_t(candidate.startMs) + candidate.bodyMs);
    }
    if (answer.split) {
        for (const PictureSong& song : answer.split->songs) latest = std::max<uint64_t>(latest, song.endMs);
    }
    return uint32_t(std::min<uint64_t>(latest, UINT32_MAX));
}

}  // namespace

std::optional<LogRows> ReadLogRows(std::span<const uint8_t> bytes) {
    if (HasGzipMagic(bytes)) {
        const InflatedBytes inflated = InflateGzip(bytes);
        if (inflated.status != InflateStatus::Ok || !HasVgmMagic(inflated.bytes.Span())) return std::nullopt;
        return ReadVgmRows(inflated.bytes.Span());
    }
    if (HasVgmMagic(bytes)) return ReadVgmRows(bytes);
    return ReadS98Rows(bytes);
}

LogPicture PictureOfRows(LogRows rows, const PictureAnswer& answer) {
    LogPicture picture;
    picture.answer = answer.kind;
    picture.why = answer.why;
    picture.check = answer.check;
    picture.split = answer.split;
    picture.rows = std::move(rows.rows);
    picture.lengthMs = std::max(rows.lengthMs, answer.kind == AnswerKind::Refused ? 0 : LatestTime(answer));
    switch (answer.kind) {
        case AnswerKind::Loop: DrawLoop(picture, answer); break;
        case AnswerKind::NoLoop: DrawNoLoop(picture, answer); break;
        case AnswerKind::Candidates: DrawCandidates(picture, answer); break;
        case AnswerKind::Refused: picture.notes.push_back(NoteKind::Refused); break;
        case AnswerKind::Songs: DrawSongs(picture, answer); break;
        case AnswerKind::Checked: break;  // the verdict and findings stand above the rows
    }
    return picture;
}

LogPicture BuildLogPicture(std::span<const uint8_t> bytes, const PictureAnswer& answer) {
    return PictureOfLogRows(ReadLogRows(bytes), answer);
}

LogPicture PictureOfLogRows(std::optional<LogRows> rows, const PictureAnswer& answer) {
    const bool readable = rows.has_value();
    const bool silent = readable && rows->rows.empty();
    LogPicture picture = PictureOfRows(rows ? std::move(*rows) : LogRows{}, answer);
    if (!readable) picture.notes.push_back(NoteKind::Unreadable);
    if (silent) picture.notes.push_back(NoteKind::Silent);
    return picture;
}

struct RowsFromDecoding::State {
    ChipNames names;
    RowCollector rows{&ChipNames::Name, &names};
};

RowsFromDecoding::RowsFromDecoding(TickClock clock, std::span<const Chip> s98Chips)
    : clock_(clock), s98Chips_(s98Chips.begin(), s98Chips.end()) {
    Restart();
}

RowsFromDecoding::~RowsFromDecoding() = default;

void RowsFromDecoding::Restart() {
    state_ = std::make_unique<State>();
    rows_ = LogRows{};
    std::vector<int> seen(256, 0);
    for (size_t device = 0; device < s98Chips_.size() && device < state_->names.chips.size(); ++device) {
        state_->names.chips[device] = ChipOfLog{s98Chips_[device], seen[size_t(s98Chips_[device])]++, 0};
    }
}

// The rows' chip numbers: an S98's devices as they are; a VGM's chips
// 2 × kind + second, its other commands from kFirstOtherInstance on.
uint8_t RowsFromDecoding::RowInstance(uint8_t source, uint8_t instance, Chip chip) {
    if (!s98Chips_.empty()) return instance;
    if (instance == kOtherCommand) {
        const uint8_t other = uint8_t(kFirstOtherInstance + (source - 0x30));
        state_->names.chips[other] = ChipOfLog{Chip::Unknown, 0, source};
        return other;
    }
    const uint8_t row = RowInstanceOfHeard(instance, chip, true);
    state_->names.chips[row].chip = chip;
    state_->names.chips[row].number = row % 2;
    return row;
}

uint8_t RowInstanceOfHeard(uint8_t instance, Chip chip, bool vgm) {
    if (!vgm) return instance;
    const bool second = (instance & 0x80) != 0;
    return uint8_t(2 * uint8_t(chip) + (second ? 1 : 0));
}

void RowsFromDecoding::Heard(const HeardChange& change) {
    HeardChange renamed = change;
    renamed.instance = RowInstance(0, change.instance, change.chip);
    state_->rows.Heard(renamed, clock_.Ms(change.ticks));
}

void RowsFromDecoding::Written(uint8_t source, uint8_t instance, Chip chip, uint32_t ticks) {
    // Commands below 0x30 get no row. (The decoding passes on a timer write
    // only where it changes the register's music bits.)
    if (instance == kOtherCommand && source < 0x30) return;
    const uint8_t row = RowInstance(source, instance, chip);
    state_->rows.Written(row, chip, clock_.Ms(ticks));
}

void RowsFromDecoding::Ended(uint32_t ticks) {
    const uint32_t endMs = clock_.Ms(ticks);
    rows_ = LogRows{endMs, state_->rows.Finish(endMs)};
}

LogRows RowsFromDecoding::Take() { return std::move(rows_); }

}  // namespace vemto
