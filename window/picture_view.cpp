/*
 * Lays a log picture out as lists of rectangles, lines, texts and hover spots in whole pixels,
 * without touching a screen. MakePlan first stacks the sections from top to bottom and fixes how
 * many rows fit; the Painter then walks the picture section by section, its methods sharing the
 * picture, the box, that plan and the drawing they append to. The order of appending matters:
 * later pieces of a list go over earlier ones, and HoverTip searches the spots from the back.
 * WhyShown serves both to count the text lines and to draw them, which keeps the two in step.
 */
#include "window/picture_view.h"

#include <algorithm>
#include <array>

#include "engine/support/file_system.h"
#include "engine/support/text.h"
#include "window/check_words.h"
#include "window/job_words.h"
#include "window/language.h"
#include "window/messages.h"
#include "window/picture_texts.h"

namespace vemto {

LogPicture PictureOfFile(std::u16string_view path, const PictureAnswer& answer) {
    const FileContents file = ReadWholeFile(path);
    // A file that cannot be read still yields a picture: one built from no rows and the same
    // answer, with a note added that says so.
    if (file.status != ReadStatus::Ok) {
        LogPicture picture = PictureOfRows(LogRows{}, answer);
        picture.notes.push_back(NoteKind::Unreadable);
        return picture;
    }
    return BuildLogPicture(file.bytes.Span(), answer);
}

Rgb ColourOf(PictureColour colour) {
    switch (colour) {
        case PictureColour::Background: return {255, 255, 255};
        case PictureColour::RowStripe: return {240, 240, 244};
        case PictureColour::Grid: return {200, 200, 208};
        case PictureColour::Text: return {24, 24, 24};
        case PictureColour::Note: return {40, 70, 160};
        case PictureColour::Write: return {110, 110, 110};
        case PictureColour::Body: return {214, 230, 250};
        case PictureColour::Replay: return {222, 244, 222};
        case PictureColour::Repetition: return {252, 234, 206};
        case PictureColour::Silence: return {228, 228, 228};
        case PictureColour::Candidate: return {150, 170, 210};
        case PictureColour::BestCandidate: return {30, 120, 60};
        case PictureColour::LoopStart: return {20, 140, 60};
        case PictureColour::Cut: return {200, 30, 30};
        case PictureColour::Break: return {210, 100, 0};
        case PictureColour::Agree: return {30, 150, 70};
        case PictureColour::Differ: return {220, 30, 30};
        case PictureColour::Seam: return {0, 0, 0};
    }
    return {0, 0, 0};
}

int OverviewX(uint32_t ms, uint32_t lengthMs, int width, int nameWidth) {
    // This function repeats the plot range of MakePlan and the scale of Painter::X, so this margin
    // and the formula have to change together with theirs.
    constexpr int kMargin = 4;
    const int left = kMargin + nameWidth;
    const int plot = std::max(1, width - kMargin - left);
    if (lengthMs == 0) return left;
    // Multiplied in 64 bits, since milliseconds times pixels can pass 32 bits, and held to the
    // log's length. With a width of 1200 and names of 120, left is 124 and the plot 1072 wide, so
    // 30000 of 60000 ms lands at 124 + 536 = 660.
    return left + int(std::min<uint64_t>(ms, lengthMs) * uint64_t(plot) / lengthMs);
}

namespace {

constexpr int kMargin = 4;
constexpr int kLine = kPictureTextHeight;
constexpr int kMaxRowHeight = 20;
constexpr int kSeamRowHeight = 24;
constexpr int kCandidateStrip = 24;
constexpr int kSongLoopBar = 3;    // pixels: the height of a split song's body bar
constexpr int kMinTickSpacing = 56;  // pixels between the axis's labelled ticks


// "m:ss" for an axis tick.
std::u16string TickText(uint32_t ms) { return DecimalText(ms / 60000) + u":" + DecimalText(ms / 1000 % 60, 2); }

// A time range as a tip shows it.
std::u16string RangeText(uint32_t from, uint32_t to) {
    return from == to ? ClockText(from) : ClockText(from) + u"\u2013" + ClockText(to);
}

// The vertical plan of a drawing.
struct Plan {
    int left = 0, right = 0;  // the plot's x range
    int notesTop = 0, notesLines = 0;
    int headerTop = 0, headerLines = 0;
    int stripTop = 0, stripHeight = 0;
    int rowsTop = 0, rowHeight = 0, rowsShown = 0;
    int axisTop = 0;
    int seamTop = 0, seamRowHeight = 0, seamRowsShown = 0, seamAxisTop = 0;
    int height = 0;
};

std::u16string SongSpanText(const PictureSong& song) {
    return Say(picture_texts::kSongSpan, {DecimalText(int64_t(song.number)), ClockText(song.startMs), ClockText(song.endMs)});
}

// The reasons the picture tells above its rows, short enough for the window:
// the rule that accepted the loop or refused the best candidate, then the
// rule of each move; each line's tip is its full line of -v.
struct WhyLine {
    std::u16string text;
    std::u16string tip;
};

// A seam that sounds otherwise in one line, short enough for the window: the
// channels' labels; its tip is the finding's line of each.
WhyLine SeamChannelsShown(const CheckFinding& finding) {
    std::u16string labels, tip;
    for (const SeamChannel& channel : finding.channels) {
        if (!labels.empty()) labels += u", ";
        labels += ChannelLabel(channel);
        if (!tip.empty()) tip += u"\n";
        tip += SeamChannelLine(channel);
    }
    return {Say(picture_texts::kSeamChannels, {labels}), tip};
}

// The check's verdict, then a line a finding and the right loop's; each
// line's tip is the line whole, for a line wider than the picture.
std::vector<WhyLine> CheckShown(const PictureCheck& check) {
    JobOutcome verdict;
    verdict.kind = check.verdict;
    std::vector<WhyLine> lines = {{ResultText(verdict), ResultText(verdict)}};
    for (const CheckFinding& finding : check.findings) {
        if (finding.kind == FindingKind::SeamSoundsOtherwise) {
            lines.push_back(SeamChannelsShown(finding));
            continue;
        }
        // Findings go in one at a time, so that their lines keep the order of the list, with the
        // seam lines in between.
        for (std::u16string& line : FindingLines({finding}, std::nullopt)) lines.push_back({line, line});
    }
    // An empty list of findings leaves just the right loop's lines.
    for (std::u16string& line : FindingLines({}, check.right)) lines.push_back({line, line});
    return lines;
}

// The split's result, then a line a song: its number and its stretch of the log.
std::vector<WhyLine> SplitShown(const PictureSplit& split) {
    std::vector<WhyLine> lines = {{ResultText(split.verdict), ResultText(split.verdict)}};
    for (const PictureSong& song : split.songs) {
        std::u16string line = SongSpanText(song);
        lines.push_back({line, line});
    }
    return lines;
}

// The check comes before the split and the split before the reasons; one of them fills the lines.
// MakePlan counts this result and Notes draws it, so it must come out the same both times, or the
// text would run into the header.
std::vector<WhyLine> WhyShown(const LogPicture& picture) {
    if (picture.check) return CheckShown(*picture.check);
    if (picture.split) return SplitShown(*picture.split);
    if (!picture.why) return {};
    const LoopWhy& why = *picture.why;
    const std::vector<std::u16string> full = WhyLines(why);  // the choice, the rule, the moves, the refused
    std::vector<WhyLine> lines;
    // A picture of nothing repeated says so in its note already.
    if (why.rule != LoopRule::NoRepetition) lines.push_back({RuleText(why.rule), full[1]});
    // full[0] is the choice and full[1] the rule, so the moves start at 2: the second move's tip
    // is full[3].
    for (size_t i = 0; i < why.moves.size(); ++i) lines.push_back({RuleText(why.moves[i].rule), full[2 + i]});
    return lines;
}

// Adds up everything that has a fixed height, shares what is left of the box between overview and
// seam rows, then stacks the tops. A box height of 0 means as tall as needed: every row is shown
// and the height comes out of the stacking.
Plan MakePlan(const LogPicture& picture, const PictureBox& box) {
    Plan plan;
    plan.left = kMargin + box.nameWidth;
    plan.right = std::max(plan.left + 1, box.width - kMargin);
    plan.notesLines = int(picture.notes.size()) + int(WhyShown(picture).size());
    const bool songs = std::any_of(picture.spans.begin(), picture.spans.end(),
                                   [](const PictureSpan& span) { return span.kind == SpanKind::Song; });
    // Two lines because labels are spread over both: moments by their kind, songs by even and odd
    // index.
    plan.headerLines = picture.moments.empty() && !songs ? 0 : 2;
    // Three pixels a candidate up to the cap: 5 candidates get 15 pixels, 8 or more get 24.
    plan.stripHeight = picture.candidates.empty() ? 0 : std::min(kCandidateStrip, 3 * int(picture.candidates.size()));
    const int rows = int(picture.rows.size());
    const int seamRows = picture.seam ? int(picture.seam->rows.size()) : 0;
    // Must add up the same parts as the stacking below: both margins, text lines, strip and axis,
    // and for a seam its gap, title line and axis line. A part missing here would push the rows
    // past the box.
    const int fixed = 2 * kMargin + (plan.notesLines + plan.headerLines) * kLine + plan.stripHeight + kLine +
                      (picture.seam ? kMargin + 2 * kLine : 0);
    if (box.height == 0) {
        plan.rowHeight = box.rowHeight > 0 ? box.rowHeight : kMaxRowHeight;
        plan.seamRowHeight = kSeamRowHeight;
    } else {
        const int room = std::max(0, box.height - fixed);
        // With a seam the overview gets 55 percent. Of 400 pixels it takes 220 and the seam 180:
        // 40 rows come out 5 pixels high, while 300 rows are held at 1 pixel and the last 80 are
        // not shown.
        const int overviewRoom = picture.seam ? room * 55 / 100 : room;
        const int seamRoom = room - overviewRoom;
        plan.rowHeight = rows == 0 ? 0 : std::clamp(overviewRoom / rows, 1, kMaxRowHeight);
        // Rounded down to an even height, as each seam row is split into an upper and a lower
        // half: 180 pixels over 12 rows give 15, hence 14.
        plan.seamRowHeight = seamRows == 0 ? 0 : std::clamp(seamRoom / seamRows / 2 * 2, 2, kSeamRowHeight);
        plan.rowsShown = plan.rowHeight == 0 ? 0 : std::min(rows, overviewRoom / plan.rowHeight);
        plan.seamRowsShown = plan.seamRowHeight == 0 ? 0 : std::min(seamRows, seamRoom / plan.seamRowHeight);
    }
    if (box.height == 0) {
        plan.rowsShown = rows;
        plan.seamRowsShown = seamRows;
    }
    int y = kMargin;
    plan.notesTop = y;
    y += plan.notesLines * kLine;
    plan.headerTop = y;
    y += plan.headerLines * kLine;
    plan.stripTop = y;
    y += plan.stripHeight;
    plan.rowsTop = y;
    y += plan.rowsShown * plan.rowHeight;
    plan.axisTop = y;
    y += kLine;
    if (picture.seam) {
        y += kMargin;
        plan.seamTop = y;
        y += kLine + plan.seamRowsShown * plan.seamRowHeight;
        plan.seamAxisTop = y;
        y += kLine;
    }
    plan.height = box.height == 0 ? y + kMargin : box.height;
    return plan;
}

// Draws one picture once: Paint hands the drawing over by moving it out, so a Painter is not to be
// used again.
class Painter {
public:
    Painter(const LogPicture& picture, const PictureBox& box) : picture_(picture), box_(box), plan_(MakePlan(picture, box)) {
        drawing_.width = box.width;
        drawing_.height = plan_.height;
    }

    // The calls run from back to front. Spans shade the stripes, grid lines go over the spans and
    // marks over the grid. The spots are added in the same order, so a mark's tip wins over that
    // of the span behind it.
    PictureDrawing Paint() {
        Rect(0, 0, box_.width, plan_.height, PictureColour::Background, PieceRole::Frame);
        Notes();
        Rows();
        Spans();
        Axis();
        Marks();
        Candidates();
        Moments();
        Seam();
        return std::move(drawing_);
    }

private:
    // Time to pixel on the overview: 0 falls on plan_.left, and the log's length or anything later
    // on plan_.right, one past the last plot column. Has to agree with OverviewX.
    int X(uint32_t ms) const {
        if (picture_.lengthMs == 0) return plan_.left;
        return plan_.left + int(std::min<uint64_t>(ms, picture_.lengthMs) * uint64_t(plan_.right - plan_.left) /
                                picture_.lengthMs);
    }
    int RowsBottom() const { return plan_.rowsTop + plan_.rowsShown * plan_.rowHeight; }

    void Rect(int x, int y, int width, int height, PictureColour colour, PieceRole role, int64_t ms = -1) {
        if (width <= 0 || height <= 0) return;
        drawing_.rects.push_back({x, y, width, height, colour, role, ms});
    }
    void Line(int x1, int y1, int x2, int y2, PictureColour colour, PieceRole role, int64_t ms = -1) {
        drawing_.lines.push_back({x1, y1, x2, y2, colour, role, ms});
    }
    void Text(int x, int y, TextAlign align, std::u16string text, PictureColour colour = PictureColour::Text) {
        drawing_.texts.push_back({x, y, align, colour, std::move(text)});
    }
    // A spot at least three pixels wide, so that a one-pixel mark can be pointed at.
    void Spot(int x, int y, int width, int height, std::u16string tip) {
        // A width of 1 moves x one pixel left and covers both neighbours; a width of 2 keeps x and
        // grows by one to the right.
        if (width < 3) {
            x -= (3 - width) / 2;
            width = 3;
        }
        drawing_.spots.push_back({x, y, width, std::max(height, 1), std::move(tip)});
    }

    void Notes() {
        // Indexed by the number of the NoteKind, so the order must follow that enum, and a new
        // kind needs an entry here.
        static constexpr auto kWords = std::to_array<Message>(
            {Message::NoRepetition, picture_texts::kRefused, picture_texts::kUnreadable, picture_texts::kSilent});
        int y = plan_.notesTop;
        for (const NoteKind note : picture_.notes) {
            Text(kMargin, y, TextAlign::Left, Say(kWords[size_t(note)]));
            y += kLine;
        }
        for (WhyLine& line : WhyShown(picture_)) {
            Spot(kMargin, y, plan_.right - kMargin, kLine, std::move(line.tip));
            Text(kMargin, y, TextAlign::Left, std::move(line.text));
            y += kLine;
        }
    }

    void Rows() {
        // Lower rows have no name drawn, but the spot below still tells it. At the limit itself
        // the centring gives -2 / 2, so the text starts one pixel above the row.
        const bool named = plan_.rowHeight >= kLine - 2;
        for (int i = 0; i < plan_.rowsShown; ++i) {
            const int y = plan_.rowsTop + i * plan_.rowHeight;
            if (i % 2 == 1) Rect(kMargin, y, plan_.right - kMargin, plan_.rowHeight, PictureColour::RowStripe, PieceRole::Stripe);
            const std::u16string& name = picture_.rows[size_t(i)].name;
            if (named) Text(kMargin, y + (plan_.rowHeight - kLine) / 2, TextAlign::Left, name);
            Spot(kMargin, y, box_.nameWidth, plan_.rowHeight, name);
        }
    }

    // Shaded from the moments' labels down, so that they show above the marks too.
    void Spans() {
        const int top = plan_.headerTop;
        const int bottom = std::max(RowsBottom(), top + 1);
        for (const PictureSpan& span : picture_.spans) {
            // Candidates() draws these as bars of their own from the candidate list.
            if (span.kind == SpanKind::Candidate) continue;
            if (span.kind == SpanKind::Song) {
                Song(span, top, bottom);
                continue;
            }
            PictureColour colour = PictureColour::Body;
            std::u16string tip;
            const std::u16string from = ClockText(span.fromMs), to = ClockText(span.toMs);
            switch (span.kind) {
                case SpanKind::Body:
                    tip = Say(picture_texts::kBody, {from, to, ClockText(span.toMs - span.fromMs)});
                    break;
                case SpanKind::Replay:
                    colour = PictureColour::Replay;
                    tip = Say(picture_texts::kReplay, {from, to});
                    break;
                case SpanKind::Repetition:
                    colour = PictureColour::Repetition;
                    tip = Say(picture_texts::kRepetition, {from, to});
                    break;
                case SpanKind::Silence:
                    colour = PictureColour::Silence;
                    tip = Say(picture_texts::kSilence, {from, to});
                    break;
                case SpanKind::Candidate:
                case SpanKind::Song:
                    break;
            }
            const int x = X(span.fromMs);
            const int width = std::max(X(span.toMs) - x, 1);
            Rect(x, top, width, bottom - top, colour, PieceRole::Span, span.fromMs);
            Spot(x, top, width, bottom - top, std::move(tip));
        }
    }

    // A song's stretch, shaded in turn in two colours so that songs that meet
    // tell apart, a line at its start and its number on the header's line
    // that the song before did not take.
    void Song(const PictureSpan& span, int top, int bottom) {
        // For a song span the candidate field holds an index into the split's songs; without a
        // split, or with an index outside the list, nothing is drawn.
        if (!picture_.split || span.candidate < 0 || size_t(span.candidate) >= picture_.split->songs.size()) return;
        const PictureSong& song = picture_.split->songs[size_t(span.candidate)];
        const int x = X(span.fromMs);
        const int width = std::max(X(span.toMs) - x, 1);
        // The same parity picks the colour and the label's line: index 0 gets the body colour and
        // the upper line, index 1 the replay colour and the lower line. The label itself shows
        // song.number, not the index.
        const PictureColour colour = span.candidate % 2 == 0 ? PictureColour::Body : PictureColour::Replay;
        Rect(x, top, width, bottom - top, colour, PieceRole::Span, span.fromMs);
        Spot(x, top, width, bottom - top, SongSpanText(song));
        Line(x, top, x, bottom, PictureColour::LoopStart, PieceRole::Moment, span.fromMs);
        const int labelTop = plan_.headerTop + (span.candidate % 2) * kLine;
        Text(x + 3, labelTop, TextAlign::Left, Say(picture_texts::kSong, {DecimalText(int64_t(song.number))}),
             PictureColour::LoopStart);
        SongLoop(song, top, bottom);
    }

    // A looping song's body: a bar along the foot of the header from its loop
    // start to its cut, and a line across the rows at the cut.
    void SongLoop(const PictureSong& song, int top, int bottom) {
        // A song lacking either time gets no bar. A cut before the loop start is turned away too,
        // because the length in the tip is the cut minus the start.
        if (!song.loopStartMs || !song.cutMs || *song.cutMs < *song.loopStartMs) return;
        const int from = X(*song.loopStartMs);
        const int to = X(*song.cutMs);
        const int barTop = std::max(top, plan_.rowsTop - kSongLoopBar);
        Rect(from, barTop, std::max(to - from, 1), kSongLoopBar, PictureColour::Cut, PieceRole::SongLoop,
             *song.loopStartMs);
        Spot(from, barTop, std::max(to - from, 1), kSongLoopBar,
             Say(picture_texts::kBody, {ClockText(*song.loopStartMs), ClockText(*song.cutMs),
                                        ClockText(*song.cutMs - *song.loopStartMs)}));
        Line(to, barTop, to, bottom, PictureColour::Cut, PieceRole::Moment, *song.cutMs);
    }

    // Ticks at a round number of seconds, far enough apart for their labels.
    void Axis() {
        static constexpr uint32_t kSteps[] = {1000, 2000, 5000, 10000, 15000, 30000, 60000, 120000, 300000, 600000, 1800000};
        const uint32_t length = picture_.lengthMs;
        if (length == 0) return;
        const int plot = plan_.right - plan_.left;
        uint32_t step = kSteps[std::size(kSteps) - 1];
        for (const uint32_t candidate : kSteps) {
            // Takes the smallest step whose ticks stand at least 56 pixels apart, multiplied out
            // so that no division rounds. A log of 180000 ms on 1072 pixels passes over 5000
            // (5360000 is below 10080000) and takes 10000 (10720000). If none fits, the longest
            // step stays.
            if (uint64_t(candidate) * uint64_t(plot) >= uint64_t(kMinTickSpacing) * length) {
                step = candidate;
                break;
            }
        }
        // The counter is 64 bits wide, so that adding a step near the top of the 32-bit range
        // cannot wrap and loop forever.
        for (uint64_t ms = 0; ms <= length; ms += step) {
            const int x = X(uint32_t(ms));
            // Under the marks: a rectangle one pixel wide, drawn before them.
            Rect(x, plan_.stripTop, 1, plan_.axisTop + 3 - plan_.stripTop, PictureColour::Grid, PieceRole::GridLine, int64_t(ms));
            if (x + 30 <= plan_.right + kMargin) Text(x, plan_.axisTop, TextAlign::Left, TickText(uint32_t(ms)));
        }
    }

    // Whether `next` is drawn with the marks before it, which reach `x1` and
    // of which the last starts at `lastStartX`. Writes that meet within a
    // pixel are one mark. A note runs up to the next, so notes join only where
    // their starts lie within a pixel of each other: too close to tell apart.
    bool Joins(const PictureMark& next, MarkKind kind, int x1, int lastStartX) const {
        if (next.kind != kind) return false;
        const int x = X(next.startMs);
        // x1 is the first pixel after the marks so far: with x1 at 50, a write starting at 50
        // joins. Notes are compared with the last start instead: after 40, a start at 41 joins and
        // 42 does not, yet 40, 41 and 42 in a row all join, as the last start moves along.
        return kind == MarkKind::Note ? x <= lastStartX + 1 : x <= x1;
    }

    // Each row's marks, those too close to tell apart drawn as one; a note
    // that the next one follows at once ends a pixel early, so that each
    // note's start shows.
    void Marks() {
        for (int i = 0; i < plan_.rowsShown; ++i) {
            const PictureRow& row = picture_.rows[size_t(i)];
            // Rows over 2 pixels leave one free above and below: 12 pixels give a mark of 10.
            // Lower rows are filled whole.
            const int y = plan_.rowsTop + i * plan_.rowHeight + (plan_.rowHeight > 2 ? 1 : 0);
            const int height = std::max(plan_.rowHeight - (plan_.rowHeight > 2 ? 2 : 0), 1);
            size_t first = 0;
            // Each turn takes one group, from first up to but not including next. Only neighbours
            // are compared, so the marks have to stand in order of their start.
            while (first < row.marks.size()) {
                const PictureMark& start = row.marks[first];
                const int x0 = X(start.startMs);
                int x1 = std::max(X(start.endMs), x0 + 1);
                int lastStartX = x0;
                uint32_t lastEnd = start.endMs;
                size_t next = first + 1;
                while (next < row.marks.size() && Joins(row.marks[next], start.kind, x1, lastStartX)) {
                    lastStartX = X(row.marks[next].startMs);
                    x1 = std::max(x1, std::max(X(row.marks[next].endMs), lastStartX + 1));
                    lastEnd = std::max(lastEnd, row.marks[next].endMs);
                    ++next;
                }
                int width = x1 - x0;
                // A group from 10 to 20 whose follower starts at 20 is drawn 9 wide, leaving pixel
                // 19 free; a mark of one pixel keeps it.
                if (next < row.marks.size() && X(row.marks[next].startMs) <= x1 && width > 1) --width;
                const PictureColour colour = start.kind == MarkKind::Note ? PictureColour::Note : PictureColour::Write;
                Rect(x0, y, width, height, colour, PieceRole::Mark, start.startMs);
                Spot(x0, y, width, height, row.name + u" " + RangeText(start.startMs, lastEnd));
                first = next;
            }
        }
    }

    void Candidates() {
        if (picture_.candidates.empty()) return;
        const int count = int(picture_.candidates.size());
        // Five candidates share 15 pixels, 3 each, drawn 2 high with a gap of 1. Thirty share 24,
        // where the division gives 0 and is raised to 1, and the candidates from index 23 on lie
        // on the strip's last line.
        const int bar = std::max(1, plan_.stripHeight / count);
        for (int i = 0; i < count; ++i) {
            const PictureCandidate& candidate = picture_.candidates[size_t(i)];
            const int y = plan_.stripTop + std::min(i * bar, plan_.stripHeight - bar);
            const int x = X(candidate.startMs);
            // Start plus body can pass 32 bits, so they are added in 64 and capped; X then holds
            // the end to the log's length.
            const uint32_t to = uint32_t(std::min<uint64_t>(uint64_t(candidate.startMs) + candidate.bodyMs, UINT32_MAX));
            const int width = std::max(X(to) - x, 1);
            const bool best = picture_.best == size_t(i);
            Rect(x, y, width, std::max(bar - 1, 1), best ? PictureColour::BestCandidate : PictureColour::Candidate,
                 PieceRole::CandidateBar, candidate.startMs);
            Spot(x, y, width, bar,
                 Say(picture_texts::kCandidate, {DecimalText(i)}) +
                     Say(Message::Rating, {ClockText(candidate.startMs), ClockText(candidate.bodyMs),
                                          SecondsText(candidate.matchMs)}));
        }
    }

    void Moments() {
        for (const PictureMoment& moment : picture_.moments) {
            // These defaults are those of Breaks, which is why its case is empty. Loop start,
            // repeat and search start go on the upper line and the others on the lower, so that a
            // start and a cut close together stay readable.
            PictureColour colour = PictureColour::Break;
            Message words = picture_texts::kBreaks;
            int line = 1;
            switch (moment.kind) {
                case MomentKind::LoopStart: colour = PictureColour::LoopStart; words = picture_texts::kLoopStart; line = 0; break;
                case MomentKind::Cut: colour = PictureColour::Cut; words = picture_texts::kCut; break;
                case MomentKind::RepeatsFrom: colour = PictureColour::LoopStart; words = picture_texts::kRepeatsFrom; line = 0; break;
                case MomentKind::Breaks: break;
                case MomentKind::SongEnds: words = picture_texts::kSongEnds; break;
                case MomentKind::LogEnds: words = picture_texts::kLogEnds; break;
                case MomentKind::SearchStart: colour = PictureColour::Cut; words = picture_texts::kSearchStart; line = 0; break;
            }
            // A moment at the very end maps to plan_.right, one past the plot, and is drawn in the
            // last column instead.
            const int x = std::min(X(moment.ms), plan_.right - 1);
            const int labelTop = plan_.headerTop + line * kLine;
            const int bottom = std::max(RowsBottom(), plan_.stripTop + 1);
            Line(x, labelTop, x, bottom, colour, PieceRole::Moment, moment.ms);
            // The label on the side of its line with more room.
            const bool right = x - plan_.left > plan_.right - x;
            const std::u16string label = Say(words, {ClockText(moment.ms)});
            Text(right ? x - 3 : x + 3, labelTop, right ? TextAlign::Right : TextAlign::Left, label, colour);
            // The whole line shows its label, even over a picture with no rows.
            Spot(x - 1, labelTop, 3, bottom - labelTop, label);
        }
    }

    // Places a time counted from the seam, negative before it. With 2000 ms before, 4000 after and
    // a plot of 1072 from 124, the seam itself falls at 124 + 357 = 481. Unlike X, this does not
    // clamp, so a time outside the seam's window lands outside the plot.
    int SeamX(int32_t rel) const {
        const PictureSeam& seam = *picture_.seam;
        const int64_t span = int64_t(seam.beforeMs) + seam.afterMs;
        if (span == 0) return plan_.left;
        return plan_.left + int((int64_t(rel) + seam.beforeMs) * (plan_.right - plan_.left) / span);
    }

    void SeamMarks(const SeamRow& row, const std::vector<SeamMark>& marks, bool earlier, int y, int height) {
        const PictureSeam& seam = *picture_.seam;
        const std::u16string& name = picture_.rows[row.row].name;
        for (size_t i = 0; i < marks.size(); ++i) {
            const SeamMark& mark = marks[i];
            const int x0 = SeamX(mark.startMs);
            const int x1 = std::max(SeamX(mark.endMs), x0 + 1);
            // As on the overview: a note that the next follows at once ends a pixel early.
            const bool followed = i + 1 < marks.size() && SeamX(marks[i + 1].startMs) <= x1;
            const int width = followed && x1 - x0 > 1 ? x1 - x0 - 1 : x1 - x0;
            const PictureColour colour = mark.agrees ? PictureColour::Agree : PictureColour::Differ;
            Rect(x0, y, width, height, colour, earlier ? PieceRole::SeamEarlier : PieceRole::SeamLater, mark.startMs);
            // Both passes are stored relative to the seam, so their log times differ by one body:
            // with the seam at 90000, a body of 60000 and a start of -500, the earlier pass reads
            // 29500 and the later 89500. The result is held at 0 before it becomes unsigned.
            const int64_t origin = int64_t(seam.atMs) - (earlier ? seam.bodyMs : 0);
            const uint32_t at = uint32_t(std::max<int64_t>(0, origin + mark.startMs));
            Spot(x0, y, width, height,
                 name + u" " + ClockText(at) + u" (" + std::u16string(Tr(earlier ? picture_texts::kEarlierPass : picture_texts::kLaterPass)) +
                     u", " + std::u16string(Tr(mark.agrees ? picture_texts::kAgrees : picture_texts::kDiffers)) + u")");
        }
    }

    // A row whose channel the check found to sound otherwise after the jump:
    // a bar in the differing colour before its channel's label, the label in
    // that colour, and the finding's line as its tip.
    void CheckedRow(const SeamRow& row, int y, bool named) {
        // Seam() calls this just for rows whose checked index is set; picture_.check is
        // dereferenced as well, so such a row requires a picture with a check.
        const SeamChannel& channel = picture_.check->seamChannels[*row.checked].seam;
        Rect(0, y, kMargin - 1, plan_.seamRowHeight, PictureColour::Differ, PieceRole::SeamChannel);
        if (named) {
            Text(kMargin, y + (plan_.seamRowHeight - kLine) / 2, TextAlign::Left,
                 ChannelLabel(channel), PictureColour::Differ);
        }
        Spot(0, y, kMargin + box_.nameWidth, plan_.seamRowHeight, SeamChannelLine(channel));
    }

    void Seam() {
        if (!picture_.seam) return;
        const PictureSeam& seam = *picture_.seam;
        Text(kMargin, plan_.seamTop, TextAlign::Left,
             Say(picture_texts::kSeamTitle, {ClockText(seam.atMs), ClockText(seam.bodyMs)}));
        Text(plan_.right, plan_.seamTop, TextAlign::Right,
             Say(picture_texts::kSeamCounts, {DecimalText(int64_t(seam.agreeing)), DecimalText(int64_t(seam.differing))}),
             seam.differing > 0 ? PictureColour::Differ : PictureColour::Agree);
        const int top = plan_.seamTop + kLine;
        // A row of 24 gives halves of 12 with marks 11 high; a row of 2 gives one pixel to each
        // pass.
        const int half = std::max(plan_.seamRowHeight / 2, 1);
        const bool named = plan_.seamRowHeight >= kLine - 2;
        // Stripes and names come first and the marks in a second loop further down, so that the
        // grid lines drawn in between cover the stripes but not the marks.
        for (int i = 0; i < plan_.seamRowsShown; ++i) {
            const int y = top + i * plan_.seamRowHeight;
            if (i % 2 == 1) Rect(kMargin, y, plan_.right - kMargin, plan_.seamRowHeight, PictureColour::RowStripe, PieceRole::Stripe);
            const SeamRow& row = seam.rows[size_t(i)];
            const std::u16string& name = picture_.rows[row.row].name;
            if (row.checked) {
                CheckedRow(row, y, named);
                continue;
            }
            if (named) Text(kMargin, y + (plan_.seamRowHeight - kLine) / 2, TextAlign::Left, name);
            Spot(kMargin, y, box_.nameWidth, plan_.seamRowHeight, name);
        }
        // Ticks every half second, labelled in signed seconds from the seam.
        for (int32_t rel = -int32_t(seam.beforeMs / 500 * 500); rel <= int32_t(seam.afterMs); rel += 500) {
            const int x = SeamX(rel);
            Rect(x, top, 1, plan_.seamAxisTop + 3 - top, PictureColour::Grid, PieceRole::GridLine, rel);
            if (rel % 1000 != 0) continue;
            std::u16string label = DecimalText(rel / 1000);
            if (rel > 0) label = u"+" + label;
            // Centred on its tick, but never past the plot's right end.
            const bool atEnd = x + 12 > plan_.right;
            Text(atEnd ? plan_.right : x, plan_.seamAxisTop, atEnd ? TextAlign::Right : TextAlign::Centre, label);
        }
        for (int i = 0; i < plan_.seamRowsShown; ++i) {
            const SeamRow& row = seam.rows[size_t(i)];
            const int y = top + i * plan_.seamRowHeight;
            // The earlier pass takes the upper half and the later one the lower, on one time
            // scale, so marks that match stand one above the other.
            SeamMarks(row, row.earlier, true, y, std::max(half - 1, 1));
            SeamMarks(row, row.later, false, y + half, std::max(half - 1, 1));
        }
        const int bottom = top + plan_.seamRowsShown * plan_.seamRowHeight;
        const int x = SeamX(0);
        Line(x, top, x, std::max(bottom, top + 1), PictureColour::Seam, PieceRole::SeamLine, 0);
    }

    // Held by reference, so the picture has to outlive the Painter.
    const LogPicture& picture_;
    PictureBox box_;
    Plan plan_;
    PictureDrawing drawing_;
};

}  // namespace

PictureDrawing DrawPicture(const LogPicture& picture, const PictureBox& box) {
    return Painter(picture, box).Paint();
}

std::optional<std::u16string> HoverTip(const PictureDrawing& drawing, int x, int y) {
    // From the back, as the spots added last lie on top. The right and bottom edges are outside: a
    // spot at x 10 with width 3 answers for 10 to 12.
    for (auto spot = drawing.spots.rbegin(); spot != drawing.spots.rend(); ++spot) {
        if (x >= spot->x && x < spot->x + spot->width && y >= spot->y && y < spot->y + spot->height) return spot->tip;
    }
    return std::nullopt;
}

}  // namespace vemto
